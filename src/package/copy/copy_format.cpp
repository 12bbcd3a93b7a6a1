// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/copy_format.h"

#include "copy/copy_texts.h"

#include <cstdio>
#include <vector>

// Below 1024 the count is shown in bytes. Otherwise it is divided by 1024 until it is under 1024
// or reaches TiB, with one decimal below 10. For example, 1536 gives "1.5 KiB" and 5 MiB gives
// "5.0 MiB".
std::string HumanSize(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return Format(UiText(kBytesFormat).c_str(), std::to_string(bytes));
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

std::string Format(const char* format, const std::string& a, const std::string& b, const std::string& c) {
    // A first call with a null buffer measures the length; a negative result returns the format
    // unchanged. Every argument is passed as a C string, so the format may use only %s.
    const int length = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
    if (length < 0) return format;
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str(), c.c_str());
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string AtPath(const std::string& text, const std::string& path) { return Format(UiText(kAtPathFormat).c_str(), text, path); }
