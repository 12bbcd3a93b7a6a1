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
}

std::size_t CEntryReader::ReadStored(unsigned char* out, std::size_t count) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, m_storedSize - m_storedRead));
    if (want == 0) return 0;
    const std::size_t got = m_file.ReadAt(m_dataOffset + m_storedRead, out, want, m_counted);
    m_storedRead += got;
    if (got < want) m_fault = "the bundle file ends inside this entry's data";
    return got;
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
    m_stream.next_out = out;
    m_stream.avail_out = static_cast<uInt>(count);
    while (m_stream.avail_out > 0) {
        if (m_stream.avail_in == 0) {
            const std::size_t got = ReadStored(m_in.get(), kInSize);
            if (Failed()) break;
            m_stream.next_in = m_in.get();
            m_stream.avail_in = static_cast<uInt>(got);
        }
        const uInt inBefore = m_stream.avail_in, outBefore = m_stream.avail_out;
        const int err = inflate(&m_stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            m_ended = true;
            if (m_stream.avail_in > 0 || m_storedRead < m_storedSize)
                m_fault = "data after the end of its deflate stream";
            break;
        }
        if (err == Z_BUF_ERROR && inBefore == m_stream.avail_in && outBefore == m_stream.avail_out) {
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
    return Failed() ? 0 : produced;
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
    while (count > 0) {
        const std::size_t got = Read(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch)));
        if (got == 0) return false;
        count -= got;
    }
    return true;
}
