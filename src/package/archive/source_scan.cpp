/*
 * Reads an open file from its position to its end in blocks of the caller's buffer, feeding each
 * block to an optional MD5 and an optional running CRC-32 and counting the bytes. Also packs a
 * time into DOS date and time fields, clamped to the years 1980..2107.
 */
#include "source_scan.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

#include "file.h"
#include "md5.h"

std::uint64_t ScanSource(CFile& file, unsigned char* buffer, std::size_t size, CMD5* md5,
                         unsigned long* crc) {
    std::uint64_t total = 0;
    // Block sizes stay below 4 GiB for the 32-bit length arguments.
    size = std::min<std::size_t>(size, UINT_MAX / 2);
    for (;;) {
        // Exceptions from Read pass to the caller, and a read of zero bytes ends the pass.
        std::size_t n = file.Read(buffer, size);
        if (n == 0) return total;
        if (md5) md5->Update(buffer, static_cast<std::uint32_t>(n));
        // The CRC continues from the caller's value, so a fresh one starts at 0.
        if (crc) *crc = ::crc32(*crc, buffer, static_cast<uInt>(n));
        total += n;
    }
}

unsigned long DosDateTime(std::time_t when, bool utc) {
    std::tm t{};
    if (utc)
        gmtime_r(&when, &t);
    else
        localtime_r(&when, &t);
    int year = t.tm_year + 1900;
    // An early time becomes the smallest DOS value: day 1, month 1, year field 0.
    if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
    if (year > 2107) return (127ul << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    unsigned long date = (static_cast<unsigned long>(year - 1980) << 9) |
                         (static_cast<unsigned long>(t.tm_mon + 1) << 5) |
                         static_cast<unsigned long>(t.tm_mday);
    unsigned long time = (static_cast<unsigned long>(t.tm_hour) << 11) |
                         (static_cast<unsigned long>(t.tm_min) << 5) |
                         static_cast<unsigned long>(t.tm_sec / 2);
    return (date << 16) | time;
}
