// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "probe/media_findings.h"

// How a source is brought to the screen's 1080x1920 portrait.
enum class ConvertMode {
    Fit,          // 适应: the whole picture inside, black bars on the free sides
    Fill,         // 填充: covers the screen, the middle is kept and the overflow cut
    RotateLeft,   // 旋转: a landscape source turned a quarter to the left, then fitted
    RotateRight,  // 旋转: a landscape source turned a quarter to the right, then fitted
};

// One file to convert.
struct ConvertRequest {
    std::string source;
    MediaKind kind = MediaKind::Video;
    ConvertMode mode = ConvertMode::Fit;
    // H.264 constant rate factor: lower is better and larger; 18 looks like the source.
    int quality = 20;
    // x264's speed preset; the tests and quick runs may trade size for time.
    std::string preset = "medium";
    // The folder the output goes to; empty: the cache folder of the user.
    std::string outDir;
    // The cache folder to use instead of the user's (tests); empty: the user's.
    std::string cacheDir;
    // Bytes the cache may hold before its least recently used files go.
    std::uint64_t cacheLimit = 4ULL << 30;
};

// What a conversion gave.
struct ConvertedMedia {
    std::string path;        // the file to pack: the output, or the source itself
    bool unchanged = false;  // the source already plays: path is the source
    bool reused = false;     // found in the cache from an earlier conversion
    MediaFindings findings;  // the probe's findings of path
};

// The operator's name of a mode (kModeFit, ...), untranslated: it also names the
// settings of a cached output.
const char* ModeText(ConvertMode mode);
