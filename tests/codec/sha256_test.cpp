// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sha256.h"

namespace {

struct Sha256Case {
    std::string input;
    std::string digest;
    // Only the size is printed, so the million-byte case is not written out in full.
    friend void PrintTo(const Sha256Case& c, std::ostream* os) { *os << c.input.size() << " bytes"; }
};

class Sha256Vectors : public ::testing::TestWithParam<Sha256Case> {};

// The FIPS 180-4 examples, and lengths around the padding's edge (55, 56, 64 bytes).
TEST_P(Sha256Vectors, WholeAndPieceByPieceMatch) {
    const auto& c = GetParam();
    EXPECT_EQ(Sha256Hex(c.input.data(), c.input.size()), c.digest);
    // Fed in odd pieces, across block edges.
    CSha256 sha;
    // The input is fed in 7-byte pieces, and 7 does not divide 64, so piece edges fall at changing
    // places in the blocks. The million-byte input goes in as 142857 pieces of 7 (999999 bytes)
    // and then 1 byte. The 64-byte one goes in as nine pieces, the last holding 1 byte.
    for (std::size_t at = 0; at < c.input.size(); at += 7) sha.Update(c.input.data() + at, std::min<std::size_t>(7, c.input.size() - at));
    // The streamed digest must match the one-call Sha256Hex result and the expected hex string.
    EXPECT_EQ(sha.FinalHex(), c.digest);
}

INSTANTIATE_TEST_SUITE_P(
    Suite, Sha256Vectors,
    ::testing::Values(
        Sha256Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Sha256Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Sha256Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Sha256Case{"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
                   "nopqrstu",
                   "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        Sha256Case{std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        Sha256Case{std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        Sha256Case{std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        Sha256Case{std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}));

}  // namespace
