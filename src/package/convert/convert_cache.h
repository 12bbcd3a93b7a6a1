// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "result.h"

// The user's folder of converted media: $XDG_CACHE_HOME/reelcrate/converted, or
// ~/.cache/reelcrate/converted. Empty when neither variable gives a place.
std::string UserConvertCacheDir();

// The name of a converted file in the cache: the MD5 of the source's identity (path,
// size, modification time) and the settings, plus the extension. A changed source or
// other settings give another name; the same ones find the earlier output.
Result<std::string> CacheName(const std::string& source, const std::string& settings, const std::string& extension);

// Marks a cached file as just used, so eviction takes it last.
void TouchCacheFile(const std::string& path);

// Removes the least recently used converted files until the folder holds at most limit
// bytes of them; keep is never removed. Also removes the unfinished outputs of
// conversions whose process has ended. Only files named as this cache names them go.
void TrimCache(const std::string& dir, std::uint64_t limit, const std::string& keep = {});

// Removes every converted file of the folder; gives how many went. A folder that does
// not exist is empty.
Result<int> ClearCache(const std::string& dir);

// Whether name is one this cache gives its files ("<32 hex>.mp4|jpg|png").
bool IsCacheFileName(const std::string& name);
