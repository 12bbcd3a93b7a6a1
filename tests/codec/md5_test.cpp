#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_error.h"
#include "md5.h"

namespace {

struct Md5Case {
    std::string input;
    std::string digest;
};

class Md5Rfc1321 : public ::testing::TestWithParam<Md5Case> {};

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

TEST(Md5File, DigestsFileAndThrowsForMissingOne) {
    auto path = std::filesystem::temp_directory_path() / "reelcrate_md5_abc.bin";
    { std::ofstream(path, std::ios::binary) << "abc"; }
    EXPECT_EQ(MD5File(path.string()), "900150983cd24fb0d6963f7d28e17f72");
    std::filesystem::remove(path);
    EXPECT_THROW(MD5File(path.string()), CFileException);
}

}  // namespace
