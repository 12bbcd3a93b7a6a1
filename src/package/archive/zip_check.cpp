#include "archive/zip_check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint32_t kMax32 = 0xffffffffu;
constexpr std::size_t kEndSize = 22, kLocatorSize = 20, kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46, kLocalSize = 30;

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t U64(const unsigned char* p) { return U32(p) | static_cast<std::uint64_t>(U32(p + 4)) << 32; }

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

class Checker {
public:
    Checker(int fd, std::uint64_t length) : m_fd(fd), m_length(length) {}

    ZipCheckResult Run(const std::vector<ZipCheckEntry>* expected);

private:
    // Reads exactly n bytes at offset; false (with the problem told) when it cannot.
    bool ReadAt(std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out);
    bool Problem(std::string text) {
        if (m_result.problem.empty()) m_result.problem = std::move(text);
        return false;
    }
    bool FindEnd();
    bool CheckEntries(const std::vector<ZipCheckEntry>* expected);

    int m_fd;
    std::uint64_t m_length;
    ZipCheckResult m_result;
    std::uint64_t m_entries = 0, m_cdSize = 0, m_cdOffset = 0;
    std::uint64_t m_cdEnd = 0;  // where the central directory must end
};

bool Checker::ReadAt(std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out) {
    out.resize(n);
    if (offset > m_length || n > m_length - offset)
        return Problem("a record at " + std::to_string(offset) + " runs past the end of the file");
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(m_fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            m_result.errorNumber = errno;
            return Problem("it cannot be read");
        }
        if (got == 0) return Problem("it ends before " + std::to_string(offset + n));
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool Checker::FindEnd() {
    if (m_length < kEndSize) return Problem("it is too short for a zip archive");
    // The end record is the last 22 bytes plus its comment (at most 65535 bytes).
    const std::uint64_t span = std::min<std::uint64_t>(m_length, kEndSize + 0xffff);
    std::vector<unsigned char> tail;
    if (!ReadAt(m_length - span, static_cast<std::size_t>(span), tail)) return false;
    std::uint64_t endAt = 0;
    const unsigned char* end = nullptr;
    for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        if (U32(&tail[i]) == kEndSig && i + kEndSize + U16(&tail[i + 20]) == tail.size()) {
            end = &tail[i];
            endAt = m_length - span + i;
            break;
        }
    }
    if (!end) return Problem("no end of central directory record ends the file");
    if (U16(end + 4) != 0 || U16(end + 6) != 0 || U16(end + 8) != U16(end + 10))
        return Problem("the end record speaks of more than one disk");
    const std::uint16_t entries16 = U16(end + 10);
    const std::uint32_t size32 = U32(end + 12), offset32 = U32(end + 16);
    m_entries = entries16;
    m_cdSize = size32;
    m_cdOffset = offset32;
    m_cdEnd = endAt;

    std::vector<unsigned char> locator;
    bool hasLocator = false;
    if (endAt >= kLocatorSize) {
        if (!ReadAt(endAt - kLocatorSize, kLocatorSize, locator)) return false;
        hasLocator = U32(locator.data()) == kZip64LocatorSig;
    }
    if (hasLocator) {
        const std::uint64_t at = U64(&locator[8]);
        if (U32(&locator[4]) != 0 || U32(&locator[16]) != 1) return Problem("the zip64 locator speaks of more than one disk");
        std::vector<unsigned char> z;
        if (!ReadAt(at, kZip64EndSize, z)) return false;
        if (U32(z.data()) != kZip64EndSig) return Problem("the zip64 locator points at " + std::to_string(at) + ", where no zip64 end record is");
        if (at + 12 + U64(&z[4]) != endAt - kLocatorSize)
            return Problem("the zip64 end record does not end where its locator starts");
        if (U32(&z[16]) != 0 || U32(&z[20]) != 0 || U64(&z[24]) != U64(&z[32]))
            return Problem("the zip64 end record speaks of more than one disk");
        // The 32-bit fields hold the value itself or the all-ones mark.
        if ((entries16 != 0xffff && entries16 != U64(&z[32])) || (size32 != kMax32 && size32 != U64(&z[40])) ||
            (offset32 != kMax32 && offset32 != U64(&z[48])))
            return Problem("the end record and the zip64 end record disagree");
        m_entries = U64(&z[32]);
        m_cdSize = U64(&z[40]);
        m_cdOffset = U64(&z[48]);
        m_cdEnd = at;
    } else if (entries16 == 0xffff || size32 == kMax32 || offset32 == kMax32) {
        return Problem("the end record asks for zip64 values but no zip64 end record is there");
    }
    if (m_cdOffset > m_cdEnd || m_cdEnd - m_cdOffset != m_cdSize)
        return Problem("the central directory (at " + std::to_string(m_cdOffset) + ", " + std::to_string(m_cdSize) +
                       " bytes) does not end where the end records start (" + std::to_string(m_cdEnd) + ")");
    return true;
}

// The values of a zip64 extra block (tag 1) in extra, if there is one.
bool Zip64Block(const unsigned char* extra, std::size_t n, const unsigned char*& block, std::size_t& size) {
    std::size_t pos = 0;
    while (pos + 4 <= n) {
        const std::uint16_t tag = U16(extra + pos), length = U16(extra + pos + 2);
        if (pos + 4 + length > n) return false;
        if (tag == 1) {
            block = extra + pos + 4;
            size = length;
            return true;
        }
        pos += 4 + length;
    }
    return false;
}

bool Checker::CheckEntries(const std::vector<ZipCheckEntry>* expected) {
    if (m_cdSize > m_length) return Problem("the central directory is larger than the file");
    std::vector<unsigned char> cd;
    if (!ReadAt(m_cdOffset, static_cast<std::size_t>(m_cdSize), cd)) return false;
    if (expected && expected->size() != m_entries)
        return Problem(std::to_string(m_entries) + " entries where " + std::to_string(expected->size()) +
                       " were written");

    std::size_t pos = 0;
    std::uint64_t next = 0;  // where the next local header must start
    std::vector<unsigned char> local;
    for (std::uint64_t i = 0; i < m_entries; ++i) {
        const std::string which = "entry " + std::to_string(i + 1);
        if (pos + kCentralSize > cd.size() || U32(&cd[pos]) != kCentralSig)
            return Problem(which + ": no central header where one should be");
        const unsigned char* c = &cd[pos];
        const std::uint16_t nameLen = U16(c + 28), extraLen = U16(c + 30), commentLen = U16(c + 32);
        if (pos + kCentralSize + nameLen + extraLen + commentLen > cd.size())
            return Problem(which + ": its central header runs past the central directory");
        const std::string name(reinterpret_cast<const char*>(c + kCentralSize), nameLen);
        const std::string named = which + " (" + name + ")";
        const std::uint16_t flags = U16(c + 8), method = U16(c + 10);
        const std::uint32_t dosTime = U32(c + 12), crc = U32(c + 16);
        std::uint64_t csize = U32(c + 20), usize = U32(c + 24), offset = U32(c + 42);
        if (U16(c + 34) != 0) return Problem(named + ": on another disk");
        if (flags & 8) return Problem(named + ": a data descriptor, which this writer never makes");
        if (method != 0 && method != 8) return Problem(named + ": unknown method " + std::to_string(method));

        // Central zip64 block: a value for each 32-bit field that holds all ones, in order.
        const unsigned char* block = nullptr;
        std::size_t blockSize = 0;
        const bool hasBlock = Zip64Block(c + kCentralSize + nameLen, extraLen, block, blockSize);
        std::size_t needed = 0;
        for (std::uint64_t* field : {&usize, &csize, &offset}) {
            if (*field != kMax32) continue;
            if (!hasBlock || blockSize < 8 * (needed + 1))
                return Problem(named + ": a 32-bit field holds all ones but no zip64 value stands for it");
            *field = U64(block + 8 * needed++);
        }
        pos += kCentralSize + nameLen + extraLen + commentLen;

        if (offset != next)
            return Problem(named + ": its local header is said to be at " + std::to_string(offset) +
                           ", but the data before it end at " + std::to_string(next));
        if (!ReadAt(offset, kLocalSize, local)) return false;
        const unsigned char* l = local.data();
        if (U32(l) != kLocalSig) return Problem(named + ": no local header at " + std::to_string(offset));
        const std::uint16_t localNameLen = U16(l + 26), localExtraLen = U16(l + 28);
        const std::uint16_t localVersion = U16(l + 4), localFlags = U16(l + 6), localMethod = U16(l + 8);
        const std::uint32_t localTime = U32(l + 10), localCrc = U32(l + 14);
        std::uint64_t localCsize = U32(l + 18), localUsize = U32(l + 22);
        if (!ReadAt(offset + kLocalSize, std::size_t{localNameLen} + localExtraLen, local)) return false;
        const std::string localName(reinterpret_cast<const char*>(local.data()), localNameLen);
        if (localName != name) return Problem(named + ": the local header names it " + localName);
        if (localFlags != flags || localMethod != method || localTime != dosTime)
            return Problem(named + ": flags, method or time differ between its local and central headers");
        if (localCrc != crc) return Problem(named + ": the CRCs of its local and central headers differ");
        // Local zip64 block: both sizes, taken where the 32-bit field holds all ones.
        const unsigned char* localBlock = nullptr;
        std::size_t localBlockSize = 0;
        const bool hasLocalBlock = Zip64Block(local.data() + localNameLen, localExtraLen, localBlock, localBlockSize);
        const bool big = localUsize == kMax32 || localCsize == kMax32;
        if (hasLocalBlock != big)
            return Problem(named + ": its local zip64 block and its 32-bit sizes disagree");
        if (big) {
            if (localBlockSize < 16 || localUsize != kMax32 || localCsize != kMax32)
                return Problem(named + ": its local zip64 block does not hold both sizes");
            localUsize = U64(localBlock);
            localCsize = U64(localBlock + 8);
            if (localVersion < 45) return Problem(named + ": zip64 values with version " + std::to_string(localVersion));
        }
        if (localUsize != usize || localCsize != csize)
            return Problem(named + ": the sizes of its local and central headers differ");

        const std::uint64_t dataAt = offset + kLocalSize + localNameLen + localExtraLen;
        if (dataAt > m_cdOffset || csize > m_cdOffset - dataAt)
            return Problem(named + ": its data run into the central directory");
        next = dataAt + csize;

        if (expected) {
            const ZipCheckEntry& want = (*expected)[i];
            if (want.name != name) return Problem(named + ": " + want.name + " was written here");
            if (want.crc != crc || want.size != usize)
                return Problem(named + ": its CRC or size is not what was written");
        }
    }
    if (pos != cd.size()) return Problem("the central directory holds more than its entries");
    if (next != m_cdOffset)
        return Problem("the entries end at " + std::to_string(next) + ", the central directory starts at " +
                       std::to_string(m_cdOffset));
    return true;
}

ZipCheckResult Checker::Run(const std::vector<ZipCheckEntry>* expected) {
    m_result.whole = FindEnd() && CheckEntries(expected);
    return m_result;
}

}  // namespace

ZipCheckResult CheckZipArchive(const std::string& path, const std::vector<ZipCheckEntry>* expected) {
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        ZipCheckResult result;
        result.errorNumber = errno;
        result.problem = "it cannot be read";
        return result;
    }
    return Checker(file.fd, static_cast<std::uint64_t>(st.st_size)).Run(expected);
}
