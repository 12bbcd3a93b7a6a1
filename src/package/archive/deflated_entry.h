// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <minizip/zip.h>
#include <string>

// Adds what can be read from fd (size bytes expected) as one unencrypted entry of zf,
// deflated chunk by chunk; chunks that cannot shrink (an encrypted package) go out as
// stored blocks. Returns the entry's CRC through crc.
enum class EntryResult { Ok, ReadError, WriteError, Changed, Cancelled };
EntryResult AddDeflatedEntry(zipFile zf, const std::string& name, int fd, std::uint64_t size,
                             unsigned long dosTime, const std::function<void(std::uint64_t)>& onBytes,
                             const std::atomic<bool>* cancel, std::uint32_t& crc);
