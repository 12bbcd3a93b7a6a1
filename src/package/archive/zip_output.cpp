// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/zip_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "write_fully.h"

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

struct CZipOutput::Stream {
    int fd = -1;
    int error = 0;
    bool sync = false;
    std::uint64_t position = 0;  // of the buffer's first byte in the file (where fd stands)
    std::uint64_t writebackFrom = 0;  // where the disk writes not yet started begin
    std::vector<unsigned char> buffer;
    // Where the next write goes, within the buffer. Below its end after a seek back into
    // it: minizip goes back to every entry's local header to fill in the CRC and sizes,
    // which for a small entry is still here, so it costs no system call.
    std::size_t cursor = 0;

    // For a file synced on close: starts the disk writes of what has been written so far
    // every few MiB, so the final sync finds little left to do and the disk works while
    // the rest is made. Only a start; the sync on close still reports any failure.
    void StartWriteback() {
        constexpr std::uint64_t kStep = 8 << 20;
        if (!sync || position < writebackFrom + kStep) return;
        ::sync_file_range(fd, static_cast<off_t>(writebackFrom), static_cast<off_t>(position - writebackFrom),
                          SYNC_FILE_RANGE_WRITE);
        writebackFrom = position;
    }

    void Failed(int number) {
        if (error == 0) error = number ? number : EIO;
    }
    std::uint64_t Tell() const { return position + cursor; }
    // Writes the buffer out; the file's offset is then the buffer's end.
    bool Flush() {
        if (error) return false;
        if (buffer.empty()) return true;
        if (!WriteFully(fd, buffer.data(), buffer.size())) {
            Failed(errno);
            return false;
        }
        position += buffer.size();
        buffer.clear();
        cursor = 0;
        StartWriteback();
        return true;
    }
    // Writes the buffer out and puts the file's offset where the next write goes.
    bool Settle() {
        const std::uint64_t at = Tell();
        if (!Flush()) return false;
        if (at == position) return true;
        if (::lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0) {
            Failed(errno);
            return false;
        }
        position = at;
        return true;
    }
};

namespace {

using Stream = CZipOutput::Stream;

voidpf OpenFile(voidpf opaque, const void* filename, int /*mode*/) {
    auto* s = static_cast<Stream*>(opaque);
    s->fd = ::open(static_cast<const char*>(filename), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (s->fd < 0) {
        s->Failed(errno);
        return nullptr;
    }
    return s;
}

uLong ReadFile(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<Stream*>(stream);
    if (!s->Settle()) return 0;
    ssize_t n;
    do n = ::read(s->fd, buf, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        s->Failed(errno);
        return 0;
    }
    s->position += static_cast<std::uint64_t>(n);
    return static_cast<uLong>(n);
}

uLong WriteFile(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* s = static_cast<Stream*>(stream);
    if (s->error) return 0;
    const auto* bytes = static_cast<const unsigned char*>(buf);
    // Over bytes still in the buffer first (after a seek back into it).
    const std::size_t over = std::min<std::size_t>(size, s->buffer.size() - s->cursor);
    std::copy_n(bytes, over, s->buffer.begin() + static_cast<std::ptrdiff_t>(s->cursor));
    s->cursor += over;
    const std::size_t rest = size - over;
    if (rest == 0) return size;
    bytes += over;
    if (s->buffer.size() + rest > kBufferSize && !s->Flush()) return 0;
    if (rest >= kBufferSize) {
        if (!WriteFully(s->fd, bytes, rest)) {
            s->Failed(errno);
            return 0;
        }
        s->position += rest;
        s->StartWriteback();
        return size;
    }
    s->buffer.insert(s->buffer.end(), bytes, bytes + rest);
    s->cursor = s->buffer.size();
    return size;
}

ZPOS64_T TellFile(voidpf, voidpf stream) {
    auto* s = static_cast<Stream*>(stream);
    if (s->error) return static_cast<ZPOS64_T>(-1);
    return s->Tell();
}

long SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<Stream*>(stream);
    if (s->error) return -1;
    // Within the buffer (its end included): only the cursor moves.
    if (origin == ZLIB_FILEFUNC_SEEK_SET && offset >= s->position && offset - s->position <= s->buffer.size()) {
        s->cursor = static_cast<std::size_t>(offset - s->position);
        return 0;
    }
    if (!s->Settle()) return -1;
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    const off_t at = ::lseek(s->fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        s->Failed(errno);
        return -1;
    }
    s->position = static_cast<std::uint64_t>(at);
    return 0;
}

int CloseFile(voidpf, voidpf stream) {
    auto* s = static_cast<Stream*>(stream);
    bool whole = s->Flush();
    if (whole && s->sync && ::fsync(s->fd) != 0) {
        s->Failed(errno);
        whole = false;
    }
    if (::close(s->fd) != 0 && whole) {
        s->Failed(errno);
        whole = false;
    }
    s->fd = -1;
    return whole ? 0 : -1;
}

int ErrorOf(voidpf, voidpf stream) { return static_cast<Stream*>(stream)->error != 0; }

}  // namespace

CZipOutput::CZipOutput() : m_stream(std::make_unique<Stream>()) { m_stream->buffer.reserve(kBufferSize); }

CZipOutput::~CZipOutput() {
    if (m_zf) zipClose(m_zf, nullptr);
    if (m_stream->fd >= 0) ::close(m_stream->fd);
}

Result<void> CZipOutput::Create(const std::string& path) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenFile;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = TellFile;
    functions.zseek64_file = SeekFile;
    functions.zclose_file = CloseFile;
    functions.zerror_file = ErrorOf;
    functions.opaque = m_stream.get();
    m_zf = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!m_zf) {
        m_stream->Failed(m_stream->error);
        if (m_stream->fd >= 0) {
            ::close(m_stream->fd);
            m_stream->fd = -1;
        }
        return Failure{{}, path, {}, m_stream->error};
    }
    return {};
}

void CZipOutput::SetSyncOnClose(bool sync) { m_stream->sync = sync; }

Result<void> CZipOutput::Close() {
    if (!m_zf) return Failure{{}, {}, {}, m_stream->error};
    const int closed = zipClose(m_zf, nullptr);
    m_zf = nullptr;
    if (closed == ZIP_OK && m_stream->error == 0) return {};
    return Failure{{}, {}, {}, m_stream->error};
}

int CZipOutput::Error() const { return m_stream->error; }
