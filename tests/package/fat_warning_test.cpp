// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "job/fat_warning.h"

namespace {

// Quiet up to the largest file FAT32 holds; from 4 GiB on, the size and what to use.
TEST(FatWarning, FromFourGibOn) {
    EXPECT_EQ(FatWarning(0), "");
    EXPECT_EQ(FatWarning((4ull << 30) - 1), "");
    const std::string at = FatWarning(4ull << 30);
    EXPECT_NE(at.find("4.00 GiB"), std::string::npos) << at;
    EXPECT_NE(at.find("FAT32"), std::string::npos);
    EXPECT_NE(at.find("exFAT"), std::string::npos);
    EXPECT_NE(FatWarning(5ull << 30).find("5.00 GiB"), std::string::npos);
}

}  // namespace
