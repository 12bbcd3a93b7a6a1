#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/mount_table.h"
#include "result.h"

// A mounted file system on a removable drive.
struct RemovableDrive {
    std::string mountPoint;
    std::string device;  // "/dev/sdb1"
    std::string label;
    std::string fileSystem;
    std::uint64_t size = 0;  // of the file system
    std::uint64_t freeBytes = 0;
    // UDisks2 objects, when UDisks2 listed the drive (empty otherwise).
    std::string udisksBlock;
    std::string udisksDrive;
};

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
