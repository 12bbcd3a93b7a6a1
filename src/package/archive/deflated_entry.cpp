// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/deflated_entry.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

#include "crc32.h"
#include "read_fully.h"

#include "archive/chunk_deflater.h"

namespace {

// Builds a failure that carries only the step and errno, with path and text left empty, so each
// exit below returns in one line.
Failure Stopped(const char* step, int errorNumber = 0) { return Failure{step, {}, {}, errorNumber}; }

}  // namespace

// Raw mode is chosen by the 1 after the level, so minizip writes the bytes passed to it as they
// are and takes the size and CRC at close. Whether zip64 fields are used is decided from the
// expected size before any byte is written.
Result<std::uint32_t> AddDeflatedEntry(zipFile zf, const std::string& name, int fd, std::uint64_t size,
                                       unsigned long dosTime, const std::function<void(std::uint64_t)>& onBytes,
                                       const std::atomic<bool>* cancel) {
    zip_fileinfo info{};
    info.dosDate = dosTime;
    if (zipOpenNewFileInZip4_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0,
                                EntryNeedsZip64(size, false) ? 1 : 0) != ZIP_OK)
        return Stopped(kEntryWriteStep);

    CChunkDeflater deflater;
    std::vector<unsigned char> in(CChunkDeflater::kChunkSize);
    std::vector<unsigned char> out;
    // Reserved once for the stored size of a full chunk plus 64 bytes, and cleared rather than
    // freed for each chunk.
    out.reserve(CChunkDeflater::StoredSize(in.size()) + 64);
    std::uint32_t crc = 0;
    std::uint64_t read = 0;
    // A short read marks the last chunk. With a chunk of C bytes, a source of 2.5 C is read as C,
    // C, then 0.5 C, which sets last. A source of exactly C needs a second, empty read to finish
    // the stream.
    for (bool last = false; !last;) {
        // Cancellation is checked once per chunk, before reading.
        if (cancel && cancel->load()) return Stopped(kEntryCancelledStep, ECANCELED);
        const auto got = ReadFully(fd, in.data(), in.size());
        if (!got) return Stopped(kEntryReadStep, got.error().errorNumber);
        const std::size_t n = *got;
        last = n < in.size();
        // The CRC runs over the uncompressed bytes, chained from 0.
        crc = Crc32(crc, in.data(), n);
        read += n;
        out.clear();
        if (!deflater.Compress(in.data(), n, last, out)) return Stopped(kEntryWriteStep);
        // A chunk may yield no output yet, and then nothing is written.
        if (!out.empty() && zipWriteInFileInZip(zf, out.data(), static_cast<unsigned>(out.size())) != ZIP_OK)
            return Stopped(kEntryWriteStep);
        if (onBytes && n) onBytes(n);
    }
    // The entry is not closed when the bytes read differ from the expected size.
    if (read != size) return Stopped(kEntryChangedStep);
    // The raw close records the counted size and CRC in the entry's headers.
    if (zipCloseFileInZipRaw64(zf, read, crc) != ZIP_OK) return Stopped(kEntryWriteStep);
    return crc;
}
