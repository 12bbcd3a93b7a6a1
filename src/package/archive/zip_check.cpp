// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/zip_check.h"

#include <algorithm>

#include "archive/zip_layout.h"
#include "unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The all-ones mark of a 32-bit field whose value is held in zip64 fields.
constexpr std::uint32_t kMax32 = 0xffffffffu;
// The zip64 locator's fixed size, which sits right before the end record.
constexpr std::size_t kLocatorSize = 20;
// How far before its locator a zip64 end record may start (it holds 56 bytes and
// seldom any more); farther means the locator is wrong, and nothing that far is read.
constexpr std::uint64_t kMaxZip64End = 64u << 10;

// Walks an open archive once: FindEnd fills m_end, then CheckEntries uses it. Every check returns
// through Problem, so the first disagreement is the one reported.
class Checker {
public:
    Checker(int fd, std::uint64_t length) : m_fd(fd), m_length(length) {}

    Result<void> Run(const std::string& path, const std::vector<ZipCheckEntry>* expected);

private:
    // Reads exactly n bytes at offset; false (with the problem told) when it cannot.
    bool ReadAt(std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out);
    // Keeps only the first message. It returns false so that callers can return its result
    // directly.
    bool Problem(std::string text) {
        if (m_problem.empty()) m_problem = std::move(text);
        return false;
    }
    bool FindEnd();
    bool CheckEntries(const std::vector<ZipCheckEntry>* expected);

    int m_fd;
    std::uint64_t m_length;
    std::string m_problem;  // the first disagreement found
    int m_errorNumber = 0;  // errno when the archive could not be read
    // End records as parsed by FindEnd. CheckEntries reads them and must run after it.
    ZipEnd m_end;
};

bool Checker::ReadAt(std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out) {
    out.resize(n);
    // Bounds are checked against the length taken at open, before reading, and written so the sum
    // cannot overflow.
    if (offset > m_length || n > m_length - offset)
        return Problem("a record at " + std::to_string(offset) + " runs past the end of the file");
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(m_fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
        // An interrupted read is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            m_errorNumber = errno;
            return Problem("it cannot be read");
        }
        // The file ended early, for example because it shrank after fstat.
        if (got == 0) return Problem("it ends before " + std::to_string(offset + n));
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool Checker::FindEnd() {
    // The tail holds the end records, unless a zip64 end record lies before it.
    std::uint64_t start = m_length > kZipEndSearch ? m_length - kZipEndSearch : 0;
    std::vector<unsigned char> tail;
    std::string error;
    // At most two reads. When the end records need bytes before the first tail and no error is
    // set, the tail is read again from the needed start.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ReadAt(start, static_cast<std::size_t>(m_length - start), tail)) return false;
        std::uint64_t needed = start;
        if (ParseZipEnd(tail.data(), tail.size(), start, m_length, m_end, needed, error)) break;
        if (!error.empty()) return Problem(error);
        // A second request, or one more than kMaxZip64End before the tail, is refused rather than
        // read.
        if (attempt > 0 || start - needed > kMaxZip64End)
            return Problem("the zip64 locator points at " + std::to_string(needed) + ", far before it");
        start = needed;
    }
    const ZipEnd& e = m_end;
    if (e.zip64) {
        if (e.diskCount != 1) return Problem("the zip64 locator speaks of more than one disk");
        // A zip64 end record is 12 bytes (signature and size field) plus its stated size, and must
        // end at the locator. A 56-byte record states 44: at + 12 + 44 = at + 56.
        if (e.recordsOffset + 12 + e.zip64RecordSize != e.endOffset - kLocatorSize)
            return Problem("the zip64 end record does not end where its locator starts");
        // The 32-bit fields hold the value itself or the all-ones mark.
        if ((e.count16 != 0xffff && e.count16 != e.count) ||
            (e.directorySize32 != kMax32 && e.directorySize32 != e.directorySize) ||
            (e.directoryOffset32 != kMax32 && e.directoryOffset32 != e.directoryOffset))
            return Problem("the end record and the zip64 end record disagree");
    } else if (e.count16 == 0xffff || e.directorySize32 == kMax32 || e.directoryOffset32 == kMax32) {
        // All-ones marks without any zip64 end record.
        return Problem("the end record asks for zip64 values but no zip64 end record is there");
    }
    return true;
}

bool Checker::CheckEntries(const std::vector<ZipCheckEntry>* expected) {
    const std::uint64_t cdOffset = m_end.directoryOffset;
    std::vector<unsigned char> cd;
    // The whole central directory is read into memory at once.
    if (!ReadAt(cdOffset, static_cast<std::size_t>(m_end.directorySize), cd)) return false;
    // When an expected list is given, the counts must match before any entry is compared.
    if (expected && expected->size() != m_end.count)
        return Problem(std::to_string(m_end.count) + " entries where " + std::to_string(expected->size()) +
                       " were written");

    std::size_t pos = 0;
    // Starts at 0, so the first entry must begin the file and each later one must follow the
    // previous one's data.
    std::uint64_t next = 0;  // where the next local header must start
    std::vector<unsigned char> local;
    for (std::uint64_t i = 0; i < m_end.count; ++i) {
        const std::string which = "entry " + std::to_string(i + 1);
        ZipCentralRecord record;
        switch (ParseCentralRecord(cd.data() + pos, cd.size() - pos, record)) {
        case ZipRecordRead::Damaged:
            return Problem(which + ": no central header where one should be");
        case ZipRecordRead::RunsPast:
            return Problem(which + ": its central header runs past the central directory");
        case ZipRecordRead::Ok:
            break;
        }
        const ZipCentralEntry& c = record.entry;
        const std::string named = which + " (" + c.name + ")";
        if (record.diskField != 0) return Problem(named + ": on another disk");
        // Sizes come only from the headers here, so a data descriptor is refused.
        if (c.HasDataDescriptor()) return Problem(named + ": a data descriptor, which this writer never makes");
        if (c.method != 0 && c.method != 8) return Problem(named + ": unknown method " + std::to_string(c.method));
        if (record.zip64Missing)
            return Problem(named + ": a 32-bit field holds all ones but no zip64 value stands for it");
        // Advances to the next central record. ParseCentralRecord has already checked that it fits
        // inside the directory.
        pos += record.length;

        const std::uint64_t offset = c.localOffset;
        // Each local header must start exactly where the previous entry's data ended, leaving no
        // gap or overlap.
        if (offset != next)
            return Problem(named + ": its local header is said to be at " + std::to_string(offset) +
                           ", but the data before it end at " + std::to_string(next));
        // One read for the fixed part and, mostly, the name and extra field after it: as
        // long as the central record's name, with room for a zip64 block.
        const std::uint64_t guess = kZipLocalHeaderSize + c.name.size() + 32;
        // The request is never less than the fixed header, so ReadAt reports a header cut off at
        // the file's end. Otherwise it is capped at the file's end. For the name "a.txt" it is the
        // fixed size plus 37 bytes.
        const auto want = static_cast<std::size_t>(
            std::max<std::uint64_t>(kZipLocalHeaderSize, offset < m_length ? std::min(guess, m_length - offset) : 0));
        if (!ReadAt(offset, want, local)) return false;
        ZipLocalHeader l;
        std::string error;
        if (!ParseLocalHeaderStart(local.data(), l, error))
            return Problem(named + ": no local header at " + std::to_string(offset));
        const std::size_t rest = std::size_t{l.nameLength} + l.extraLength;
        // When the first read already holds the name and extra field, they are parsed from it.
        // Otherwise they are read on their own into the same vector.
        if (kZipLocalHeaderSize + rest <= local.size()) {
            ParseLocalHeaderRest(local.data() + kZipLocalHeaderSize, l);
        } else {
            if (!ReadAt(offset + kZipLocalHeaderSize, rest, local)) return false;
            ParseLocalHeaderRest(local.data(), l);
        }
        if (l.name != c.name) return Problem(named + ": the local header names it " + l.name);
        if (l.flags != c.flags || l.method != c.method || l.dosTime != c.dosTime || l.dosDate != c.dosDate)
            return Problem(named + ": flags, method or time differ between its local and central headers");
        if (l.crc != c.crc) return Problem(named + ": the CRCs of its local and central headers differ");
        // Local zip64 block: both sizes, there exactly when a 32-bit size holds all ones.
        const bool big = l.size32 == kMax32 || l.compressedSize32 == kMax32;
        // A zip64 block must be present exactly when a size holds the all-ones mark.
        if (l.zip64Block != big) return Problem(named + ": its local zip64 block and its 32-bit sizes disagree");
        if (big) {
            if (l.zip64BlockSize < 16 || l.size32 != kMax32 || l.compressedSize32 != kMax32)
                return Problem(named + ": its local zip64 block does not hold both sizes");
            // Version 45 is the least that may carry zip64 values.
            if (l.version < 45) return Problem(named + ": zip64 values with version " + std::to_string(l.version));
        }
        if (l.size != c.size || l.compressedSize != c.compressedSize)
            return Problem(named + ": the sizes of its local and central headers differ");

        const std::uint64_t dataAt = offset + l.HeaderSize();
        // The entry's data must end at or before the central directory. It is written
        // subtract-first so a huge compressed size cannot overflow.
        if (dataAt > cdOffset || c.compressedSize > cdOffset - dataAt)
            return Problem(named + ": its data run into the central directory");
        // Where this entry's data end, and so where the next local header must start.
        next = dataAt + c.compressedSize;

        if (expected) {
            // Compared by position, so the order must match too.
            const ZipCheckEntry& want = (*expected)[i];
            if (want.name != c.name) return Problem(named + ": " + want.name + " was written here");
            if (want.crc != c.crc || want.size != c.size)
                return Problem(named + ": its CRC or size is not what was written");
        }
    }
    // Bytes left after the stated count of records.
    if (pos != cd.size()) return Problem("the central directory holds more than its entries");
    // The last entry's data must end right at the central directory. With ParseZipEnd's checks,
    // this accounts for every byte of the file.
    if (next != cdOffset)
        return Problem("the entries end at " + std::to_string(next) + ", the central directory starts at " +
                       std::to_string(cdOffset));
    return true;
}

Result<void> Checker::Run(const std::string& path, const std::vector<ZipCheckEntry>* expected) {
    // FindEnd must succeed first, because CheckEntries reads m_end.
    if (FindEnd() && CheckEntries(expected)) return {};
    // m_errorNumber stays 0 unless a read failed, so a layout problem carries no errno.
    return Failure{{}, path, m_problem, m_errorNumber};
}

}  // namespace

Result<void> CheckZipArchive(const std::string& path, const std::vector<ZipCheckEntry>* expected) {
    CUniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // errno from the failed open or fstat.
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0) return Failure{{}, path, "it cannot be read", errno};
    // The length is taken once here, and every read is checked against it.
    return Checker(file.Get(), static_cast<std::uint64_t>(st.st_size)).Run(path, expected);
}
