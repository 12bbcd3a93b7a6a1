// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "archive/chunk_deflater.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<unsigned char>(rng());
    return out;
}

// Raw pixels: a random row of sixteen levels repeated, as an uncompressed bitmap holds.
Bytes Pixels(std::size_t n, unsigned seed) {
    Bytes row = Random(4096, seed);
    for (auto& b : row) b &= 0xf0;
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = row[i % row.size()];
    return out;
}

// Incompressible halves around a compressible middle.
Bytes Mixed(std::size_t n, unsigned seed) {
    Bytes out = Random(n, seed);
    Bytes middle = Pixels(n / 2, seed + 1);
    std::copy(middle.begin(), middle.end(), out.begin() + static_cast<long>(n / 4));
    return out;
}

bool Inflate(const Bytes& packed, Bytes& out, std::size_t expected) {
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return false;
    out.assign(expected + 16, 0);
    s.next_in = const_cast<unsigned char*>(packed.data());
    s.avail_in = static_cast<uInt>(packed.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int err = inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    const bool whole = err == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return whole;
}

std::size_t ZlibLevel6Size(const Bytes& data) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, data.size()));
    s.next_in = const_cast<unsigned char*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    const std::size_t n = s.total_out;
    deflateEnd(&s);
    return n;
}

struct Case {
    const char* name;
    std::size_t size;
    Bytes (*make)(std::size_t, unsigned);
    // The stream may be this much larger than zlib's one-pass level 6 (per mille).
    int slackPerMille;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChunkDeflater : public ::testing::TestWithParam<Case> {};

// The chunks concatenate into one stream that inflates to the input, never larger than
// stored blocks and about as small as one zlib stream at level 6.
TEST_P(ChunkDeflater, ChunksFormOneStreamAsSmallAsZlibs) {
    const Case& c = GetParam();
    const Bytes input = c.make(c.size, 42);
    CChunkDeflater deflater;
    Bytes packed;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(CChunkDeflater::kChunkSize, input.size() - at);
        // A full last chunk is followed by an empty one, as a reader that learns of the
        // end from a zero-length read does.
        const bool last = n < CChunkDeflater::kChunkSize;
        ASSERT_TRUE(deflater.Compress(input.data() + at, n, last, packed));
        at += n;
        if (!last && at == input.size()) {
            ASSERT_TRUE(deflater.Compress(nullptr, 0, true, packed));
        }
    } while (at < input.size());

    Bytes output;
    ASSERT_TRUE(Inflate(packed, output, input.size()));
    EXPECT_EQ(output, input);
    const std::size_t chunks = input.size() / CChunkDeflater::kChunkSize + 1;
    EXPECT_LE(packed.size(), CChunkDeflater::StoredSize(input.size()) + 5 * chunks);
    EXPECT_LE(packed.size() * 1000, ZlibLevel6Size(input) * (1000 + c.slackPerMille) + 64 * 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ChunkDeflater,
    ::testing::Values(Case{"Empty", 0, Random, 0}, Case{"OneByte", 1, Random, 0},
                      Case{"SmallText", 1500, Pixels, 0}, Case{"RandomSmall", 20000, Random, 0},
                      Case{"RandomSeveralChunks", 3 * CChunkDeflater::kChunkSize + 777, Random, 1},
                      Case{"RandomExactChunks", 2 * CChunkDeflater::kChunkSize, Random, 1},
                      Case{"PixelsSeveralChunks", 3 * CChunkDeflater::kChunkSize + 5, Pixels, 20},
                      Case{"MixedSeveralChunks", 4 * CChunkDeflater::kChunkSize, Mixed, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkDeflaterStored, IncompressibleDataGoesOutAsStoredBlocks) {
    const Bytes input = Random(200000, 7);
    CChunkDeflater deflater;
    Bytes packed;
    ASSERT_TRUE(deflater.Compress(input.data(), input.size(), true, packed));
    EXPECT_EQ(packed.size(), CChunkDeflater::StoredSize(input.size()));
    EXPECT_EQ(packed[0], 0);  // a stored block, not the last
    // The last block's header marks the end of the stream.
    const std::size_t lastHeader = packed.size() - (input.size() % 65535) - 5;
    EXPECT_EQ(packed[lastHeader], 1);
}

std::size_t ZlibSize(const Bytes& data, int level) {
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, data.size()));
    s.next_in = const_cast<unsigned char*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    const std::size_t n = s.total_out;
    deflateEnd(&s);
    return n;
}

// Random bytes with a few planted repeats of 3 to 40 bytes, the most a bound that
// counts repeats can be fooled by.
Bytes RandomWithRepeats(std::size_t n, unsigned seed) {
    Bytes out = Random(n, seed);
    std::mt19937 rng(seed + 1);
    for (int i = 0; i < 30 && n > 100; ++i) {
        const std::size_t len = 3 + rng() % 38, from = rng() % (n - len), to = rng() % (n - len);
        std::copy_n(out.begin() + static_cast<long>(from), len, out.begin() + static_cast<long>(to));
    }
    return out;
}
// Bytes drawn from few values, unevenly: low entropy without any long repeats.
Bytes Skewed(std::size_t n, unsigned seed) {
    Bytes out(n);
    std::mt19937 rng(seed);
    std::geometric_distribution<int> pick(0.08);
    for (auto& b : out) b = static_cast<unsigned char>(std::min(pick(rng), 255));
    return out;
}
Bytes Runs(std::size_t n, unsigned seed) {
    Bytes out(n);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < n;) {
        const std::size_t len = 1 + rng() % 9;
        const auto b = static_cast<unsigned char>(rng());
        for (std::size_t k = 0; k < len && i < n; ++k) out[i++] = b;
    }
    return out;
}
// Random bytes, every one of them twice in a row: short repeats everywhere.
Bytes Doubled(std::size_t n, unsigned seed) {
    Bytes half = Random(n / 2 + 1, seed), out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = half[i / 2];
    return out;
}

struct BoundCase {
    const char* name;
    Bytes (*make)(std::size_t, unsigned);
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class DeflateBound : public ::testing::TestWithParam<BoundCase> {};

// The bound the deflater judges samples by never exceeds what zlib makes of them at
// the sampling level or the real one, whatever the bytes and their length: where it
// decides, deflating the sample would have said the same.
TEST_P(DeflateBound, NeverAboveWhatZlibMakes) {
    for (const std::size_t n : {3u, 64u, 2048u, 5000u, 8192u}) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            const Bytes input = GetParam().make(n, seed);
            const double bits = DeflateLowerBoundBits(input.data(), input.size());
            SCOPED_TRACE(std::to_string(n) + " bytes, seed " + std::to_string(seed));
            EXPECT_LE(bits, 8.0 * static_cast<double>(ZlibSize(input, 1)));
            EXPECT_LE(bits, 8.0 * static_cast<double>(ZlibSize(input, 6)));
            EXPECT_GE(bits, 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, DeflateBound,
                         ::testing::Values(BoundCase{"Random", Random}, BoundCase{"RandomWithRepeats", RandomWithRepeats},
                                           BoundCase{"Pixels", Pixels}, BoundCase{"Mixed", Mixed},
                                           BoundCase{"Skewed", Skewed}, BoundCase{"Runs", Runs},
                                           BoundCase{"Doubled", Doubled}),
                         [](const auto& info) { return std::string(info.param.name); });

// For random bytes the bound alone settles that a sample is not worth deflating (the
// deflater then skips compressing it), and never beyond 8 KiB, where one table no
// longer holds a sample.
TEST(DeflateBound, SettlesRandomSamples) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const Bytes sample = Random(8192, seed);
        EXPECT_GE(DeflateLowerBoundBits(sample.data(), sample.size()) / 8 * 100, 8192.0 * 97) << seed;
    }
    const Bytes large = Random(8193, 1);
    EXPECT_EQ(DeflateLowerBoundBits(large.data(), large.size()), 0.0);
}

// A manifest-like text: lines that differ in a few digits.
Bytes Lines(std::size_t n, unsigned seed) {
    std::string text;
    for (unsigned i = seed; text.size() < n; ++i)
        text += "<File Name=\"TavroPicture" + std::to_string(i) + ".jpg\" Size=\"" + std::to_string(i * 7919 % 100000) +
                "\" />\n";
    return Bytes(text.begin(), text.begin() + static_cast<long>(n));
}

struct SplitCase {
    const char* name;
    std::size_t size;
    Bytes (*make)(std::size_t, unsigned);
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ChunkDeflaterPieces : public ::testing::TestWithParam<SplitCase> {};

// Pieces give the bytes their concatenation gives, wherever they are cut: through a
// sample, into empty pieces, one byte from either end; as the last chunk of a stream
// and as one in its middle.
TEST_P(ChunkDeflaterPieces, CutsChangeNoByte) {
    const SplitCase& c = GetParam();
    const Bytes input = c.make(c.size, 9);
    const std::string_view all(reinterpret_cast<const char*>(input.data()), input.size());
    for (const bool last : {true, false}) {
        CChunkDeflater whole;
        Bytes expected;
        ASSERT_TRUE(whole.Compress(input.data(), input.size(), last, expected));
        const std::size_t n = input.size();
        const std::vector<std::vector<std::size_t>> cuts = {
            {}, {1}, {n / 2}, {n - 1}, {0, n / 3, n / 3, n / 2 + 7, n / 2 + 4100}, {n, n}};
        for (const auto& at : cuts) {
            std::vector<std::string_view> pieces;
            std::size_t from = 0;
            for (std::size_t cut : at) {
                cut = std::clamp(cut, from, n);
                pieces.push_back(all.substr(from, cut - from));
                from = cut;
            }
            pieces.push_back(all.substr(from));
            CChunkDeflater cutUp;
            Bytes packed;
            ASSERT_TRUE(cutUp.Compress(pieces, last, packed));
            EXPECT_TRUE(packed == expected) << pieces.size() << " pieces, last " << last;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ChunkDeflaterPieces,
                         ::testing::Values(SplitCase{"Lines", 3 << 20, Lines}, SplitCase{"ShortLines", 9000, Lines},
                                           SplitCase{"Random", 30000, Random}, SplitCase{"Mixed", 200000, Mixed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntryNeedsZip64, OnlyWhereTheDataCanReachFourGiB) {
    EXPECT_FALSE(EntryNeedsZip64(0, true));
    EXPECT_FALSE(EntryNeedsZip64((std::uint64_t{1} << 31) + 5, true));
    EXPECT_FALSE(EntryNeedsZip64(0xff000000u, false));
    EXPECT_TRUE(EntryNeedsZip64(0xffffff00u, true));
    EXPECT_TRUE(EntryNeedsZip64(std::uint64_t{5} << 30, false));
}

}  // namespace
