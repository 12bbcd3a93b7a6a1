// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/zip_layout.h"

namespace {

// Standard zip record signatures, read little-endian.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Fixed sizes of the end record, zip64 locator, zip64 end record and central record, before any
// variable-length fields.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
// Header ID of the zip64 extended information block.
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// The zip64 extra block of an extra field, or null. size receives its data length.
const unsigned char* FindZip64Block(const unsigned char* extra, std::size_t length, std::size_t& size) {
    // Walks blocks of a 2-byte ID, a 2-byte data length, then the data. A block that would run
    // past the field ends the walk with null.
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint16_t id = Le16(extra + at);
        const std::size_t blockSize = Le16(extra + at + 2);
        if (at + 4 + blockSize > length) return nullptr;
        if (id == kZip64ExtraId) {
            size = blockSize;
            return extra + at + 4;
        }
        at += 4 + blockSize;
    }
    return nullptr;
}

std::string At(std::uint64_t offset) { return " at offset " + std::to_string(offset); }

}  // namespace

// Finds the end records in a tail that must reach the archive's end. When they need bytes before
// tailStart, it returns false with error empty and neededStart set, so the caller can read again
// from there and call once more. It returns false with error set when the archive is bad.
bool ParseZipEnd(const unsigned char* tail, std::size_t tailSize, std::uint64_t tailStart,
                 std::uint64_t archiveSize, ZipEnd& out, std::uint64_t& neededStart, std::string& error) {
    out = {};
    neededStart = tailStart;
    error.clear();
    // The tail must end exactly at archiveSize. Otherwise every offset computed from it would be
    // wrong.
    if (tailStart > archiveSize || archiveSize - tailStart != tailSize) {
        error = "internal: tail does not end the archive";
        return false;
    }
    // The end record whose comment reaches exactly to the archive's end, last one first.
    if (tailStart > 0 && tailSize < kZipEndSearch) {
        neededStart = archiveSize > kZipEndSearch ? archiveSize - kZipEndSearch : 0;
        return false;
    }
    if (tailSize < kEndSize) {
        error = "not a zip archive: " + std::to_string(archiveSize) + " bytes";
        return false;
    }
    // Starts at the last offset where a 22-byte record fits and moves backwards.
    std::size_t end = tailSize - kEndSize + 1;
    bool found = false;
    while (end-- > 0) {
        const unsigned char* p = tail + end;
        // A signature counts only when its comment length makes the record end exactly at the
        // archive's end, which skips matching bytes inside the comment. With tailSize 100 and a
        // comment of 10, the record must start at 68.
        if (Le32(p) == kEndSignature && end + kEndSize + Le16(p + 20) == tailSize) {
            found = true;
            break;
        }
        // No end record can start more than 22 + 65535 bytes before the end, so the search stops
        // there.
        if (tailSize - end > kEndSize + 0xFFFF) break;
    }
    if (!found) {
        error = "no end of central directory record (the archive is cut short or not a zip)";
        return false;
    }
    const unsigned char* e = tail + end;
    const std::uint64_t endOffset = tailStart + end;
    out.endOffset = endOffset;
    out.count16 = Le16(e + 10);
    out.directorySize32 = Le32(e + 12);
    out.directoryOffset32 = Le32(e + 16);
    // The 32-bit values are used unless a zip64 end record replaces them below.
    std::uint64_t count = out.count16;
    std::uint64_t directorySize = out.directorySize32;
    std::uint64_t directoryOffset = out.directoryOffset32;
    std::uint64_t directoryEnd = endOffset;
    // Disk numbers must both be 0, and the entries on this disk must equal the total.
    if (Le16(e + 4) != 0 || Le16(e + 6) != 0 || Le16(e + 8) != Le16(e + 10)) {
        error = "the archive spans several disks";
        return false;
    }

    // A zip64 locator right before the end record points at the zip64 end record.
    if (endOffset >= kLocatorSize) {
        // The locator's bytes lie before the tail, so the caller must read from there.
        if (endOffset - kLocatorSize < tailStart) {
            neededStart = endOffset - kLocatorSize;
            return false;
        }
        const unsigned char* loc = e - kLocatorSize;
        if (Le32(loc) == kZip64LocatorSignature) {
            const std::uint64_t at = Le64(loc + 8);
            // The locator's disk must be 0, and it may speak of at most one disk.
            if (Le32(loc + 4) != 0 || Le32(loc + 16) > 1) {
                error = "the archive spans several disks";
                return false;
            }
            // The zip64 end record must leave its full 56 bytes before the locator. It is written
            // subtract-first so a wild offset cannot overflow.
            if (at > endOffset - kLocatorSize || endOffset - kLocatorSize - at < kZip64EndSize) {
                error = "zip64 end record outside the archive" + At(at);
                return false;
            }
            // The zip64 end record lies before the tail, so the caller must read from it.
            if (at < tailStart) {
                neededStart = at;
                return false;
            }
            const unsigned char* z = tail + (at - tailStart);
            if (Le32(z) != kZip64EndSignature) {
                error = "no zip64 end record" + At(at);
                return false;
            }
            // Disk numbers must be 0, and the entries on this disk must equal the total.
            if (Le32(z + 16) != 0 || Le32(z + 20) != 0 || Le64(z + 24) != Le64(z + 32)) {
                error = "the archive spans several disks";
                return false;
            }
            out.zip64 = true;
            out.zip64RecordSize = Le64(z + 4);
            out.diskCount = Le32(loc + 16);
            count = Le64(z + 32);
            directorySize = Le64(z + 40);
            directoryOffset = Le64(z + 48);
            // The central directory must now end at the zip64 end record rather than the end
            // record.
            directoryEnd = at;
        }
    }

    // The directory must end exactly where the end records begin. With offset 1000 and size 200,
    // the end records must start at 1200.
    if (directoryOffset > directoryEnd || directoryEnd - directoryOffset != directorySize) {
        error = "central directory (offset " + std::to_string(directoryOffset) + ", size " +
                std::to_string(directorySize) + ") does not end where the end records start" + At(directoryEnd);
        return false;
    }
    // Each central record takes at least 46 bytes, so a 460-byte directory can hold at most 10
    // entries. This bounds the reserve and the loops callers run over count.
    if (count > directorySize / kCentralSize) {
        error = "central directory of " + std::to_string(directorySize) + " bytes cannot hold " +
                std::to_string(count) + " entries";
        return false;
    }
    out.count = count;
    out.directoryOffset = directoryOffset;
    out.directorySize = directorySize;
    // Where the end records begin: the zip64 end record if there is one, else the end record.
    out.recordsOffset = directoryEnd;
    return true;
}

// The seven fields at the same relative place in local and central headers, starting at the flags.
// The central header has them 8 bytes in, and the local header 6 bytes in.
ZipEntryFields ReadEntryFields(const unsigned char* p) {
    ZipEntryFields f;
    f.flags = Le16(p);
    f.method = Le16(p + 2);
    f.dosTime = Le16(p + 4);
    f.dosDate = Le16(p + 6);
    f.crc = Le32(p + 8);
    f.compressedSize = Le32(p + 12);
    f.size = Le32(p + 16);
    return f;
}

ZipRecordRead ParseCentralRecord(const unsigned char* c, std::size_t available, ZipCentralRecord& out) {
    out = {};
    // Too short for the fixed part, or no signature, means no central record is here.
    if (available < kCentralSize || Le32(c) != kCentralSignature) return ZipRecordRead::Damaged;
    const std::size_t nameLength = Le16(c + 28);
    const std::size_t extraLength = Le16(c + 30);
    const std::size_t commentLength = Le16(c + 32);
    // The name, extra field and comment must all fit in what remains of the directory.
    if (available - kCentralSize < nameLength + extraLength + commentLength) return ZipRecordRead::RunsPast;
    ZipCentralEntry& entry = out.entry;
    static_cast<ZipEntryFields&>(entry) = ReadEntryFields(c + 8);
    out.diskField = Le16(c + 34);
    // The disk starts as the 16-bit field and is replaced from the zip64 block when that field is
    // all ones.
    out.disk = out.diskField;
    entry.localOffset = Le32(c + 42);
    entry.name.assign(reinterpret_cast<const char*>(c + kCentralSize), nameLength);
    // The record's full length, which callers use to step to the next record.
    out.length = kCentralSize + nameLength + extraLength + commentLength;

    // 64-bit values stand in the zip64 block in this order, each only when its
    // 32-bit field is all ones.
    const bool wide[] = {entry.size == 0xFFFFFFFFu, entry.compressedSize == 0xFFFFFFFFu,
                         entry.localOffset == 0xFFFFFFFFu, out.diskField == 0xFFFFu};
    // The block is looked for only when some field asks for it. A missing block, or one too short
    // for the fields that ask, sets zip64Missing and leaves those fields all ones.
    if (wide[0] || wide[1] || wide[2] || wide[3]) {
        std::size_t blockSize = 0;
        const unsigned char* block = FindZip64Block(c + kCentralSize + nameLength, extraLength, blockSize);
        std::uint64_t* fields[] = {&entry.size, &entry.compressedSize, &entry.localOffset};
        std::size_t used = 0;
        for (int f = 0; f < 4; ++f) {
            if (!wide[f]) continue;
            // The sizes and offset take 8 bytes each in the block, and the disk number takes 4.
            const std::size_t width = f < 3 ? 8 : 4;
            if (!block || used + width > blockSize) {
                out.zip64Missing = true;
                break;
            }
            if (f < 3)
                *fields[f] = Le64(block + used);
            else
                out.disk = Le32(block + used);
            used += width;
        }
    }
    return ZipRecordRead::Ok;
}

// Parses the end records and every central record from one tail. It uses the same neededStart
// protocol as ParseZipEnd and also asks for an earlier start when the directory begins before the
// tail.
bool ParseZipDirectory(const unsigned char* tail, std::size_t tailSize, std::uint64_t tailStart,
                       std::uint64_t archiveSize, ZipDirectory& out, std::uint64_t& neededStart,
                       std::string& error) {
    out = {};
    ZipEnd end;
    if (!ParseZipEnd(tail, tailSize, tailStart, archiveSize, end, neededStart, error)) return false;
    const std::uint64_t directoryOffset = end.directoryOffset;
    const std::uint64_t directorySize = end.directorySize;
    if (directoryOffset < tailStart) {
        neededStart = directoryOffset;
        return false;
    }

    const unsigned char* d = tail + (directoryOffset - tailStart);
    std::size_t at = 0;
    // count is already bounded by the directory's size, so the reserve stays in proportion to the
    // bytes read.
    out.entries.reserve(static_cast<std::size_t>(end.count));
    for (std::uint64_t i = 0; i < end.count; ++i) {
        const std::uint64_t recordOffset = directoryOffset + at;
        ZipCentralRecord record;
        // Each record is limited to what is left of the directory, so a bad length reports
        // RunsPast rather than reading beyond it.
        switch (ParseCentralRecord(d + at, static_cast<std::size_t>(directorySize - at), record)) {
        case ZipRecordRead::Damaged:
            error = "central directory record " + std::to_string(i + 1) + " is damaged" + At(recordOffset);
            return false;
        case ZipRecordRead::RunsPast:
            error = "central directory record " + std::to_string(i + 1) + " runs past the directory" +
                    At(recordOffset);
            return false;
        case ZipRecordRead::Ok:
            break;
        }
        ZipCentralEntry& entry = record.entry;
        if (record.zip64Missing) {
            error = "central directory record of " + entry.name + " lacks its zip64 values";
            return false;
        }
        if (record.disk != 0) {
            error = "the archive spans several disks";
            return false;
        }
        // A local header at or after the directory's start would overlap it.
        if (entry.localOffset >= directoryOffset) {
            error = "entry " + entry.name + " starts" + At(entry.localOffset) + ", inside the central directory";
            return false;
        }
        out.entries.push_back(std::move(entry));
        at += record.length;
    }
    // The records must fill the directory exactly. On failure no partial list is left behind.
    if (at != directorySize) {
        error = "central directory holds " + std::to_string(directorySize - at) + " bytes after its " +
                std::to_string(end.count) + " records";
        out.entries.clear();
        return false;
    }
    out.directoryOffset = directoryOffset;
    out.directorySize = directorySize;
    return true;
}

bool ParseLocalHeaderStart(const unsigned char* p, ZipLocalHeader& out, std::string& error) {
    out = {};
    // Only the first 4 bytes are read before the signature check. The caller must supply the whole
    // fixed header.
    if (Le32(p) != kLocalSignature) {
        error = "no local header";
        return false;
    }
    out.version = Le16(p + 4);
    static_cast<ZipEntryFields&>(out) = ReadEntryFields(p + 6);
    // The 32-bit sizes are kept as they stand, because ParseLocalHeaderRest may replace the sizes
    // with zip64 values.
    out.compressedSize32 = static_cast<std::uint32_t>(out.compressedSize);
    out.size32 = static_cast<std::uint32_t>(out.size);
    out.nameLength = Le16(p + 26);
    out.extraLength = Le16(p + 28);
    return true;
}

// p points just past the fixed header. The name and extra field must be available there, as
// ParseLocalHeaderStart's lengths give them.
void ParseLocalHeaderRest(const unsigned char* p, ZipLocalHeader& out) {
    out.name.assign(reinterpret_cast<const char*>(p), out.nameLength);
    // Flag bit 3 means the sizes follow the data, so the header's sizes are not final.
    out.sizesKnown = (out.flags & 8) == 0;
    std::size_t blockSize = 0;
    const unsigned char* block = FindZip64Block(p + out.nameLength, out.extraLength, blockSize);
    out.zip64Block = block != nullptr;
    out.zip64BlockSize = block ? blockSize : 0;
    // When a zip64 block is too short for both sizes, the sizes are marked unknown and left all
    // ones.
    if (out.size == 0xFFFFFFFFu || out.compressedSize == 0xFFFFFFFFu) {
        // Here the zip64 block holds both sizes, the uncompressed one first.
        if (block && blockSize >= 16) {
            out.size = Le64(block);
            out.compressedSize = Le64(block + 8);
        } else {
            out.sizesKnown = false;
        }
    }
}
