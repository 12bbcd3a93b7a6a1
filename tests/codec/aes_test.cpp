// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "aes.h"
#include "counting_bytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads two hex digits per output byte through std::stoi in base 16. The loop needs i + 1 < size,
// so an odd trailing digit is dropped: "abc" gives the single byte 0xab.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes Seal(const Bytes& in) {
    // The buffer is the input rounded up to whole 16-byte blocks plus one more block of 0xEE. For
    // 17 input bytes that is 32 + 16 = 48. The extra block must still be all 0xEE after sealing,
    // and it is then cut off, so the returned size is the sealed length.
    Bytes out((in.size() + 15) / 16 * 16 + 16, 0xEE);  // one spare block shows overruns
    // An empty vector's data() may be null, and AesSeal returns -1 for a null input (see
    // RefuseBadBuffers). The address of a local byte is passed instead, with length 0.
    const unsigned char none = 0;
    EXPECT_EQ(AesSeal(in.empty() ? &none : in.data(), static_cast<int>(in.size()), out.data()), 0);
    EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](unsigned char c) { return c == 0xEE; }));
    out.resize(out.size() - 16);
    return out;
}

// Enciphers one block with the shared g_aesContext, so the result depends on whichever key the
// last AesSetKeyText or AesSetKeyBytes call installed. The seal tests use it to rebuild each
// expected sealed block.
Bytes EncryptBlock(const Bytes& block) {
    Bytes out(16);
    AesEncryptBlock(&g_aesContext, block.data(), out.data());
    return out;
}

// Given to AesSetKeyText as text, so its characters themselves become the key bytes, as the erk
// checks in UsesTheTextsBytesCompletedWithZeros show.
const char kPackagingKey[] = "7c3a9d2e5b8f1046";

// One key size with its expected one-block ciphertext in hex. PrintTo makes gtest label a failing
// case by its bit count.
struct BlockVector {
    int bits;
    const char* cipher;
    friend void PrintTo(const BlockVector& v, std::ostream* os) { *os << v.bits << " bits"; }
};

class AesAppendixVectors : public ::testing::TestWithParam<BlockVector> {};

TEST_P(AesAppendixVectors, EnciphersAndDeciphersBack) {
    // The key is bits / 8 bytes long: 16, 24 or 32.
    const Bytes key = CountingBytes(GetParam().bits / 8);
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    AES_CONTEXT ctx;
    ASSERT_EQ(AesSetKey(&ctx, key.data(), GetParam().bits), 0);
    // nr is the round count: 6 + bits / 32 gives 10, 12 and 14 for 128, 192 and 256 bits.
    EXPECT_EQ(ctx.nr, 6 + GetParam().bits / 32);
    Bytes cipher(16), back(16);
    AesEncryptBlock(&ctx, plain.data(), cipher.data());
    EXPECT_EQ(cipher, FromHex(GetParam().cipher));
    AesDecryptBlock(&ctx, cipher.data(), back.data());
    EXPECT_EQ(back, plain);
}

INSTANTIATE_TEST_SUITE_P(KeySizes, AesAppendixVectors,
                         ::testing::Values(BlockVector{128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                           BlockVector{192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                           BlockVector{256, "8ea2b7ca516745bfeafc49904b496089"}));

// The tables are built on first use; threads that race to it must all see whole tables.
TEST(AesSetKey, FirstUseFromManyThreads) {
    const Bytes key = CountingBytes(16);
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    // Each thread writes only its own zero-filled 16-byte slot. The only state the threads share
    // is what AesSetKey builds on first use, and a thread whose AesSetKey failed leaves zeros that
    // fail the check below.
    std::vector<Bytes> results(4, Bytes(16));
    std::vector<std::thread> threads;
    for (auto& out : results)
        threads.emplace_back([&key, &plain, &out] {
            AES_CONTEXT ctx;
            if (AesSetKey(&ctx, key.data(), 128) == 0) AesEncryptBlock(&ctx, plain.data(), out.data());
        });
    for (auto& t : threads) t.join();
    for (const auto& out : results) EXPECT_EQ(out, FromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

// Each listed size, zero and negative included, must return 1. The memcmp against the copy taken
// after the accepted 128-bit key shows the context was not touched.
TEST(AesSetKey, RefusesOtherSizesAndLeavesContextAlone) {
    const Bytes key = CountingBytes(32);
    AES_CONTEXT ctx;
    ASSERT_EQ(AesSetKey(&ctx, key.data(), 128), 0);
    AES_CONTEXT before = ctx;
    for (int bits : {64, 0, 129, 512, -128}) {
        EXPECT_EQ(AesSetKey(&ctx, key.data(), bits), 1) << bits;
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << bits;
    }
}

// The text's bytes are loaded as they are, the first character landing in the high byte of erk[0].
// A 3-character text must build exactly the context that those 3 bytes padded with zeros to 16
// build.
TEST(AesSetKeyText, UsesTheTextsBytesCompletedWithZeros) {
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    EXPECT_EQ(g_aesContext.erk[0], 0x37633361u);  // "7c3a", not hexadecimal digits
    EXPECT_EQ(g_aesContext.erk[3], 0x31303436u);

    ASSERT_EQ(AesSetKeyText("abc", 128), 0);
    AES_CONTEXT fromText = g_aesContext;
    Bytes padded = {'a', 'b', 'c'};
    padded.resize(16);
    ASSERT_EQ(AesSetKeyBytes(padded.data(), 128), 0);
    EXPECT_EQ(std::memcmp(&fromText, &g_aesContext, sizeof fromText), 0);
}

// A text one longer than kAesKeyTextMax, an unsupported size and a null text each return 1 while
// g_aesContext keeps the earlier key. A text of exactly kAesKeyTextMax characters is still
// accepted at 256 bits.
TEST(AesSetKeyText, RefusalKeepsThePreviousKey) {
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    AES_CONTEXT before = g_aesContext;
    const std::string tooLong(kAesKeyTextMax + 1, 'k');
    EXPECT_EQ(AesSetKeyText(tooLong.c_str(), 128), 1);
    EXPECT_EQ(AesSetKeyText("other key", 64), 1);
    EXPECT_EQ(AesSetKeyText(nullptr, 128), 1);
    EXPECT_EQ(std::memcmp(&before, &g_aesContext, sizeof before), 0);
    const std::string longest(kAesKeyTextMax, 'k');
    EXPECT_EQ(AesSetKeyText(longest.c_str(), 256), 0);
}

TEST(AesCbc, MatchesKnownVectorAndDecryptsBack) {
    const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv0 = CountingBytes(16);
    // 34 bytes: two whole blocks and 2 trailing bytes, so the call has a partial block to handle.
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51ffff");
    AES_CONTEXT ctx;
    ASSERT_EQ(AesSetKey(&ctx, key.data(), 128), 0);

    // cipher starts zeroed, so that a partial block the call never wrote still reads 0.
    Bytes cipher(plain.size(), 0), iv = iv0;
    EXPECT_EQ(AesCbcEncrypt(&ctx, plain.data(), static_cast<int>(plain.size()), cipher.data(), iv.data()), 1);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 32),
              FromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"));
    EXPECT_EQ(cipher[32], 0);  // the partial block is left alone
    // After the call, iv holds the last whole ciphertext block, so a later call can continue the
    // chain.
    EXPECT_EQ(iv, Bytes(cipher.begin() + 16, cipher.begin() + 32));

    // In place, through the key-taking form.
    Bytes data(cipher.begin(), cipher.begin() + 32);
    // iv is reset because encryption advanced it. Decrypting in place over the same 32 bytes must
    // give the plaintext back and leave iv at the last ciphertext block.
    iv = iv0;
    EXPECT_EQ(AesCbcDecryptWithKey(data.data(), 32, data.data(), key.data(), iv.data()), 1);
    EXPECT_EQ(data, Bytes(plain.begin(), plain.begin() + 32));
    EXPECT_EQ(iv, Bytes(cipher.begin() + 16, cipher.begin() + 32));
}

TEST(AesSeal, FillsTheLastBlockWithAsterisks) {
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    struct Case {
        int length;
        std::size_t sealed;
    };
    // Each case is an input length and its sealed length. Lengths round up to whole blocks and 0
    // stays 0: 3 gives 16, 17 gives 32, 40 gives 48.
    for (Case c : {Case{0, 0}, Case{3, 16}, Case{16, 16}, Case{17, 32}, Case{40, 48}}) {
        SCOPED_TRACE(c.length);
        const Bytes in = CountingBytes(c.length);
        const Bytes out = Seal(in);
        ASSERT_EQ(out.size(), c.sealed);
        for (std::size_t k = 0; k < c.sealed; k += 16) {
            Bytes block(16, '*');
            // The expected block is the input slice with '*' in the rest, enciphered on its own
            // with the shared key and with no IV. For length 40, the block at 32 takes 8 input
            // bytes and 8 '*'.
            std::copy(in.begin() + k, in.begin() + std::min<std::size_t>(k + 16, in.size()), block.begin());
            EXPECT_EQ(Bytes(out.begin() + k, out.begin() + k + 16), EncryptBlock(block)) << "block at " << k;
        }
        EXPECT_EQ(Seal(in), out);  // no randomness
    }
}

// Two identical 16-byte input blocks must seal to identical output blocks, because each block is
// enciphered on its own.
TEST(AesSeal, EqualBlocksSealAlike) {
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    const Bytes out = Seal(Bytes(32, 'p'));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 16, out.begin() + 16));
}

struct UnsealCase {
    std::string name;
    Bytes text;
    std::size_t expected;  // bytes given back
    friend void PrintTo(const UnsealCase& c, std::ostream* os) { *os << c.name; }
};

class AesUnsealCases : public ::testing::TestWithParam<UnsealCase> {};

// out has one 0xEE block more than the sealed length. Every byte from n onward must stay 0xEE, so
// AesUnseal writes exactly n bytes.
TEST_P(AesUnsealCases, GivesBackTheTextUpToTheFill) {
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    const Bytes& text = GetParam().text;
    const Bytes sealed = Seal(text);
    Bytes out(sealed.size() + 16, 0xEE);
    ASSERT_EQ(AesUnseal(sealed.data(), static_cast<int>(sealed.size()), out.data()), 0);
    const std::size_t n = GetParam().expected;
    // want is the text cut to n bytes, then topped up with '*'. For "ab*cd", n is 2 and want is
    // "ab". For {'a', 0, 'b'}, n is 16 and want is those three bytes followed by thirteen '*'.
    Bytes want(text.begin(), text.begin() + std::min(n, text.size()));
    want.resize(n, '*');  // a zero byte keeps the fill
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), want);
    EXPECT_TRUE(std::all_of(out.begin() + n, out.end(), [](unsigned char c) { return c == 0xEE; }));
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Repeats the letters 'A' to 'Z', so the text holds neither a zero byte nor '*', and unsealing is
// expected to return its full length.
Bytes Long(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>('A' + i % 26);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AesUnsealCases,
    ::testing::Values(UnsealCase{"five", Text("pass1"), 5}, UnsealCase{"sixteen", Text("0123456789abcdef"), 16},
                      UnsealCase{"asterisk", Text("ab*cd"), 2},
                      UnsealCase{"zeroBeforeFill", Bytes{'a', 0, 'b'}, 16},
                      UnsealCase{"exactly128", Long(128), 128}, UnsealCase{"long1000", Long(1000), 1000}),
    [](const auto& info) { return info.param.name; });

TEST(AesUnseal, PartialLastBlockDoesNotOverrun) {
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    const Bytes in = Long(150);  // 9 whole blocks and 6 stray bytes, no zero, no '*' likely
    // out holds exactly 150 bytes. A whole 16-byte block written for the 6 trailing bytes would
    // land outside it, yet the call must still return 0.
    Bytes out(150);
    EXPECT_EQ(AesUnseal(in.data(), 150, out.data()), 0);
}

TEST(AesSealUnseal, RefuseBadBuffers) {
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    Bytes buf(64, 1), out(64, 0xEE);
    using Op = int (*)(const unsigned char*, int, unsigned char*);
    // Seal and unseal share one signature, so a single loop checks both. Null input, null output,
    // output equal to input, overlapping ranges and a negative length each return -1, and the
    // checks after the loop show that neither buffer was written.
    for (Op op : {static_cast<Op>(&AesSeal), static_cast<Op>(&AesUnseal)}) {
        EXPECT_EQ(op(nullptr, 16, out.data()), -1);
        EXPECT_EQ(op(buf.data(), 16, nullptr), -1);
        EXPECT_EQ(op(buf.data(), 16, buf.data()), -1);
        EXPECT_EQ(op(buf.data(), 32, buf.data() + 16), -1);  // overlapping
        EXPECT_EQ(op(buf.data(), -1, out.data()), -1);
    }
    EXPECT_EQ(out, Bytes(64, 0xEE));
    EXPECT_EQ(buf, Bytes(64, 1));
}

// A context of the caller's seals as the shared one does and leaves the shared key alone.
TEST(AesSealUnseal, OwnContextMatchesTheSharedOneAndLeavesItAlone) {
    const Bytes password = {'q', 'o', 'v', 'm', 't'};
    Bytes shared(16), own(16), opened(16, 0);
    ASSERT_EQ(AesSetKeyText(kPackagingKey, 128), 0);
    ASSERT_EQ(AesSeal(password.data(), 5, shared.data()), 0);

    // The shared key is changed first, so that any use of g_aesContext by the context-taking calls
    // would make own differ from shared, or would change the shared context that the memcmp
    // checks.
    ASSERT_EQ(AesSetKeyText("some other key", 128), 0);
    const AES_CONTEXT before = g_aesContext;
    AES_CONTEXT context{};
    ASSERT_EQ(AesSetKeyText(&context, kPackagingKey, 128), 0);
    ASSERT_EQ(AesSeal(&context, password.data(), 5, own.data()), 0);
    EXPECT_EQ(own, shared);
    ASSERT_EQ(AesUnseal(&context, own.data(), 16, opened.data()), 0);
    EXPECT_EQ(Bytes(opened.begin(), opened.begin() + 5), password);
    EXPECT_EQ(std::memcmp(&before, &g_aesContext, sizeof before), 0);
    EXPECT_EQ(AesSeal(nullptr, password.data(), 5, own.data()), -1);
}

}  // namespace
