// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pieces for passing over the stored (uncompressed) blocks of a raw deflate stream
// without inflating them: reading a stored block's header, remembering where the
// latest data passed over lies, and setting zlib going again inside a stored block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <zlib.h>

// Bytes of output a deflate stream may look back on.
constexpr std::size_t kDeflateWindow = 32 * 1024;

struct StoredBlockHead {
    bool final = false;
    std::uint16_t length = 0;
    std::size_t size = 0;  // bytes from `next` up to the block's data
};

// The stored block whose header starts at a block boundary: `bits` unused bits left in
// next[-1] (0..7), then `avail` bytes at next. False when the block is not stored, its
// lengths do not match, or its header is not all in these bytes.
bool ReadStoredBlockHead(const unsigned char* next, std::size_t avail, unsigned bits, StoredBlockHead& head);

// Where the latest data passed over lies in the stream's input, newest last: enough
// for a window as long as every range but the newest holds at least kMinRange bytes.
class CPassedRanges {
public:
    static constexpr std::size_t kMinRange = 1024;

    void Clear() { m_count = 0; m_bytes = 0; }
    // Adds data at input offset `at`, joined to the newest range when it follows it.
    void Add(std::uint64_t at, std::uint64_t length);
    // Bytes passed over since Clear.
    std::uint64_t Bytes() const { return m_bytes; }
    // Calls read(offset, out, length) for the last `length` bytes passed over, in
    // order; false when they are no longer all known.
    bool ReadLast(std::size_t length, unsigned char* out,
                  const std::function<void(std::uint64_t, unsigned char*, std::size_t)>& read) const;

private:
    struct Range {
        std::uint64_t at = 0, length = 0;
    };
    static constexpr std::size_t kSlots = kDeflateWindow / kMinRange + 2;
    std::array<Range, kSlots> m_ranges{};
    std::size_t m_first = 0, m_count = 0;
    std::uint64_t m_bytes = 0;
};

// Sets a reset raw inflate stream going inside a stored block with `left` bytes of
// data to come (final: the stream's last block), after `dictionary` as the output so far.
bool ResumeInStoredBlock(z_stream& stream, const unsigned char* dictionary, std::size_t dictionaryLength,
                         std::uint16_t left, bool final);
