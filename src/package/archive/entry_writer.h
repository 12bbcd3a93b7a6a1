#pragma once

#include <cstddef>
#include <cstdint>
#include <minizip/zip.h>
#include <optional>
#include <zlib.h>

#include "zip_crypto.h"

class CFile;

// Writes one zip entry through minizip in raw mode: we deflate with zlib and, with a
// password, write the traditional encryption header and encrypt ourselves (Debian's
// minizip 1.1 reads zlib's CRC table through the wrong type on 64-bit and produces
// undecryptable entries). The caller's two buffers carry the data; nothing else is
// allocated per entry except zlib's own state.
class CEntryWriter {
public:
    enum class CopyResult { Ok, ReadError, WriteError };

    // level: zlib level, 0 = stored (method 0). password may be null.
    CEntryWriter(zipFile zf, int level, const char* password, unsigned char* in,
                 unsigned char* out, std::size_t bufferSize);
    ~CEntryWriter();
    CEntryWriter(const CEntryWriter&) = delete;
    CEntryWriter& operator=(const CEntryWriter&) = delete;

    // Opens the entry; crc is the file's CRC-32 for the encryption header's check
    // bytes (ignored without a password). Returns minizip's or zlib's status, 0 = ok.
    int Open(const char* name, const zip_fileinfo& info, std::uint32_t crc, bool zip64);
    // Compresses, encrypts and writes everything that can be read from source.
    // Stops at the first failed write.
    CopyResult Copy(CFile& source);
    // Ends the stream and closes the entry with the true size and CRC. 0 = ok.
    int Close();

    std::uint32_t Crc() const { return m_crc; }
    std::uint64_t Size() const { return m_size; }

private:
    bool Emit(unsigned char* data, std::size_t length);
    bool Deflate(int flush);

    zipFile m_zf;
    int m_level;
    const char* m_password;
    unsigned char* m_in;
    unsigned char* m_out;
    std::size_t m_bufferSize;
    std::optional<CZipCrypto> m_crypto;
    z_stream m_stream{};
    bool m_deflating = false;
    std::uint32_t m_crc = 0;
    std::uint64_t m_size = 0;
};
