#include "media_name.h"

#include <cstddef>
#include <vector>

std::string ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from <= name.size()) {
        auto dot = name.find('.', from);
        if (dot == std::string::npos) dot = name.size();
        if (dot > from) pieces.push_back(name.substr(from, dot - from));
        from = dot + 1;
    }
    return pieces.size() >= 2 ? pieces.back() : std::string();
}
