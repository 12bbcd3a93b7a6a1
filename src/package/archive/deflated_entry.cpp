// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/deflated_entry.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

#include "read_fully.h"

#include "archive/chunk_deflater.h"

EntryResult AddDeflatedEntry(zipFile zf, const std::string& name, int fd, std::uint64_t size,
                             unsigned long dosTime, const std::function<void(std::uint64_t)>& onBytes,
                             const std::atomic<bool>* cancel, std::uint32_t& crc) {
    zip_fileinfo info{};
    info.dosDate = dosTime;
    if (zipOpenNewFileInZip4_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0,
                                EntryNeedsZip64(size, false) ? 1 : 0) != ZIP_OK)
        return EntryResult::WriteError;

    CChunkDeflater deflater;
    std::vector<unsigned char> in(CChunkDeflater::kChunkSize);
    std::vector<unsigned char> out;
    out.reserve(CChunkDeflater::StoredSize(in.size()) + 64);
    uLong sum = 0;
    std::uint64_t read = 0;
    for (bool last = false; !last;) {
        if (cancel && cancel->load()) return EntryResult::Cancelled;
        const auto got = ReadFully(fd, in.data(), in.size());
        if (!got) return EntryResult::ReadError;
        const std::size_t n = *got;
        last = n < in.size();
        sum = ::crc32(sum, in.data(), static_cast<uInt>(n));
        read += n;
        out.clear();
        if (!deflater.Compress(in.data(), n, last, out)) return EntryResult::WriteError;
        if (!out.empty() && zipWriteInFileInZip(zf, out.data(), static_cast<unsigned>(out.size())) != ZIP_OK)
            return EntryResult::WriteError;
        if (onBytes && n) onBytes(n);
    }
    if (read != size) return EntryResult::Changed;
    crc = static_cast<std::uint32_t>(sum);
    return zipCloseFileInZipRaw64(zf, read, crc) == ZIP_OK ? EntryResult::Ok : EntryResult::WriteError;
}
