// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>

// A time as a DOS date (high 16 bits) and time (low 16 bits) in local time (or UTC).
// The entries carry the build's time, so only a SOURCE_DATE_EPOCH before 1980 (or a
// clock far off) falls outside the DOS range 1980..2107; it is clamped to its ends
// rather than wrapped into a wrong date.
unsigned long DosDateTime(std::time_t when, bool utc = false);
