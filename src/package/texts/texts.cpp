// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts/texts.h"

#include <cstring>

// An errorNumber of 0 means there is no reason to add, so the text comes back unchanged.
std::string WithReason(const std::string& text, int errorNumber) {
    if (errorNumber == 0) return text;
    return text + ": " + std::strerror(errorNumber);
}

std::string FormatText(const char* format, std::initializer_list<std::string_view> texts) {
    // The format is translated first, so the markers filled in are the translation's. For example,
    // "Open %s fail" with "a.mp4" gives "Open a.mp4 fail".
    const std::string translated = UiText(format);
    std::string_view pattern(translated);
    std::string out;
    for (std::string_view text : texts) {
        const auto at = pattern.find("%s");
        if (at == std::string_view::npos) break;
        out += pattern.substr(0, at);
        out += text;
        pattern.remove_prefix(at + 2);
    }
    // Whatever follows the last filled marker is kept, including any "%s" left unfilled.
    out += pattern;
    return out;
}
