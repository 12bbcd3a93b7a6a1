// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "copy/copy_format.h"

namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* text;
};

class HumanSizes : public ::testing::TestWithParam<SizeCase> {};

// Bytes below a KiB whole; one decimal below ten units, none from ten on.
TEST_P(HumanSizes, ReadAsTheOperatorReadsThem) { EXPECT_EQ(HumanSize(GetParam().bytes), GetParam().text); }

// Worked values: 1536 bytes is 1.5 KiB, so it keeps one decimal. 10 * 1024 is exactly ten KiB, so
// the decimal is dropped. 4ull << 30 is 4 GiB and shows as "4.0 GiB". The 1023 and 1024 rows pin
// where whole bytes give way to KiB.
INSTANTIATE_TEST_SUITE_P(Cases, HumanSizes,
                         ::testing::Values(SizeCase{0, "0 字节"}, SizeCase{1023, "1023 字节"}, SizeCase{1024, "1.0 KiB"},
                                           SizeCase{1536, "1.5 KiB"}, SizeCase{10 * 1024, "10 KiB"},
                                           SizeCase{300ull << 20, "300 MiB"}, SizeCase{4ull << 30, "4.0 GiB"},
                                           SizeCase{5ull << 40, "5.0 TiB"}));

TEST(CopyFormat, TextsTakeTheirValues) {
    EXPECT_EQ(Format("%s / %s / %s", "a", "b", "c"), "a / b / c");
    // AtPath joins the text and the path with the separator shown in the expected string, with no
    // space added.
    EXPECT_EQ(AtPath("无法使用目标文件夹", "/media/x"), "无法使用目标文件夹：/media/x");
}

}  // namespace
