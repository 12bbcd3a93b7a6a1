// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_name.h"

#include <cstddef>
#include <vector>

// Only '/' separates folders. Examples: "/a.b/clip.tar.gz" gives "gz", ".profile" and "movie."
// each give one piece and so an empty result, "a..mp4" gives "mp4".
std::string ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // The bound includes name.size() so the piece after the last dot is read; from then passes the
    // end and the loop stops.
    while (from <= name.size()) {
        auto dot = name.find('.', from);
        if (dot == std::string::npos) dot = name.size();
        if (dot > from) pieces.push_back(name.substr(from, dot - from));
        from = dot + 1;
    }
    return pieces.size() >= 2 ? pieces.back() : std::string();
}

std::string NameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string GeneratedName(const std::string& prefix, std::size_t count, const std::string& extension,
                          const std::set<std::string>& taken) {
    // Ends because taken is finite; comparing keys makes "TavroVideo2.MP4" block
    // "TavroVideo2.mp4".
    for (std::size_t n = count;; ++n) {
        std::string name = prefix + std::to_string(n) + '.' + extension;
        if (!taken.count(NameKey(name))) return name;
    }
}
