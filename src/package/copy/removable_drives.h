// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/mount_table.h"
#include "copy/removable_drive.h"
#include "result.h"

// Mounted removable drives, ordered by mount point: from UDisks2 where it runs,
// otherwise from the mount table with /sys/block's removable flag (or a USB path).
Result<std::vector<RemovableDrive>> ListRemovableDrives();

// The mounts of the table that lie on removable block devices, as sysRoot ("/sys")
// shows them; sizes are left to the caller.
std::vector<RemovableDrive> RemovableDrivesFromMounts(const std::vector<MountEntry>& mounts, const std::string& sysRoot);

// The listed drive whose mount holds path, if any.
std::optional<RemovableDrive> DriveHolding(const std::vector<RemovableDrive>& drives, const std::string& path);

// Unmounts the drive's file system and powers the drive off through UDisks2; without
// UDisks2 it syncs and unmounts only. The operator's text on success says when the
// drive may be pulled out.
Result<std::string> EjectDrive(const RemovableDrive& drive);

// "label (fs, free of size)": one line of a drive list.
std::string DriveLine(const RemovableDrive& drive);
