// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "models/media_kind.h"

// What a player needs to know about one media file, and why a row would be flagged.
// Plain data: the probe fills it, the window and the command line show it.

enum class ProbeFlag {
    Unreadable,    // the file cannot be opened or read
    NotDecodable,  // no known format, no picture stream, or the first frame does not decode
    NotVideo,      // decodes, but as a still picture (in the video list)
    NotPicture,    // decodes, but as a moving video (in the picture list)
    WrongSize,     // not 1080 wide and 1920 high as displayed (portrait)
    TimedOut,      // the probe ran out of its time budget
};

// The one screen size every play-policy document announces: portrait 1080x1920.
inline constexpr int kScreenWidth = 1080;
inline constexpr int kScreenHeight = 1920;

struct MediaFindings {
    MediaKind kind = MediaKind::Video;  // the list the file was probed for
    bool readable = false;              // the file could be opened and read
    bool timedOut = false;              // the probe gave up at its deadline
    bool opened = false;                // a known container or picture format
    bool decodes = false;               // the first frame decoded
    bool isPicture = false;             // a still-picture format (not a video container)
    std::string container;              // demuxer name, e.g. "mov,mp4,m4a,3gp,3g2,mj2", "png_pipe"
    std::string codec;                  // display name, e.g. "H.264", "PNG"
    int width = 0;                      // as displayed: rotation applied; 0 unknown
    int height = 0;
    int rotation = 0;                   // display rotation in degrees: 0, 90, 180 or 270
    double duration = 0;                // seconds, 0 unknown (videos only)
    double frameRate = 0;               // frames per second, 0 unknown (videos only)
    std::string problem;                // the library's reason when it did not open or decode
    std::vector<ProbeFlag> flags;       // empty: nothing to warn about

    bool Flagged() const { return !flags.empty(); }
    bool Has(ProbeFlag flag) const;
};

// Sets flags from the other fields and the kind (the probe calls it last): one of
// Unreadable, TimedOut or NotDecodable, or else the kind and size findings.
void SetFlags(MediaFindings& findings);

// One short line for a list column: "1080×1920 H.264 00:30", "1080×1920 PNG",
// "无法解码", "无法读取" or "读取超时".
std::string Summary(const MediaFindings& findings);
// The operator text of one flag as written (marked for translation), e.g. "不是 1080×1920 竖屏".
const char* FlagText(ProbeFlag flag);
// The texts of all flags, in order, for a tooltip or a warning line.
std::vector<std::string> FlagReasons(const MediaFindings& findings);
// "00:30", "1:02:03"; rounds to the nearest second.
std::string DurationText(double seconds);
