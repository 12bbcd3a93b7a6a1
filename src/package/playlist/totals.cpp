// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/totals.h"

#include <cstdio>

#include "playlist/playlist_texts.h"
#include "probe/media_findings.h"
#include "texts/ui_text.h"

std::string FormatBytes(std::uint64_t bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    // Below one kilobyte the exact count is shown, with no decimal.
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes);
    int unit = 0;
    // The unit stops at EB, which is as far as a 64-bit count reaches. Example: 1536 bytes gives
    // 1.5 KB; 10,200 bytes gives 9.96, which prints as "10 KB".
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

namespace {

std::string Fill(const char* format, const std::string& value) {
    std::string text = UiText(format);
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

std::string TotalsText(const ListTotals& totals, bool videos) {
    std::string text = Fill(videos ? kVideoCountFormat : kPictureCountFormat, std::to_string(totals.rows));
    // An empty list shows only its count.
    if (totals.rows == 0) return text;
    text += " · " + FormatBytes(totals.bytes);
    if (videos)
        text += " · " + Fill(totals.unknownDuration > 0 ? kAtLeastDurationFormat : kDurationFormat,
                             DurationText(totals.seconds));
    // The missing-file part appears only when some source is gone.
    if (totals.missing > 0) text += " · " + Fill(kMissingFilesFormat, std::to_string(totals.missing));
    return text;
}
