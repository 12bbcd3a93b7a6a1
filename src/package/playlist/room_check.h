// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result.h"

// Whether a build fits its working folder, asked before anything is written. A build
// holds about 4.4 times the media at its peak (three encrypted packages, the bundle
// growing beside them), and the old bundle stays until the new one replaces it.
inline constexpr std::uint64_t kRoomFactorTenths = 44;

struct RoomNeed {
    std::uint64_t needed = 0;     // bytes the build will hold at its peak
    std::uint64_t available = 0;  // bytes free to this user on the folder's file system
    std::uint64_t Missing() const { return needed > available ? needed - available : 0; }
};

std::uint64_t RoomNeeded(std::uint64_t mediaBytes, std::uint64_t oldBundleBytes);
// The sizes of the files together; files that cannot be looked at count 0 (the build
// names them itself).
std::uint64_t SourceBytes(const std::vector<std::string>& paths);

// What the build in workDir (which need not exist yet: its nearest existing parent
// then answers) needs and has. Fails, with the amounts in the message, when the folder
// cannot be written or has too little room.
Result<RoomNeed> CheckRoom(const std::string& workDir, std::uint64_t mediaBytes);
// Whether the process may create files in dir (an existing folder); errno when not.
Result<void> CheckWritable(const std::string& dir);
