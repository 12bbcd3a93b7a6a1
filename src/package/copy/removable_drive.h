// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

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
