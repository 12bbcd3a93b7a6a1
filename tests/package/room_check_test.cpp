// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include "playlist/room_check.h"
#include "playlist/totals.h"
#include "support/temp_folder.h"

namespace {

TEST(RoomCheck, NeedsFourAndAHalfTimesTheMediaPlusTheOldBundle) {
    EXPECT_EQ(RoomNeeded(0, 0), 0u);
    // The media count 4.4 times, rounded up, plus the old bundle: 10 gives 44, 1 gives 4.4 and so
    // 5, 1000 with 7 gives 4407.
    EXPECT_EQ(RoomNeeded(10, 0), 44u);
    EXPECT_EQ(RoomNeeded(1, 0), 5u) << "rounded up";
    EXPECT_EQ(RoomNeeded(1000, 7), 4407u);
    // Large media do not overflow on the way.
    EXPECT_EQ(RoomNeeded(4'000'000'000'000'000'000ull, 0), 17'600'000'000'000'000'000ull);
}

TEST(RoomCheck, CountsTheOldBundleAndTheFreeSpace) {
    CTempFolder dir;
    dir.Write("TavroUpdate.zip", std::string(1000, 'z'));
    const auto need = CheckRoom(dir.Path(), 100);
    ASSERT_TRUE(need) << need.error().message;
    // 100 bytes of media need 440, plus the 1000-byte old bundle.
    EXPECT_EQ(need->needed, 1440u);
    struct statvfs info {};
    ASSERT_EQ(::statvfs(dir.Path().c_str(), &info), 0);
    // Free space can move between the two readings, so 64 MB of slack is allowed.
    EXPECT_NEAR(static_cast<double>(need->available), static_cast<double>(info.f_bavail) * info.f_frsize, 64e6);
}

TEST(RoomCheck, TooLittleRoomSaysHowMuchIsMissing) {
    CTempFolder dir;
    // 2^60 × 4.4 is 4.4 EiB; available space is so small beside it that the shortfall also rounds
    // to 4.4 EB.
    const std::uint64_t huge = 1ull << 60;  // an exbibyte of media fits no test machine
    const auto need = CheckRoom(dir.Path(), huge);
    ASSERT_FALSE(need);
    EXPECT_EQ(need.error().errorNumber, ENOSPC);
    const std::string& message = need.error().message;
    EXPECT_EQ(message.rfind("工作文件夹空间不足，未生成媒体包：" + dir.Path() + "\n需要约 4.4 EB，可用 ", 0), 0u)
        << message;
    EXPECT_NE(message.find("，还缺 4.4 EB"), std::string::npos) << message;
}

TEST(RoomCheck, AFolderNotYetMadeIsAnsweredByItsParent) {
    CTempFolder dir;
    // A folder that does not exist yet is checked through its nearest existing parent.
    EXPECT_TRUE(CheckRoom(dir.Path("new/deeper"), 10));
}

TEST(RoomCheck, RefusesWhatCannotBeWritten) {
    CTempFolder dir;
    const std::string file = dir.Write("plain", "x");
    const auto notFolder = CheckRoom(file, 10);
    ASSERT_FALSE(notFolder);
    EXPECT_EQ(notFolder.error().message, "工作文件夹不可写入，未生成媒体包：" + file);
    EXPECT_EQ(notFolder.error().errorNumber, ENOTDIR);
    // Root ignores mode bits, so the permission case runs only for other users; the mode is
    // restored before asserting so the folder can still be removed.
    if (::geteuid() != 0) {
        ::chmod(dir.Path().c_str(), 0555);
        const auto readOnly = CheckRoom(dir.Path(), 10);
        ::chmod(dir.Path().c_str(), 0755);
        ASSERT_FALSE(readOnly);
        EXPECT_EQ(readOnly.error().errorNumber, EACCES);
    }
    // A read-only file system refuses everyone, root included.
    if (::access("/proc/self", F_OK) == 0) {
        const auto proc = CheckWritable("/proc/self");
        EXPECT_FALSE(proc);
    }
}

TEST(RoomCheck, SourceBytesSkipsWhatIsGone) {
    CTempFolder dir;
    // 5 + 2 bytes: the missing path and the folder add nothing.
    EXPECT_EQ(SourceBytes({dir.Write("a", "12345"), dir.Path("gone"), dir.Path(), dir.Write("b", "12")}), 7u);
}

struct TotalsCase {
    ListTotals totals;
    bool videos;
    const char* text;
};

class TotalsTable : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(TotalsTable, ReadsAsOneLine) { EXPECT_EQ(TotalsText(GetParam().totals, GetParam().videos), GetParam().text); }

// 1536 bytes read as 1.5 KB and (10<<20)-1 as 10 MB; a zero duration drops the duration part, a
// non-zero fifth value puts "≥" before it, and a missing count adds its own part.
INSTANTIATE_TEST_SUITE_P(
    Lines, TotalsTable,
    ::testing::Values(TotalsCase{{}, true, "0 个视频"}, TotalsCase{{}, false, "0 张图片"},
                      TotalsCase{{3, 1536, 0, 45.4, 0}, true, "3 个视频 · 1.5 KB · 时长 00:45"},
                      TotalsCase{{2, 10ull << 30, 0, 3723, 1}, true, "2 个视频 · 10 GB · 时长 ≥ 1:02:03"},
                      TotalsCase{{5, 999, 2, 0, 0}, false, "5 张图片 · 999 B · 2 个文件缺失"},
                      TotalsCase{{1, (10ull << 20) - 1, 0, 0, 0}, false, "1 张图片 · 10 MB"}));

}  // namespace
