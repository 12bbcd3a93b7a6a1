/*
 * Writes one archive entry through minizip's raw mode, deflating with zlib and, when a password is
 * given, encrypting before writing. Open must come first, then Copy, then Close. Copy reads the
 * source into the caller's in buffer, keeps a running CRC and size over the plain bytes, and
 * passes them through Deflate or straight to Emit. Deflate drains zlib into the out buffer, and
 * Emit encrypts in place and writes. Close ends the deflate stream and gives minizip the true size
 * and CRC. m_deflating tells whether zlib state is live, so the destructor can end it.
 */
#include "entry_writer.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "file.h"

CEntryWriter::CEntryWriter(zipFile zf, int level, const char* password, unsigned char* in,
                           unsigned char* out, std::size_t bufferSize)
    : m_zf(zf),
      m_level(level),
      m_password(password),
      m_in(in),
      m_out(out),
      m_bufferSize(std::min<std::size_t>(bufferSize, UINT_MAX / 2)) {}

CEntryWriter::~CEntryWriter() {
    // Ends the zlib state when Close was never reached, for example after a failed Copy.
    if (m_deflating) deflateEnd(&m_stream);
}

int CEntryWriter::Open(const char* name, const zip_fileinfo& info, std::uint32_t crc, bool zip64) {
    // Level 0 stores: no zlib stream is started, and bytes go out as read.
    const int method = m_level != 0 ? Z_DEFLATED : 0;
    if (method == Z_DEFLATED) {
        // The writer's stream settings: raw deflate, 32 KiB window, memory level 8.
        int err = deflateInit2(&m_stream, m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (err != Z_OK) return err;
        m_deflating = true;
    }
    // Raw mode: minizip writes our bytes as they are; bit 0 of the flags marks them
    // as encrypted.
    const uLong flags = m_password ? 1 : 0;
    int err = zipOpenNewFileInZip4_64(m_zf, name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                      m_level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                      0, flags, zip64 ? 1 : 0);
    if (err != ZIP_OK) return err;
    if (m_password) {
        // The cipher is set up before the header is emitted, so Emit encrypts the header like the
        // data after it.
        m_crypto.emplace(m_password);
        std::array<unsigned char, CZipCrypto::kHeaderSize> header;
        try {
            header = CZipCrypto::MakeHeader(crc);
        } catch (const std::runtime_error&) {
            // A failure to make the header's random bytes is reported as minizip's internal error.
            return ZIP_INTERNALERROR;
        }
        if (!Emit(header.data(), header.size())) return ZIP_ERRNO;
    }
    return ZIP_OK;
}

bool CEntryWriter::Emit(unsigned char* data, std::size_t length) {
    if (length == 0) return true;
    // Encrypts in place, so the caller's buffer holds ciphertext afterwards.
    if (m_crypto) m_crypto->Encrypt(data, length);
    // minizip reports errors as negative values.
    return zipWriteInFileInZip(m_zf, data, static_cast<unsigned>(length)) >= 0;
}

bool CEntryWriter::Deflate(int flush) {
    for (;;) {
        // Each round reuses the whole out buffer, which is emitted before the next round
        // overwrites it.
        m_stream.next_out = m_out;
        m_stream.avail_out = static_cast<uInt>(m_bufferSize);
        int err = deflate(&m_stream, flush);
        if (err == Z_STREAM_ERROR) return false;
        if (!Emit(m_out, m_bufferSize - m_stream.avail_out)) return false;
        // With Z_FINISH, rounds repeat until zlib reports the end of the stream. Otherwise, a
        // round that left room in out has taken in all the input.
        if (flush == Z_FINISH ? err == Z_STREAM_END : m_stream.avail_out != 0) return true;
    }
}

CEntryWriter::CopyResult CEntryWriter::Copy(CFile& source) {
    for (;;) {
        std::size_t n;
        try {
            n = source.Read(m_in, m_bufferSize);
        } catch (const CFileException&) {
            return CopyResult::ReadError;
        }
        if (n == 0) return CopyResult::Ok;
        m_crc = static_cast<std::uint32_t>(::crc32(m_crc, m_in, static_cast<uInt>(n)));
        m_size += n;
        if (m_deflating) {
            m_stream.next_in = m_in;
            m_stream.avail_in = static_cast<uInt>(n);
            if (!Deflate(Z_NO_FLUSH)) return CopyResult::WriteError;
        } else if (!Emit(m_in, n)) {
            return CopyResult::WriteError;
        }
    }
}

int CEntryWriter::Close() {
    if (m_deflating) {
        // With no new input, Z_FINISH only flushes what zlib still holds.
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
        if (!Deflate(Z_FINISH)) return ZIP_ERRNO;
        deflateEnd(&m_stream);
        m_deflating = false;
    }
    return zipCloseFileInZipRaw64(m_zf, m_size, m_crc);
}
