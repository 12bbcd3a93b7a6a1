// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <optional>

#include "result.h"

// The reproducible-builds convention: SOURCE_DATE_EPOCH holds the seconds since 1970
// (UTC) that every time written may not pass. Unset gives no epoch; fails when it is
// set but not a plain non-negative decimal number that fits.
Result<std::optional<std::time_t>> SourceDateEpochFromEnvironment();
