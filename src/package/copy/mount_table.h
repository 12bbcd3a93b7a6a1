// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "result.h"

// One line of /proc/self/mountinfo, paths unescaped.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
    std::string fileSystem;  // "vfat", "ext4", "fuse.fusefat", ...
    std::string source;      // "/dev/sdb1", or what the file system names there
    bool readOnly = false;   // the mount's own "ro"
};

// The lines of a mountinfo text in order; lines that do not parse are passed over.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The mount table of this process.
Result<std::vector<MountEntry>> ReadMountTable();

// The mount that holds path (an existing file or folder): same device, and the
// longest mount point above it (the last mounted wins a tie).
Result<MountEntry> MountOf(const std::string& path);

// FAT, mounted by the kernel or through FUSE: no file of 4 GiB or more fits.
bool IsFatFileSystem(const std::string& fileSystem);
