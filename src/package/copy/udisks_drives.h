// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include "copy/removable_drive.h"
#include "result.h"

// Mounted removable drives as UDisks2 lists them; nothing when UDisks2 cannot be reached
// on the system bus.
std::optional<std::vector<RemovableDrive>> UDisksRemovableDrives();

// Unmounts the drive's file system, then powers the drive off. Needs udisksBlock/udisksDrive.
Result<void> UDisksEject(const RemovableDrive& drive);
