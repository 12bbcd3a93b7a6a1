// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "crc32.h"

namespace {

using CrcFunction = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::size_t);

struct CrcPath {
    const char* name;
    CrcFunction crc;
    bool (*available)();
};

void PrintTo(const CrcPath& path, std::ostream* out) { *out << path.name; }

bool CrcPathAlways() { return true; }

// Every way a CRC is computed here, each checked against zlib on this machine.
const CrcPath kCrcPaths[] = {
    {"Dispatched", Crc32, CrcPathAlways},
    {"Folded", crc32_paths::Folded, crc32_paths::FoldedAvailable},
    {"Portable", crc32_paths::Portable, CrcPathAlways},
};

std::vector<unsigned char> CrcRandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

std::uint32_t ZlibCrc(std::uint32_t crc, const unsigned char* data, std::size_t length) {
    return static_cast<std::uint32_t>(::crc32(crc, data, static_cast<uInt>(length)));
}

class Crc32Paths : public ::testing::TestWithParam<CrcPath> {
protected:
    void SetUp() override {
        if (!GetParam().available()) GTEST_SKIP() << GetParam().name << " needs carry-less multiplication";
    }
};

// Every length up to a few folding blocks and some long ones, at every alignment, from
// several start values. Each input sits at the very end of its own allocation, so a
// read past it shows under AddressSanitizer.
TEST_P(Crc32Paths, MatchesZlibAtEveryLengthAndAlignment) {
    const CrcFunction crc = GetParam().crc;
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (std::size_t n : {1023u, 4096u, 65536u + 7u, (1u << 20) + 13u}) lengths.push_back(n);
    const auto source = CrcRandomBytes((1u << 20) + 64, 20261213);
    for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x1D2C3B4Au}) {
        for (std::size_t align = 0; align < 16; ++align) {
            for (const std::size_t length : lengths) {
                std::vector<unsigned char> buffer(align + length);
                std::copy(source.begin() + align, source.begin() + align + length, buffer.begin() + align);
                const unsigned char* data = buffer.data() + align;
                ASSERT_EQ(crc(start, data, length), ZlibCrc(start, data, length))
                    << "length " << length << ", alignment " << align << ", start " << std::hex << start;
            }
        }
    }
}

// Pieces chained through their results give the CRC of the whole, wherever the cuts fall.
TEST_P(Crc32Paths, ChainedPiecesGiveTheWholesCrc) {
    const CrcFunction crc = GetParam().crc;
    const auto bytes = CrcRandomBytes(300000, 7);
    const std::uint32_t whole = ZlibCrc(0, bytes.data(), bytes.size());
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            // Mostly short pieces, now and then a long one.
            const std::size_t want = random() % 8 == 0 ? random() % 70000 : random() % 200;
            const std::size_t piece = std::min(want, bytes.size() - at);
            sum = crc(sum, bytes.data() + at, piece);
            at += piece;
        }
        ASSERT_EQ(sum, whole) << "round " << round;
    }
}

// Inputs with little variety, where a wrong folding constant could cancel out: all zeros
// and all ones, and the check value of the zip CRC.
TEST_P(Crc32Paths, PlainInputsMatchZlib) {
    const CrcFunction crc = GetParam().crc;
    for (const unsigned char fill : {0x00, 0xFF}) {
        const std::vector<unsigned char> bytes(100000, fill);
        for (const std::uint32_t start : {0u, 0xFFFFFFFFu})
            EXPECT_EQ(crc(start, bytes.data(), bytes.size()), ZlibCrc(start, bytes.data(), bytes.size()))
                << "fill " << int{fill} << ", start " << start;
    }
    const std::string check = "123456789";
    EXPECT_EQ(crc(0, reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926u);
    std::string longer;
    for (int i = 0; i < 100; ++i) longer += check;
    const auto* data = reinterpret_cast<const unsigned char*>(longer.data());
    EXPECT_EQ(crc(0, data, longer.size()), ZlibCrc(0, data, longer.size()));
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc32Paths, ::testing::ValuesIn(kCrcPaths),
                         [](const ::testing::TestParamInfo<CrcPath>& info) { return std::string(info.param.name); });

}  // namespace
