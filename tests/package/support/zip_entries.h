// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdlib>
#include <minizip/unzip.h>
#include <string>
#include <vector>

// Reads an archive's directory back with minizip's reader, plus the first raw bytes
// of every entry (for encrypted entries: the 12-byte encryption header as stored).
struct ZipEntryInfo {
    std::string name;
    unsigned long flag = 0, method = 0, crc = 0, dosDate = 0;
    std::uint64_t compressed = 0, uncompressed = 0;
    std::vector<unsigned char> head;
};

inline bool ReadZipEntries(const std::string& path, std::vector<ZipEntryInfo>& out) {
    out.clear();
    unzFile zf = unzOpen64(path.c_str());
    if (!zf) return false;
    bool ok = true;
    for (int err = unzGoToFirstFile(zf); err == UNZ_OK; err = unzGoToNextFile(zf)) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        ZipEntryInfo e;
        e.name = name;
        e.flag = info.flag;
        e.method = info.compression_method;
        e.crc = info.crc;
        e.dosDate = info.dosDate;
        e.compressed = info.compressed_size;
        e.uncompressed = info.uncompressed_size;
        int method = 0, level = 0;
        if (unzOpenCurrentFile2(zf, &method, &level, 1) == UNZ_OK) {
            unsigned char head[12];
            int n = unzReadCurrentFile(zf, head, sizeof head);
            if (n > 0) e.head.assign(head, head + n);
            unzCloseCurrentFile(zf);
        }
        out.push_back(std::move(e));
    }
    unzClose(zf);
    return ok;
}

// The entry of an archive, whole (stored or deflated, not encrypted); "" when it cannot
// be read.
inline std::string ZipEntryBytes(const std::string& zip, const std::string& name) {
    std::string bytes;
    unzFile uf = unzOpen64(zip.c_str());
    if (!uf) return bytes;
    if (unzLocateFile(uf, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(uf) == UNZ_OK) {
        char buffer[8192];
        int n;
        while ((n = unzReadCurrentFile(uf, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        unzCloseCurrentFile(uf);
    }
    unzClose(uf);
    return bytes;
}

// Runs a shell command quietly; true when it exits with status 0.
inline bool RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
