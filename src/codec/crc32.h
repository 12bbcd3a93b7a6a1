// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// The zip CRC-32, the same value as zlib's crc32(crc, data, length) for any start value
// and length: start with 0, or with the result of the previous piece to go on.
// On processors with carry-less multiplication the bulk of long inputs is folded 64
// bytes at a time with it (several times zlib's speed); otherwise, and for short
// inputs, zlib does the work.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t length);

// The two ways Crc32 works, for the tests and the benchmark.
namespace crc32_paths {
// zlib's own.
std::uint32_t Portable(std::uint32_t crc, const unsigned char* data, std::size_t length);
// Whether this processor has what Folded needs.
bool FoldedAvailable();
// Carry-less-multiply folding; call only when FoldedAvailable().
std::uint32_t Folded(std::uint32_t crc, const unsigned char* data, std::size_t length);
}  // namespace crc32_paths
