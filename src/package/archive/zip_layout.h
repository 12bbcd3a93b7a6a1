// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading the structure of a zip archive from its bytes: the end records, the central
// directory and local headers. Pure functions over buffers; every length and offset
// is checked against the bytes given, so hostile input yields an error text, never a
// read outside the buffer.

// The fields a local header and its central record share, stored in this order in both.
struct ZipEntryFields {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
};

// Reads them from p, which points at the flags field (sizes as the 32-bit fields hold them).
ZipEntryFields ReadEntryFields(const unsigned char* p);

// One central directory record (64-bit fields already taken from a zip64 block).
struct ZipCentralEntry : ZipEntryFields {
    std::string name;
    std::uint64_t localOffset = 0;

    bool Encrypted() const { return (flags & 1) != 0; }
    bool HasDataDescriptor() const { return (flags & 8) != 0; }
    // The byte the encryption header ends with: the CRC's top byte, or the time's
    // when the sizes follow the data.
    unsigned char CheckByte() const {
        return static_cast<unsigned char>(HasDataDescriptor() ? dosTime >> 8 : crc >> 24);
    }
};

struct ZipDirectory {
    std::vector<ZipCentralEntry> entries;
    std::uint64_t directoryOffset = 0;  // where the central directory starts
    std::uint64_t directorySize = 0;
};

// The end records lie within this many bytes of an archive's end (the end record,
// a comment of up to 64 KiB, the zip64 locator and end record).
inline constexpr std::size_t kZipEndSearch = 22 + 0xFFFF + 20 + 56;

// What the end records say: where the central directory lies and how many records it
// holds (zip64 values taken where there), and the fields as stored.
struct ZipEnd {
    std::uint64_t count = 0;
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t endOffset = 0;      // where the end record starts
    std::uint64_t recordsOffset = 0;  // where the end records start (the zip64 one when there)
    // The end record's own fields (all ones where the zip64 end record holds the value).
    std::uint16_t count16 = 0;
    std::uint32_t directorySize32 = 0;
    std::uint32_t directoryOffset32 = 0;
    bool zip64 = false;
    std::uint64_t zip64RecordSize = 0;  // the zip64 end record's size field
    std::uint32_t diskCount = 0;        // the locator's total number of disks
};

// Parses the end records (the zip64 ones too) and checks that the central directory
// ends where they start. Arguments and results as ParseZipDirectory's.
bool ParseZipEnd(const unsigned char* tail, std::size_t tailSize, std::uint64_t tailStart,
                 std::uint64_t archiveSize, ZipEnd& out, std::uint64_t& neededStart, std::string& error);

// One central directory record and what its fields say as stored.
struct ZipCentralRecord {
    ZipCentralEntry entry;
    std::uint16_t diskField = 0;  // all ones when the zip64 block holds the disk
    std::uint32_t disk = 0;
    bool zip64Missing = false;  // a field holds all ones but the zip64 block lacks its value
    std::size_t length = 0;     // the bytes it takes: fixed part, name, extra field, comment
};
enum class ZipRecordRead { Ok, Damaged, RunsPast };

// The record at c, with available bytes of the directory from c on. Damaged: too short
// or no signature; RunsPast: its name, extra field or comment run past them.
ZipRecordRead ParseCentralRecord(const unsigned char* c, std::size_t available, ZipCentralRecord& out);

// Parses the end records and the central directory. tail holds the archive's bytes
// from tailStart to archiveSize (its end). When the directory starts before tailStart,
// neededStart receives where it does and false is returned with an empty error.
// Otherwise false means error names what is wrong.
bool ParseZipDirectory(const unsigned char* tail, std::size_t tailSize, std::uint64_t tailStart,
                       std::uint64_t archiveSize, ZipDirectory& out, std::uint64_t& neededStart,
                       std::string& error);

inline constexpr std::size_t kZipLocalHeaderSize = 30;

struct ZipLocalHeader : ZipEntryFields {
    std::uint16_t version = 0;  // needed to extract
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::string name;
    // False when the sizes are not in the header (they follow the data, or a zip64
    // block that should hold them is missing).
    bool sizesKnown = true;
    // As stored: the 32-bit sizes, and the zip64 block's data length when there is one.
    std::uint32_t size32 = 0;
    std::uint32_t compressedSize32 = 0;
    bool zip64Block = false;
    std::size_t zip64BlockSize = 0;

    std::uint64_t HeaderSize() const { return kZipLocalHeaderSize + nameLength + extraLength; }
};

// The fixed 30 bytes of a local header (signature checked). False with error set.
bool ParseLocalHeaderStart(const unsigned char* p, ZipLocalHeader& out, std::string& error);
// The name and extra field that follow (nameLength + extraLength bytes).
void ParseLocalHeaderRest(const unsigned char* p, ZipLocalHeader& out);

// Little-endian reads.
inline std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}
