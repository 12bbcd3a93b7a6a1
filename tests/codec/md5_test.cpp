// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "file.h"
#include "file_error.h"
#include "md5.h"

namespace {

struct Md5Case {
    std::string input;
    std::string digest;
    friend void PrintTo(const Md5Case& c, std::ostream* os) { *os << c.input.size() << " bytes"; }
};

class Md5Rfc1321 : public ::testing::TestWithParam<Md5Case> {};

// Hashes each input in one MD5Buffer call and compares the lowercase hex string; the empty input
// checks that padding alone gives the right digest.
TEST_P(Md5Rfc1321, BufferDigestMatchesRfc) {
    EXPECT_EQ(MD5Buffer(GetParam().input.data(), GetParam().input.size()), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Suite, Md5Rfc1321,
    ::testing::Values(
        Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                "d174ab98d277d9f5a5611c2c9f419d9f"},
        Md5Case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"}));

// Around the padding boundaries: 55 bytes take one fill byte, 56 a second block.
struct BoundaryCase {
    // Number of 'a' bytes in the input; only the length varies between these cases.
    std::size_t length;
    std::string digest;
    friend void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.length << " bytes"; }
};

class Md5Boundaries : public ::testing::TestWithParam<BoundaryCase> {};

// MD5 pads with one marker byte and an 8-byte length. For 55 bytes that is 55 + 1 + 8 = 64,
// exactly one block; for 56 it is 65, so a second block is needed. The 63/64/65 and 127/128/129
// cases do the same at the first and second block ends.
TEST_P(Md5Boundaries, RepeatedLetterDigest) {
    const std::string input(GetParam().length, 'a');
    EXPECT_EQ(MD5Buffer(input.data(), input.size()), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Md5Boundaries,
                         ::testing::Values(BoundaryCase{55, "ef1772b6dff9a122358552954ad0df65"},
                                           BoundaryCase{56, "3b0c8ac703f828b04c6c197006d17218"},
                                           BoundaryCase{63, "b06521f39153d618550606be297466d5"},
                                           BoundaryCase{64, "014842d480b571495a4a0363793f7367"},
                                           BoundaryCase{65, "c743a45e0d2e6a95cb859adae0248435"},
                                           BoundaryCase{127, "020406e1d05cdc2aa287641f7ae2cc39"},
                                           BoundaryCase{128, "e510683b3f5ffe4093d021808bc6ff70"},
                                           BoundaryCase{129, "b325dc1c6f5e7a2b7cf465b9feab7948"}));

// 200000 bytes spanning several file reads, with a short last one.
std::string Pattern() {
    // Each byte is (i*7) XOR (i>>5): for i = 33 that is 231 ^ 1 = 230. The low and high bits of
    // the index both feed in, so a chunk that is dropped, repeated or misplaced changes the
    // digest.
    std::string p(200000, '\0');
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>(((i * 7) ^ (i >> 5)) & 0xff);
    return p;
}
// Expected digest of Pattern(). The chunked, side-by-side and whole-file tests all compare against
// it, so the buffer, streaming and file paths must agree.
const char kPatternDigest[] = "f0e58ec06af55f42d46fb90165be3db1";

class Md5Chunking : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Md5Chunking, AnyChunkSizeGivesTheSameDigest) {
    const std::string data = Pattern();
    const std::size_t chunk = GetParam();
    CMD5 md5;
    // The last piece is shorter unless the chunk divides 200000. With chunk 65536 there are three
    // full pieces (196608 bytes) and then 3392. Chunk 200000 sends everything in one Update.
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        std::size_t n = std::min(chunk, data.size() - at);
        md5.Update(reinterpret_cast<const unsigned char*>(data.data() + at), static_cast<std::uint32_t>(n));
    }
    EXPECT_EQ(md5.Final(), kPatternDigest);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Md5Chunking, ::testing::Values(1, 7, 63, 64, 65, 1023, 1024, 65536, 200000));

// Three digests fed side by side, in the same chunks, give what each gives alone: in
// step (the same place in a block) and out of step (one starts a few bytes ahead).
class Md5Each : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Md5Each, SideBySideGivesEachDigest) {
    // With the vector lanes where the processor has them, and without.
    for (const bool vector : {true, false}) {
        CMD5::UseVectorLanes(vector);
        const std::string base = Pattern();
        // The three inputs all have 200000 bytes but differ at every offset: the base, the base
        // shifted by 3 with "xyz" appended, and the base reversed. Results swapped between lanes
        // would therefore show.
        const std::string data[3] = {base, base.substr(3) + "xyz", std::string(base.rbegin(), base.rend())};
        const std::size_t chunk = GetParam();
        for (const std::size_t ahead : {std::size_t{0}, std::size_t{5}}) {
            CMD5 md5[3];
            CMD5* digests[3] = {&md5[0], &md5[1], &md5[2]};
            std::string fed[3];
            // The first digest gets `ahead` bytes before the others, which puts its block position
            // 5 bytes off from theirs. With ahead 0 this is a zero-length Update.
            md5[0].Update(reinterpret_cast<const unsigned char*>(base.data()), static_cast<std::uint32_t>(ahead));
            fed[0] = base.substr(0, ahead);
            for (std::size_t at = 0; at < base.size(); at += chunk) {
                const std::size_t n = std::min(chunk, base.size() - at);
                const unsigned char* inputs[3];
                for (int i = 0; i < 3; ++i) {
                    inputs[i] = reinterpret_cast<const unsigned char*>(data[i].data() + at);
                    // fed[i] keeps exactly the bytes each digest received, so MD5Buffer can
                    // compute the expected result independently.
                    fed[i] += data[i].substr(at, n);
                }
                // One length n is shared by all three inputs; UpdateEach takes pointers to the
                // digests, one input pointer each, and the count 3.
                CMD5::UpdateEach(digests, inputs, 3, static_cast<std::uint32_t>(n));
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(md5[i].Final(), MD5Buffer(fed[i].data(), fed[i].size()))
                    << "digest " << i << ", ahead " << ahead << (vector ? ", vector lanes" : "");
        }
    }
    CMD5::UseVectorLanes(true);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Md5Each, ::testing::Values(1, 63, 64, 65, 1000, 65536, 200000));

class Md5FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test name keep concurrent runs and different tests in this fixture from
        // sharing a file.
        path_ = std::filesystem::temp_directory_path() /
                ("reelcrate_md5_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove(path_); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // MD5File opens it.
    void Put(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
    std::filesystem::path path_;
};

TEST_F(Md5FileTest, DigestsWholeFiles) {
    Put("");
    EXPECT_EQ(MD5File(path_.string()), "d41d8cd98f00b204e9800998ecf8427e");
    Put("abc");
    EXPECT_EQ(MD5File(path_.string()), "900150983cd24fb0d6963f7d28e17f72");
    Put(Pattern());
    EXPECT_EQ(MD5File(path_.string()), kPatternDigest);
}

// After Read consumes 1000 bytes, MD5OfFile must digest from the current position to the end, not
// from the start of the file.
TEST_F(Md5FileTest, OpenFileIsDigestedFromItsPosition) {
    const std::string data = Pattern();
    Put(data);
    CFile file(path_.string(), CFile::modeRead);
    char skip[1000];
    ASSERT_EQ(file.Read(skip, sizeof skip), sizeof skip);
    EXPECT_EQ(MD5OfFile(file), MD5Buffer(data.data() + 1000, data.size() - 1000));
}

TEST_F(Md5FileTest, UnopenableFileThrowsWithItsPath) {
    // Two cases: path_, which SetUp only names and which this test never creates, and the temp
    // directory itself. Each must throw a CFileException carrying that exact path and a non-empty
    // reason.
    for (const std::string& bad : {path_.string(), std::filesystem::temp_directory_path().string()}) {
        try {
            MD5File(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const CFileException& e) {
            EXPECT_EQ(e.Path(), bad);
            EXPECT_FALSE(e.ErrorText().empty());
        }
    }
}

}  // namespace
