// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// What one list adds up to, for the line under it.
struct ListTotals {
    int rows = 0;
    std::uint64_t bytes = 0;     // sizes of the sources found
    int missing = 0;             // rows whose source is gone
    double seconds = 0;          // play time of the rows whose duration is known
    int unknownDuration = 0;     // video rows not (yet) probed or without a duration
};

// "1.5 GB", "820 KB", "12 B": binary units, one decimal below 10.
std::string FormatBytes(std::uint64_t bytes);
// "3 个视频 · 1.2 GB · 时长 00:45" ("≥" before the time while some are unknown) or
// "5 张图片 · 3.4 MB"; then ", 2 个文件缺失" when sources are gone.
std::string TotalsText(const ListTotals& totals, bool videos);
