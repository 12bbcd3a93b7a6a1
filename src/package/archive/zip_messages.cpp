/*
 * Formats the message templates into strings sized to fit: snprintf first measures the result,
 * then writes it.
 */
#include "zip_messages.h"

#include <cstdio>

namespace zipmsg {

namespace {

template <typename... Args>
std::string FormatAny(const char* format, Args... args) {
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    // One extra byte holds the terminator snprintf writes; the resize then drops it.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::string Format(const char* format, const std::string& text) {
    return FormatAny(format, text.c_str());
}

std::string Format(const char* format, const std::string& text, int code) {
    return FormatAny(format, text.c_str(), code);
}

}  // namespace zipmsg
