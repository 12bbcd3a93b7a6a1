// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.h"

namespace {

// Views a string's bytes as unsigned char, the type the codec functions take.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Vector {
    std::string plain, text;
    friend void PrintTo(const Vector& v, std::ostream* os) { *os << '"' << v.text << '"'; }
};

class Base64Rfc4648 : public ::testing::TestWithParam<Vector> {};

TEST_P(Base64Rfc4648, EveryEncoderWritesTheVector) {
    const auto& [plain, text] = GetParam();
    const auto n = static_cast<std::uint32_t>(plain.size());
    // out starts non-empty, so Base64Encode must replace its contents rather than append to them.
    std::string out = "stale";
    EXPECT_TRUE(Base64Encode(U(plain), n, out));
    EXPECT_EQ(out, text);

    // Base64EncodeBuffer gets the text length plus one byte. It reports the text length in cap and
    // writes a terminator, which std::string reads back. With one byte less it must fail, so room
    // for the terminator is required.
    std::vector<char> buf(text.size() + 1, 'x');
    std::uint32_t cap = static_cast<std::uint32_t>(buf.size());
    ASSERT_TRUE(Base64EncodeBuffer(U(plain), n, buf.data(), &cap));
    EXPECT_EQ(cap, text.size());
    EXPECT_EQ(std::string(buf.data()), text);
    cap = static_cast<std::uint32_t>(buf.size() - 1);  // no room for the terminator
    EXPECT_FALSE(Base64EncodeBuffer(U(plain), n, buf.data(), &cap));

    std::string coded(text.size() + 1, '#');
    // EncodeData returns the text length and writes no terminator: the '#' after the text
    // survives.
    EXPECT_EQ(CBase64Coder().EncodeData(U(plain), static_cast<int>(n), coded.data()), static_cast<int>(text.size()));
    EXPECT_EQ(coded, text + '#');
}

TEST_P(Base64Rfc4648, BothDecodersGiveThePlainTextBack) {
    const auto& [plain, text] = GetParam();
    std::vector<unsigned char> out(plain.size() + 4, 0xEE);
    std::uint32_t cap = static_cast<std::uint32_t>(out.size());
    ASSERT_TRUE(Base64Decode(text, out.data(), &cap));
    EXPECT_EQ(std::string(out.begin(), out.begin() + cap), plain);

    // Base64Decode above had room to spare. Base64DecodeBuffer gets exactly the plain size, which
    // must be enough, and cap comes back as the count of bytes written.
    cap = static_cast<std::uint32_t>(plain.size());  // exactly enough
    ASSERT_TRUE(Base64DecodeBuffer(U(text), static_cast<std::uint32_t>(text.size()), out.data(), &cap));
    EXPECT_EQ(std::string(out.begin(), out.begin() + cap), plain);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Rfc4648,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                           Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                           Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"},
                                           Vector{"abc", "YWJj"},
                                           Vector{std::string("\0\xff\x10", 3), "AP8Q"}));

// 16 bytes make 24 characters ending in two pads. 3000 bytes make exactly 4000 characters, all
// from the alphabet, so no line break is inserted however long the input.
TEST(Base64Encode, SixteenBytesAndLongInputStayOnOneLine) {
    std::string out;
    std::string sixteen(16, '\x9c');
    ASSERT_TRUE(Base64Encode(U(sixteen), 16, out));
    EXPECT_EQ(out.size(), 24u);
    EXPECT_EQ(out.substr(22), "==");

    std::string big(3000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 37);
    ASSERT_TRUE(Base64Encode(U(big), 3000, out));
    EXPECT_EQ(out.size(), 4000u);
    EXPECT_EQ(out.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
              std::string::npos);
}

struct DecodeCase {
    std::string name, text;
    bool ok;
    std::string plain;  // when ok
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class Base64DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeCases, DecodesOrRefuses) {
    const auto& c = GetParam();
    std::vector<unsigned char> out(16, 0xEE);
    std::uint32_t cap = 16;
    ASSERT_EQ(Base64Decode(c.text, out.data(), &cap), c.ok);
    if (c.ok) {
        EXPECT_EQ(std::string(out.begin(), out.begin() + cap), c.plain);
    } else {
        // A refused text must leave cap unchanged and out untouched.
        EXPECT_EQ(cap, 16u);
        EXPECT_EQ(out, std::vector<unsigned char>(16, 0xEE));  // refused before writing
    }
}

// Spaces, line breaks and characters outside the alphabet are skipped, and a trailing incomplete
// group decodes to nothing. One or two pads are accepted, while three or four pads, a pad before
// the data and data after the pads are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64DecodeCases,
    ::testing::Values(DecodeCase{"space", "YW Jj", true, "abc"}, DecodeCase{"lineBreak", "YW\nJj", true, "abc"},
                      DecodeCase{"crlfAndJunk", "Y\r\nW-J_j!", true, "abc"},
                      DecodeCase{"twoPads", "YQ==", true, "a"}, DecodeCase{"padsThenSpace", "YQ==\n", true, "a"},
                      DecodeCase{"partialGroup", "YWJ", true, ""}, DecodeCase{"onlyPads", "==", true, ""},
                      DecodeCase{"threePads", "Y===", false, ""}, DecodeCase{"fourPads", "====", false, ""},
                      DecodeCase{"padInMiddle", "YQ==YWJj", false, ""},
                      DecodeCase{"digitAfterPad", "YQ=A", false, ""},
                      DecodeCase{"padFirst", "=YWJ", false, ""}),
    [](const auto& info) { return info.param.name; });

TEST(Base64Decode, RefusesAGroupThatDoesNotFit) {
    std::vector<unsigned char> out(8, 0xEE);
    // A group is written only if all its bytes fit. With cap 5, "foo" goes in and "bar" would need
    // 6, so the call fails.
    std::uint32_t cap = 5;
    EXPECT_FALSE(Base64Decode("Zm9vYmFy", out.data(), &cap));  // 6 bytes
    EXPECT_EQ(cap, 5u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "foo");  // the group that fitted stays
    EXPECT_EQ(out[3], 0xEE);
    cap = 0;
    // A null output fails once a byte would have to be written, while empty input with a null
    // output succeeds with cap 0.
    EXPECT_FALSE(Base64Decode("YQ==", nullptr, &cap));
    cap = 0;
    EXPECT_TRUE(Base64Decode("", nullptr, &cap));
    EXPECT_EQ(cap, 0u);
}

TEST(Base64EncodeBuffer, RefusesNullOrEmptyBuffer) {
    char buf[8];
    std::uint32_t cap = 0;
    EXPECT_FALSE(Base64EncodeBuffer(U("abc"), 3, buf, &cap));
    cap = 8;
    EXPECT_FALSE(Base64EncodeBuffer(U("abc"), 3, nullptr, &cap));
    EXPECT_FALSE(Base64EncodeBuffer(U("abc"), 3, buf, nullptr));
}

TEST(CBase64Coder, DecodeDataCountsOnlyWholeGroups) {
    CBase64Coder coder;
    // CharIndex gives 0 for '=' and for a character outside the alphabet, the same value as 'A'.
    EXPECT_EQ(coder.CharIndex('A'), 0);
    EXPECT_EQ(coder.CharIndex('/'), 63);
    EXPECT_EQ(coder.CharIndex('='), 0);
    EXPECT_EQ(coder.CharIndex('-'), 0);

    std::vector<unsigned char> out(8, 0xEE);
    // DecodeData decodes '=' as value 0, unlike Base64Decode, so "YQ==" writes three bytes, 'a'
    // and two zeros. A trailing partial group is not decoded at all.
    EXPECT_EQ(coder.DecodeData("YQ==", 4, out.data()), 3);  // '=' yields zero bytes
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 4), (std::vector<unsigned char>{'a', 0, 0, 0xEE}));
    out.assign(8, 0xEE);
    EXPECT_EQ(coder.DecodeData("YWJjYW", 6, out.data()), 3);  // the partial group writes nothing
    EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "abc");
    EXPECT_EQ(out[3], 0xEE);
}

}  // namespace
