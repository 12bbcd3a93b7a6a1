// SPDX-License-Identifier: GPL-3.0-or-later
#include "lists/filter_text.h"

namespace {

// Empty pieces are kept and there is always at least one: "a||" gives "a", "", "".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// Only spaces are trimmed; an all-space piece becomes empty.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace

// Example: "Videos|*.mp4; *.MOV;||" splits into "Videos", "*.mp4; *.MOV;", "", ""; the first pair
// gives patterns "*.mp4" and "*.MOV", then the empty third field stops the loop. An entry left
// with no patterns is dropped, and an unpaired last field is ignored.
std::vector<FilterEntry> ParseFilter(const std::string& filter) {
    std::vector<FilterEntry> entries;
    const auto fields = Split(filter, '|');
    // Fields come in pairs; an empty description is the closing "||".
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty()) break;
        FilterEntry entry{fields[i], {}};
        for (const auto& piece : Split(fields[i + 1], ';')) {
            auto pattern = Trim(piece);
            if (!pattern.empty()) entry.patterns.push_back(std::move(pattern));
        }
        if (!entry.patterns.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

// rfind at 0 is a prefix test, so only patterns starting "*." count; an empty extension never
// matches.
bool FilterNamesExtension(const std::string& filter, const std::string& extension) {
    if (extension.empty()) return false;
    for (const auto& entry : ParseFilter(filter))
        for (const auto& pattern : entry.patterns)
            if (pattern.rfind("*.", 0) == 0 && EqualIgnoringCase(pattern.substr(2), extension)) return true;
    return false;
}
