// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "result.h"

// What one read of a media source gives: its digest for the policy documents and the
// manifest, its CRC for the encryption header, its size for the entry.
struct SourceDigest {
    std::string md5;  // upper case
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

// Where a digest of the sources stopped short (a failure's step; the job tells the
// operator's texts).
inline constexpr const char* kDigestOpenStep = "open";
inline constexpr const char* kDigestReadStep = "read";
inline constexpr const char* kDigestCancelledStep = "cancelled";

// Opens a media source for reading: regular files only (a pipe or a device would block
// or never end). Returns the descriptor or -1 with errno set.
int OpenSource(const std::string& path, struct stat* st = nullptr);

// Digests every source on both cores, in list order. onBytes is told of every block
// read (from any thread); cancel stops the work between blocks. Fails with the source
// and errno of the first source in list order that could not be opened or read (a
// cancel wins over them).
Result<std::vector<SourceDigest>> DigestSources(const std::vector<std::string>& sources,
                                                const std::function<void(std::uint64_t)>& onBytes,
                                                const std::atomic<bool>* cancel);
