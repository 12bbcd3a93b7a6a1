#include "job/source_date_epoch.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

bool SourceDateEpochFromEnvironment(std::optional<std::time_t>& epoch) {
    epoch.reset();
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text) return true;
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' ||
        value > static_cast<unsigned long long>(std::numeric_limits<std::time_t>::max()))
        return false;
    epoch = static_cast<std::time_t>(value);
    return true;
}
