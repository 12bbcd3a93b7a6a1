// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <minizip/zip.h>
#include <string>

#include "result.h"

// Adds what can be read from fd (size bytes expected) as one unencrypted entry of zf,
// deflated chunk by chunk; chunks that cannot shrink (an encrypted package) go out as
// stored blocks. Returns the entry's CRC, or fails with one of the steps below (no path
// or text: the caller knows the files).
Result<std::uint32_t> AddDeflatedEntry(zipFile zf, const std::string& name, int fd, std::uint64_t size,
                                       unsigned long dosTime, const std::function<void(std::uint64_t)>& onBytes,
                                       const std::atomic<bool>* cancel);

// Where adding an entry stopped short: the failure's step.
inline constexpr const char* kEntryReadStep = "read";            // the source could not be read (errno)
inline constexpr const char* kEntryChangedStep = "changed";      // it did not hold what was expected
inline constexpr const char* kEntryWriteStep = "write";          // the archive could not be written
inline constexpr const char* kEntryCancelledStep = "cancelled";  // the cancel flag was raised
