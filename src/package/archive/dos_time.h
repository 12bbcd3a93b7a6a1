#pragma once

#include <ctime>

// A time as a DOS date (high 16 bits) and time (low 16 bits) in local time (or UTC);
// times outside the DOS range 1980..2107 are clamped to its ends.
unsigned long DosDateTime(std::time_t when, bool utc = false);
