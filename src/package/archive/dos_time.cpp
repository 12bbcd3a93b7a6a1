// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/dos_time.h"

unsigned long DosDateTime(std::time_t when, bool utc) {
    std::tm t{};
    if (utc)
        gmtime_r(&when, &t);
    else
        localtime_r(&when, &t);
    // The DOS year field counts from 1980 in 7 bits, so only 1980..2107 fit.
    int year = t.tm_year + 1900;
    if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
    // The largest DOS value: year field 127, month 12, day 31, 23:59, and seconds field 29, which
    // stands for 58 seconds.
    if (year > 2107) return (127ul << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    unsigned long date = (static_cast<unsigned long>(year - 1980) << 9) |
                         (static_cast<unsigned long>(t.tm_mon + 1) << 5) |
                         static_cast<unsigned long>(t.tm_mday);
    unsigned long time = (static_cast<unsigned long>(t.tm_hour) << 11) |
                         (static_cast<unsigned long>(t.tm_min) << 5) |
                         static_cast<unsigned long>(t.tm_sec / 2);
    return (date << 16) | time;
}
