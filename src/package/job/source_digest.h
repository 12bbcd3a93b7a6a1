// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What one read of a media source gives: its digest for the policy documents and the
// manifest, its CRC for the encryption header, its size for the entry.
struct SourceDigest {
    std::string md5;  // upper case
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

// How a source failed to digest.
enum class DigestError { None, Open, Read, Cancelled };

struct DigestOutcome {
    DigestError error = DigestError::None;
    std::size_t failedIndex = 0;  // the first failing source in list order
    int errorNumber = 0;
};

// Opens a media source for reading: regular files only (a pipe or a device would block
// or never end). Returns the descriptor or -1 with errno set.
int OpenSource(const std::string& path, struct stat* st = nullptr);

// Digests every source on both cores. onBytes is told of every block read (from any
// thread); cancel stops the work between blocks.
DigestOutcome DigestSources(const std::vector<std::string>& sources, std::vector<SourceDigest>& digests,
                            const std::function<void(std::uint64_t)>& onBytes, const std::atomic<bool>* cancel);
