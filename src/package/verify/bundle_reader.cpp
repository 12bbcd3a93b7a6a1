// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/bundle_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kInSize = 256 * 1024;
// A stored block at least this long is passed over rather than inflated: what that
// saves pays for setting zlib going again after it.
constexpr std::size_t kPassFrom = 8 * 1024;
// Input passed over and then needed after all is read again in pieces of this size.
constexpr std::size_t kRereadPiece = 64 * 1024;
// A stored block header at a byte boundary: type byte, length, its complement.
constexpr std::size_t kStoredHead = 5;
constexpr char kFileEnds[] = "the bundle file ends inside this entry's data";
}

bool CBundleFile::Open(const std::string& path, std::string& reason) {
    m_path = path;
    if (auto opened = m_file.Open(path, CFile::modeRead); !opened) {
        reason = std::strerror(opened.error().errorNumber);
        return false;
    }
    struct stat st {};
    if (::fstat(m_file.Handle(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        return false;
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
    ::posix_fadvise(m_file.Handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

std::size_t CBundleFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count, bool counted) {
    if (m_cancel && m_cancel->load(std::memory_order_relaxed)) throw CVerifyCancelled();
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_file.Handle(), out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw CBundleReadError(std::strerror(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (m_progress && counted) m_progress(done);
    return done;
}

void CBundleFile::Pass(std::size_t count, bool counted) {
    if (m_cancel && m_cancel->load(std::memory_order_relaxed)) throw CVerifyCancelled();
    if (m_progress && counted) m_progress(count);
}

CEntryReader::CEntryReader(CBundleFile& file, std::uint64_t dataOffset, std::uint64_t storedSize,
                           std::uint16_t method)
    : m_file(file), m_dataOffset(dataOffset), m_storedSize(storedSize), m_method(method),
      m_in(new unsigned char[kInSize]) {
    Restart();
}

CEntryReader::~CEntryReader() {
    if (m_inflating) inflateEnd(&m_stream);
}

void CEntryReader::Restart() {
    m_storedRead = 0;
    m_position = 0;
    m_ended = false;
    m_fault.clear();
    m_bufferFrom = m_loadedTo = 0;
    m_passing = false;
    if (m_method != Z_DEFLATED) return;
    if (m_inflating) {
        inflateReset(&m_stream);
    } else if (inflateInit2(&m_stream, -MAX_WBITS) == Z_OK) {
        m_inflating = true;
    } else {
        m_fault = "inflate cannot start";
        return;
    }
    m_stream.next_in = m_in.get();
    m_stream.avail_in = 0;
    m_stream.data_type = 0;
}

std::size_t CEntryReader::ReadStored(unsigned char* out, std::size_t count) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, m_storedSize - m_storedRead));
    if (want == 0) return 0;
    const std::size_t got = m_file.ReadAt(m_dataOffset + m_storedRead, out, want, m_counted);
    m_storedRead += got;
    if (got < want) m_fault = kFileEnds;
    return got;
}

// Input from `at` up to the end of what was read so far (at most `most` bytes) into
// m_in again: it was told to the progress when it was passed over.
bool CEntryReader::LoadInput(std::uint64_t at, std::size_t most) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(most, m_storedRead - at));
    const std::size_t got = m_file.ReadAt(m_dataOffset + at, m_in.get(), want, false);
    m_bufferFrom = at;
    m_loadedTo = at + got;
    m_stream.next_in = m_in.get();
    m_stream.avail_in = static_cast<uInt>(got);
    if (got < want) m_fault = kFileEnds;
    return got == want;
}

// Inflates up to count bytes into out (flush Z_BLOCK: stops at the end of a block too).
// When the output is full, zlib still takes in what it can of the input read so far,
// as it does when every byte is inflated, so that faults are found at the same place.
std::size_t CEntryReader::Inflate(unsigned char* out, std::size_t count, int flush) {
    m_stream.next_out = out;
    m_stream.avail_out = static_cast<uInt>(count);
    for (;;) {
        if (m_stream.avail_in == 0) {
            if (m_loadedTo < m_storedRead) {
                if (!LoadInput(m_loadedTo, kRereadPiece)) break;
            } else if (m_stream.avail_out == 0) {
                break;
            } else {
                const std::size_t got = ReadStored(m_in.get(), kInSize);
                if (Failed()) break;
                m_stream.next_in = m_in.get();
                m_stream.avail_in = static_cast<uInt>(got);
                m_bufferFrom = m_storedRead - got;
                m_loadedTo = m_storedRead;
            }
        } else if (m_stream.avail_out == 0) {
            break;
        }
        const uInt inBefore = m_stream.avail_in, outBefore = m_stream.avail_out;
        const int err = inflate(&m_stream, flush);
        if (err == Z_STREAM_END) {
            m_ended = true;
            if (m_stream.avail_in > 0 || m_loadedTo < m_storedRead || m_storedRead < m_storedSize)
                m_fault = "data after the end of its deflate stream";
            break;
        }
        // Stopped at a block's end with nothing taken in or given out: the end of a
        // stored block it was set going inside.
        if (flush == Z_BLOCK && (m_stream.data_type & 128) != 0) break;
        if (err == Z_BUF_ERROR && inBefore == m_stream.avail_in && outBefore == m_stream.avail_out) {
            if (outBefore == 0) break;  // it waits for room to write
            m_fault = "its deflate stream is cut short";
            break;
        }
        if (err != Z_OK && err != Z_BUF_ERROR) {
            m_fault = std::string("inflate fails: ") + (m_stream.msg ? m_stream.msg : zError(err));
            break;
        }
    }
    const std::size_t produced = count - m_stream.avail_out;
    m_position += produced;
    return produced;
}

std::size_t CEntryReader::Read(unsigned char* out, std::size_t count) {
    if (Failed() || m_ended || count == 0) return 0;
    count = std::min<std::size_t>(count, 1u << 30);
    if (m_method != Z_DEFLATED) {
        const std::size_t got = ReadStored(out, count);
        if (got == 0) m_ended = true;
        m_position += got;
        return got;
    }
    if (m_plain) {
        const std::size_t produced = Inflate(out, count, Z_NO_FLUSH);
        return Failed() ? 0 : produced;
    }
    // Long stored blocks are read straight into out; the rest is inflated a block at a
    // time, so that a stored block after a compressed one is seen at its start, and the
    // last byte as a plain read.
    std::size_t done = 0;
    while (done < count && !Failed() && !m_ended) {
        std::uint64_t left = count - done;
        if (PassStored(left, out + done)) {
            done = count - static_cast<std::size_t>(left);
            continue;
        }
        if (m_passing) Resume();
        if (Failed()) break;
        const std::size_t rest = count - done;
        done += rest > 1 ? Inflate(out + done, rest - 1, Z_BLOCK) : Inflate(out + done, 1, Z_NO_FLUSH);
    }
    return Failed() ? 0 : done;
}

std::size_t CEntryReader::Fill(unsigned char* out, std::size_t count) {
    std::size_t have = 0;
    while (have < count) {
        const std::size_t got = Read(out + have, count - have);
        if (got == 0) break;
        have += got;
    }
    return have;
}

bool CEntryReader::ReadExact(unsigned char* out, std::size_t count) {
    while (count > 0) {
        const std::size_t got = Read(out, count);
        if (got == 0) return false;
        out += got;
        count -= got;
    }
    return true;
}

bool CEntryReader::Skip(std::uint64_t count) {
    unsigned char scratch[16384];
    if (m_method != Z_DEFLATED || m_plain) {
        while (count > 0) {
            const std::size_t got =
                Read(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch)));
            if (got == 0) return false;
            count -= got;
        }
        return true;
    }
    while (count > 0) {
        if (Failed() || m_ended) return false;
        if (PassStored(count, nullptr)) continue;
        if (m_passing) Resume();
        if (Failed()) return false;
        // Compressed blocks are inflated one at a time, so that a stored block after one
        // is seen at its start; the last piece as a plain read.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
        const std::size_t got = Inflate(scratch, piece, piece < count ? Z_BLOCK : Z_NO_FLUSH);
        if (Failed()) return false;
        count -= got;
    }
    return true;
}

// Passes over stored data from where the reader is, or with out set reads it there;
// false when it moved nothing. A request whose last byte ends a block leaves that byte
// to zlib: what it looks at past the end of its output is then what it looks at when
// everything is inflated. One that ends inside a block does not: zlib stops there.
bool CEntryReader::PassStored(std::uint64_t& count, unsigned char* out) {
    if (count == 0) return false;
    bool moved = false;
    if (!m_passing) {
        if (!StartPassing()) return false;
        moved = true;
    }
    while (count > 0 && !Failed()) {
        if (m_blockLeft == 0) {
            if (m_blockFinal || !NextStoredBlock()) break;
            moved = true;
            continue;
        }
        std::uint64_t want = count < m_blockLeft ? count : std::min<std::uint64_t>(m_blockLeft, count - 1);
        want = std::min(want, m_storedSize - m_inPos);
        while (m_inPos + want > m_storedRead && PassChunk()) {
        }
        want = std::min(want, m_storedRead - m_inPos);
        if (want == 0) break;
        if (out) {
            if (!CopyInput(m_inPos, out, static_cast<std::size_t>(want))) break;
            out += want;
        }
        m_passed.Add(m_inPos, want);
        m_inPos += want;
        m_blockLeft -= static_cast<std::uint32_t>(want);
        m_position += want;
        count -= want;
        moved = true;
    }
    return moved;
}

// count input bytes at `at` (all already told to the progress) into out: from m_in
// what it holds, the rest read from the file straight into out.
bool CEntryReader::CopyInput(std::uint64_t at, unsigned char* out, std::size_t count) {
    if (at >= m_bufferFrom && at < m_loadedTo) {
        const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_loadedTo - at));
        std::memcpy(out, m_in.get() + (at - m_bufferFrom), held);
        at += held;
        out += held;
        count -= held;
    }
    if (count > 0 && m_file.ReadAt(m_dataOffset + at, out, count, false) < count) {
        m_fault = kFileEnds;
        return false;
    }
    return true;
}

// At a block boundary where zlib stopped, with a long stored block next whose header is
// in the input at hand: takes that header and leaves zlib waiting.
bool CEntryReader::StartPassing() {
    const int type = m_stream.data_type;
    if ((type & 128) == 0 || (type & 64) != 0) return false;
    const unsigned bits = static_cast<unsigned>(type & 63);
    if (bits >= 8 || (bits > 0 && m_stream.next_in == m_in.get())) return false;
    StoredBlockHead head;
    if (!ReadStoredBlockHead(m_stream.next_in, m_stream.avail_in, bits, head) || head.length < kPassFrom)
        return false;
    m_inPos = m_loadedTo - m_stream.avail_in + head.size;
    m_blockLeft = head.length;
    m_blockFinal = head.final;
    m_lastBlock = head.length;
    m_passed.Clear();
    m_passing = true;
    return true;
}

// The next block when it is stored and either empty or long enough to pass over;
// anything else is left to zlib.
bool CEntryReader::NextStoredBlock() {
    if (m_storedSize - m_inPos < kStoredHead) return false;
    while (m_inPos + kStoredHead > m_storedRead)
        if (!PassChunk()) return false;
    const unsigned char* at = InputAt(m_inPos, kStoredHead);
    StoredBlockHead head;
    if (!at || !ReadStoredBlockHead(at, kStoredHead, 0, head)) return false;
    if (head.length > 0 && head.length < CPassedRanges::kMinRange) return false;
    m_inPos += head.size;
    m_blockLeft = head.length;
    m_blockFinal = head.final;
    m_lastBlock = head.length;
    return true;
}

// Takes the next piece of input as read without reading it, when the file holds all
// of it; a piece the file ends inside is left to a real read, which tells the fault.
bool CEntryReader::PassChunk() {
    const std::uint64_t want = std::min<std::uint64_t>(kInSize, m_storedSize - m_storedRead);
    const std::uint64_t from = m_dataOffset + m_storedRead;
    if (want == 0 || m_file.Size() < from || m_file.Size() - from < want) return false;
    m_file.Pass(static_cast<std::size_t>(want), m_counted);
    m_storedRead += want;
    return true;
}

// count input bytes at `at` (all already passed over), from m_in when it holds them.
const unsigned char* CEntryReader::InputAt(std::uint64_t at, std::size_t count) {
    if (at >= m_bufferFrom && at + count <= m_loadedTo) return m_in.get() + (at - m_bufferFrom);
    // Short blocks: a piece of input at once; long ones: little more than the header.
    const std::size_t piece = m_lastBlock < 4096 ? 4096 : 16;
    if (!LoadInput(at, std::max(count, piece))) return nullptr;
    return m_in.get();
}

// Sets zlib going again where passing stopped: inside the current stored block, with
// the last 32 KiB of output as its window (its own window and the data passed over,
// read again), unless that block ends the stream.
void CEntryReader::Resume() {
    m_passing = false;
    std::size_t dictionary = 0;
    if (!m_blockFinal) {
        if (!m_window) m_window.reset(new unsigned char[kDeflateWindow]);
        dictionary = static_cast<std::size_t>(std::min<std::uint64_t>(kDeflateWindow, m_position));
        const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(dictionary, m_passed.Bytes()));
        const std::size_t kept = dictionary - passed;
        if (kept > 0) {
            uInt have = 0;
            if (inflateGetDictionary(&m_stream, m_window.get(), &have) != Z_OK || have < kept) {
                m_fault = "inflate cannot go on";
                return;
            }
            std::memmove(m_window.get(), m_window.get() + (have - kept), kept);
        }
        bool whole = true;
        const bool known = m_passed.ReadLast(passed, m_window.get() + kept,
                                             [&](std::uint64_t at, unsigned char* out, std::size_t length) {
                                                 if (m_file.ReadAt(m_dataOffset + at, out, length, false) < length)
                                                     whole = false;
                                             });
        if (!whole) {
            m_fault = kFileEnds;
            return;
        }
        if (!known) {
            m_fault = "inflate cannot go on";
            return;
        }
    }
    if (!ResumeInStoredBlock(m_stream, m_window.get(), dictionary, static_cast<std::uint16_t>(m_blockLeft),
                             m_blockFinal)) {
        m_fault = "inflate cannot go on";
        return;
    }
    if (m_inPos >= m_bufferFrom && m_inPos <= m_loadedTo) {
        m_stream.next_in = m_in.get() + (m_inPos - m_bufferFrom);
        m_stream.avail_in = static_cast<uInt>(m_loadedTo - m_inPos);
    } else {
        m_bufferFrom = m_loadedTo = m_inPos;
        m_stream.next_in = m_in.get();
        m_stream.avail_in = 0;
    }
}
