// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "copy/mount_table.h"
#include "models/device_model.h"
#include "result.h"

// What the checks found out about the target folder.
struct TargetFacts {
    std::string folder;  // absolute, no trailing '/'
    MountEntry mount;    // file system "" when the mount table does not show it
    std::uint64_t freeBytes = 0;
    std::uint64_t blockSize = 0;
    std::uint64_t earlierBundle = 0;  // size of a TavroUpdate.zip already there
};

// Checks a target folder before anything is read or written: it exists and is a
// writable folder; a bundle of bundleSize fits its file system (no 4 GiB on FAT)
// and its free space, not counting an earlier bundle there, which is replaced only
// once the new one is whole.
Result<TargetFacts> CheckTarget(const std::string& folder, std::uint64_t bundleSize);

// Room a file of size takes: whole blocks, plus one for the folder's growth.
std::uint64_t RoomFor(std::uint64_t size, std::uint64_t blockSize);
