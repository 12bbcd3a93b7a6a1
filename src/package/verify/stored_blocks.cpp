// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/stored_blocks.h"

#include <algorithm>

bool ReadStoredBlockHead(const unsigned char* next, std::size_t avail, unsigned bits, StoredBlockHead& head) {
    // The three header bits come first, then the rest of their byte is unused and the
    // lengths start at the next whole byte.
    unsigned type = 0;
    std::size_t at = 0;
    if (bits >= 3) {
        // Deflate packs bits from the low end, so the unused bits are the top `bits` of next[-1].
        // Shifting them down puts the header's three bits lowest; with bits = 5, next[-1] >> 3
        // keeps those five and & 7 takes the first three, so the lengths start at next[0].
        type = (next[-1] >> (8 - bits)) & 7u;
    } else {
        if (avail < 1) return false;
        // The header runs on into next[0]. With bits = 1, next[-1]'s top bit gives bit 0 and
        // next[0]'s two low bits give bits 1 and 2; the rest of next[0] is padding, so the lengths
        // start at next[1].
        type = static_cast<unsigned>(next[0]) << bits;
        if (bits > 0) type |= next[-1] >> (8 - bits);
        type &= 7u;
        at = 1;
    }
    // Bit 0 is the final flag and bits 1 and 2 the block type; only type 0, stored, passes.
    if ((type >> 1) != 0 || avail < at + 4) return false;
    const unsigned length = next[at] | (static_cast<unsigned>(next[at + 1]) << 8);
    const unsigned check = next[at + 2] | (static_cast<unsigned>(next[at + 3]) << 8);
    // NLEN must be the ones' complement of LEN: a length of 0x0010 needs a check of 0xffef.
    if (length != (~check & 0xffffu)) return false;
    head.final = (type & 1u) != 0;
    head.length = static_cast<std::uint16_t>(length);
    head.size = at + 4;
    return true;
}

void CPassedRanges::Add(std::uint64_t at, std::uint64_t length) {
    if (length == 0) return;
    m_bytes += length;
    if (m_count > 0) {
        // The slot just after the newest in the ring; a range that starts where it ends only
        // lengthens it, so contiguous data takes a single slot.
        Range& newest = m_ranges[(m_first + m_count - 1) % kSlots];
        if (newest.at + newest.length == at) {
            newest.length += length;
            return;
        }
    }
    // With every slot in use the oldest range is dropped to make room, and ReadLast then fails
    // once it would need the dropped bytes.
    if (m_count == kSlots) {
        m_first = (m_first + 1) % kSlots;
        --m_count;
    }
    m_ranges[(m_first + m_count) % kSlots] = {at, length};
    ++m_count;
}

bool CPassedRanges::ReadLast(std::size_t length, unsigned char* out,
                             const std::function<void(std::uint64_t, unsigned char*, std::size_t)>& read) const {
    std::size_t left = length;
    // Ranges are walked newest first, each filling the end of what is still missing. For length
    // 100 with a newest range of 60 bytes, those go to out + 40 and the previous range's last 40
    // bytes go to out + 0.
    for (std::size_t i = m_count; i > 0 && left > 0; --i) {
        const Range& r = m_ranges[(m_first + i - 1) % kSlots];
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, r.length));
        left -= take;
        read(r.at + r.length - take, out + left, take);
    }
    return left == 0;
}

bool ResumeInStoredBlock(z_stream& stream, const unsigned char* dictionary, std::size_t dictionaryLength,
                         std::uint16_t left, bool final) {
    if (inflateReset(&stream) != Z_OK) return false;
    if (dictionaryLength > 0 &&
        inflateSetDictionary(&stream, dictionary, static_cast<uInt>(dictionaryLength)) != Z_OK)
        return false;
    // The block's three header bits first: zlib takes them and waits for the lengths,
    // which do not fit beside them in its bit buffer.
    if (inflatePrime(&stream, 3, final ? 1 : 0) != Z_OK) return false;
    unsigned char none = 0;
    stream.next_in = &none;
    stream.avail_in = 0;
    stream.next_out = &none;
    stream.avail_out = 0;
    // With no input and no room for output zlib can only act on the primed bits; Z_BUF_ERROR just
    // says no progress was possible, so it counts as success here like Z_OK.
    const int err = inflate(&stream, Z_NO_FLUSH);
    if (err != Z_OK && err != Z_BUF_ERROR) return false;
    // LEN, then its complement NLEN, are primed as 16 bits each, the way they would have come from
    // the input.
    return inflatePrime(&stream, 16, left) == Z_OK && inflatePrime(&stream, 16, ~left & 0xffffu) == Z_OK;
}
