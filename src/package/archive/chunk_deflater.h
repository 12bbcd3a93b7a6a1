// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>
#include <zlib.h>

// Raw deflate of a stream cut into chunks, each chunk compressed on its own (with the
// previous 32 KiB as its dictionary, so the ratio stays that of one stream) and ended
// on a byte boundary: the chunks' outputs simply concatenate into one valid stream.
// A chunk that deflate cannot shrink goes out as stored blocks, which costs almost
// nothing; encoded video and pictures never pay for a full deflate attempt.
class CChunkDeflater {
public:
    static constexpr std::size_t kChunkSize = 1 << 20;

    // level: zlib level 1..9 (-1: 6).
    explicit CChunkDeflater(int level = -1);
    ~CChunkDeflater();
    CChunkDeflater(const CChunkDeflater&) = delete;
    CChunkDeflater& operator=(const CChunkDeflater&) = delete;

    // Starts a new stream (a new entry).
    void Reset();
    // Compresses data[0..n) (n <= kChunkSize) and appends it to out; last ends the stream.
    // False only when zlib fails (out of memory).
    bool Compress(const unsigned char* data, std::size_t n, bool last, std::vector<unsigned char>& out);
    // The same for the pieces as one run of bytes, of any length: the bytes their
    // concatenation would give, without it being made (a long manifest is a few pieces
    // shared between packages). The output grows as it comes instead of being sized for
    // the worst case at once.
    bool Compress(const std::vector<std::string_view>& pieces, bool last, std::vector<unsigned char>& out);

    // Bytes of a stream made of stored blocks only for size input bytes: the largest an
    // entry of that size can become here (plus nothing else).
    static std::uint64_t StoredSize(std::uint64_t size);
    // Appends data as stored blocks; final marks the stream's last block.
    static void AppendStored(const unsigned char* data, std::size_t n, bool final,
                             std::vector<unsigned char>& out);

    // DeflateLowerBoundBits, with the table kept from call to call.
    double LowerBoundBits(const unsigned char* data, std::size_t n);

private:
    using Pieces = std::vector<std::string_view>;
    bool LooksCompressible(const Pieces& pieces, std::size_t n);
    // size bytes of the pieces' run from at: where they lie when one piece holds them,
    // else copied into m_sample.
    const unsigned char* Run(const Pieces& pieces, std::size_t at, std::size_t size);
    // Counts the positions whose three bytes occurred before in data[0..n), or more; stops
    // above limit.
    std::size_t RepeatedTriples(const unsigned char* data, std::size_t n, std::size_t limit);

    bool Deflate(const Pieces& pieces, std::size_t n, bool last, std::vector<unsigned char>& out);
    void AppendStored(const Pieces& pieces, std::size_t n, bool last, std::vector<unsigned char>& out);

    int m_level;
    z_stream m_stream{};
    z_stream m_probe{};
    bool m_streamReady = false;
    bool m_probeReady = false;
    std::vector<unsigned char> m_dictionary;
    std::vector<unsigned char> m_probeOut;
    std::vector<unsigned char> m_sample;
    std::vector<std::uint64_t> m_triples;  // bits: the 3-byte sequences of a sample seen so far
};

// At least how many bits deflate needs for data[0..n) (at most 8 KiB; 0 for more) as a
// stream of its own: one block, no window before it, so every match repeats three or
// more of its own bytes.
// Each match starts where three bytes repeat and covers at most two more, so all but
// three bytes per repeated triple stay literals; their prefix code takes at least the
// entropy of their counts, which is that of all bytes' counts less log2(n) + log2(e) per
// byte taken out. Random bytes come within a percent of n * 8; text and pictures far below.
double DeflateLowerBoundBits(const unsigned char* data, std::size_t n);

// Whether an entry of this many source bytes needs 64-bit size fields: only where its
// data can reach 4 GiB (asked for needlessly, minizip writes headers that disagree).
bool EntryNeedsZip64(std::uint64_t size, bool encrypted);
