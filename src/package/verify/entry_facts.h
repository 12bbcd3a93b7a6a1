// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What reading one entry of a package established.
struct EntryFacts {
    std::string name;
    bool decoded = false;  // decrypted and inflated with the right size and CRC
    std::string md5;       // upper case, when decoded
    std::uint64_t size = 0;
    std::optional<std::string> content;  // kept for the documents
};

// Listed names (records of a document) paired with entries by name: each record takes
// the first entry of its name that no earlier record took.
struct NamePairing {
    std::vector<long> entryOfRecord;    // -1: no entry of that name
    std::vector<bool> entryListed;      // per entry
    long firstOutOfOrder = -1;          // a record whose entry comes before the previous record's
};
NamePairing PairByName(const std::vector<std::string>& listed, const std::vector<std::string>& entries);

// The part of a name after its last '/', and the part up to and with it.
std::string BaseName(const std::string& path);
std::string FolderPart(const std::string& path);

// A CRC-32 as fault lines show it: 0x and eight hexadecimal digits.
std::string CrcText(std::uint32_t crc);

// "YYYY-MM-DD HH:MM:SS" with plausible values.
bool IsRecordDate(const std::string& text);
