#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

class CFile;
class CMD5;

// One read pass over an open file from its current position to its end, feeding
// every block to the digest and/or the CRC-32 (either may be null), so a file that
// needs both is read once. Throws CFileException on a read error.
// Returns the number of bytes read.
std::uint64_t ScanSource(CFile& file, unsigned char* buffer, std::size_t size, CMD5* md5,
                         unsigned long* crc);

// A time as a DOS date (high 16 bits) and time (low 16 bits) in local time (or UTC);
// times outside the DOS range 1980..2107 are clamped to its ends.
unsigned long DosDateTime(std::time_t when, bool utc = false);
