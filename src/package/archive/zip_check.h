// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result.h"

// What the writer meant an entry to be: its name, CRC-32 and size before compression.
struct ZipCheckEntry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Reads an archive back and checks that its end of central directory record (and the
// zip64 ones), its central directory and every local header agree: names, flags,
// methods, times, CRCs, sizes, zip64 fields and offsets, entries laid end to end from
// the start, the central directory right after them, and the file's length exactly
// what the records add up to. Data descriptors are not expected. With expected, the
// entries must also be those, in that order. Fails with path, the first disagreement
// found as the message, and errno when the archive could not be read.
Result<void> CheckZipArchive(const std::string& path, const std::vector<ZipCheckEntry>* expected = nullptr);
