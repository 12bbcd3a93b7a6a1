#include "playlist/totals.h"

#include <cstdio>

#include "probe/media_findings.h"

std::string FormatBytes(std::uint64_t bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 6) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Rounding up to 10 would print "10.0": one decimal only while it stays below 9.95.
    if (value < 9.95)
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    return text;
}

std::string TotalsText(const ListTotals& totals, bool videos) {
    std::string text = std::to_string(totals.rows) + (videos ? " 个视频" : " 张图片");
    if (totals.rows == 0) return text;
    text += " · " + FormatBytes(totals.bytes);
    if (videos) {
        text += " · 时长 ";
        if (totals.unknownDuration > 0) text += "≥ ";
        text += DurationText(totals.seconds);
    }
    if (totals.missing > 0) text += " · " + std::to_string(totals.missing) + " 个文件缺失";
    return text;
}
