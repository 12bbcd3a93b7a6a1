// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/source_date_epoch.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

// Unset yields an empty optional; a value must be all decimal digits within time_t's range,
// otherwise the failure names the variable.
Result<std::optional<std::time_t>> SourceDateEpochFromEnvironment() {
    constexpr const char* kName = "SOURCE_DATE_EPOCH";
    const char* text = std::getenv(kName);
    if (!text) return std::optional<std::time_t>();
    // A leading digit is required because strtoull would accept spaces or a sign, so "-1" fails
    // here.
    if (*text < '0' || *text > '9') return Failure{{}, {}, kName, EINVAL};
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // "12x" fails on its trailing text; overflow reports strtoull's errno, any other rejection
    // EINVAL.
    if (errno != 0 || *end != '\0' ||
        value > static_cast<unsigned long long>(std::numeric_limits<std::time_t>::max()))
        return Failure{{}, {}, kName, errno != 0 ? errno : EINVAL};
    return std::optional<std::time_t>(static_cast<std::time_t>(value));
}
