// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "playlist/list_file.h"
#include "playlist/playlist_texts.h"
#include "support/temp_folder.h"

namespace {

// Mixes sources under the given folder, which the format should store relative to the list, one
// absolute source elsewhere, which stays absolute, and one path whose raw bytes need escaping.
ListFile Sample(const std::string& folder) {
    ListFile list;
    list.workDir = folder + "/out";
    list.videos = {{"TavroVideo3.mp4", folder + "/clips/intro.mp4"},
                   {"TavroVideo0.MKV", "/elsewhere/a.b/x.MKV"},
                   // Bytes a line-based format must carry: tab, line feed, CR, backslash, not UTF-8.
                   {"TavroVideo1.avi", folder + "/odd\tname\nwith\r\\ \xff\xfe.avi"}};
    list.pictures = {{"TavroPicture0.jpg", folder + "/logo.jpg"}};
    return list;
}

TEST(ListFile, TextRoundTripsAndKeepsBelowTheFolderRelative) {
    CTempFolder dir;
    const std::string listPath = dir.Path("week.rclist");
    const ListFile list = Sample(dir.Path());
    const std::string text = FormatListFile(list, listPath);
    // The first line must be exactly the format's header constant.
    EXPECT_EQ(text.substr(0, text.find('\n')), kListFileFirstLine);
    // The source below the list's folder is written relative to it, without a leading slash.
    EXPECT_NE(text.find("video\tTavroVideo3.mp4\tclips/intro.mp4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("video\tTavroVideo0.MKV\t/elsewhere/a.b/x.MKV\n"), std::string::npos) << text;
    EXPECT_NE(text.find("workdir\tout\n"), std::string::npos) << text;
    // Tab, line feed, carriage return and backslash are written as backslash escapes; the
    // non-UTF-8 bytes are not checked here, but the comparison of videos after parsing shows they
    // survive the round trip.
    EXPECT_NE(text.find("odd\\tname\\nwith\\r\\\\ "), std::string::npos) << text;

    // Parsing against the same list path turns relative sources back into the same absolute paths
    // that were written.
    const auto read = ParseListFile(text, listPath);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->workDir, list.workDir);
    EXPECT_EQ(read->videos, list.videos);
    EXPECT_EQ(read->pictures, list.pictures);
}

// A list saved beside its media moves with them.
TEST(ListFile, RelativeSourcesFollowTheListFile) {
    CTempFolder dir;
    // CRLF line endings, a blank line and a line starting with # are all accepted; the relative
    // source is joined to the list's folder and normalised, so sub/clips/../a.mp4 becomes
    // sub/a.mp4.
    const auto read = ParseListFile("reelcrate-list 1\r\n\r\n# moved\r\nvideo\tTavroVideo0.mp4\tclips/../a.mp4\r\n",
                                    dir.Path("sub/list.rclist"));
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->videos.size(), 1u);
    EXPECT_EQ(read->videos[0].source, dir.Path("sub/a.mp4"));
    // With no workdir record, the working folder stays empty.
    EXPECT_TRUE(read->workDir.empty());
}

// One damaged list: text is parsed whole, line is the 1-based line number the error must name, and
// reason is the text constant expected at the end of the message.
struct Damage {
    const char* what;
    std::string text;
    int line;
    const char* reason;
};

// Lets the test names and failure output show the short label instead of the raw text, which may
// hold control bytes.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.what; }

class DamagedList : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedList, IsRefusedNamingItsLine) {
    const Damage& d = GetParam();
    const auto read = ParseListFile(d.text, "/lists/week.rclist");
    ASSERT_FALSE(read);
    // The expected message is built from the list path, the line number and the reason, so each
    // case checks all three.
    const std::string expected =
        "列表文件 /lists/week.rclist 第 " + std::to_string(d.line) + " 行有误：" + d.reason;
    EXPECT_EQ(read.error().message, expected);
    EXPECT_EQ(read.error().path, "/lists/week.rclist");
}

const std::string kHead = "reelcrate-list 1\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedList,
    ::testing::Values(
        Damage{"empty file", "", 1, kListNotAList},
        Damage{"other text", "hello\nvideo\tTavroVideo0.mp4\ta.mp4\n", 1, kListNotAList},
        Damage{"no version", "reelcrate-list\n", 1, kListNotAList},
        Damage{"newer version", "reelcrate-list 2\n", 1, kListTooNew},
        Damage{"huge version", "reelcrate-list 99999999999999999999\n", 1, kListTooNew},
        Damage{"unknown record", kHead + "# ok\naudio\tTavroVideo0.mp4\ta.mp4\n", 3, kListUnknownRecord},
        Damage{"missing source", kHead + "video\tTavroVideo0.mp4\n", 2, kListFieldCount},
        Damage{"spaces for tabs", kHead + "video TavroVideo0.mp4 a.mp4\n", 2, kListUnknownRecord},
        Damage{"extra field", kHead + "picture\tTavroPicture0.png\ta.png\tb\n", 2, kListFieldCount},
        Damage{"empty source", kHead + "video\tTavroVideo0.mp4\t\n", 2, kListEmptyPath},
        Damage{"name into a folder", kHead + "video\tTavroVideo0.x/../../etc\ta.mp4\n", 2, kListBadName},
        Damage{"name of other list", kHead + "video\tTavroPicture0.png\ta.png\n", 2, kListBadName},
        Damage{"name without number", kHead + "video\tTavroVideo.mp4\ta.mp4\n", 2, kListBadName},
        Damage{"name without extension", kHead + "video\tTavroVideo4.\ta.mp4\n", 2, kListBadName},
        Damage{"same name twice", kHead + "video\tTavroVideo0.mp4\ta.mp4\nvideo\tTavroVideo0.mp4\tb.mp4\n", 3,
               kListDuplicateName},
        Damage{"bad escape", kHead + "video\tTavroVideo0.mp4\ta\\x.mp4\n", 2, kListBadEscape},
        Damage{"escape at the end", kHead + "video\tTavroVideo0.mp4\ta.mp4\\\n", 2, kListBadEscape},
        Damage{"nul byte", kHead + "video\tTavroVideo0.mp4\ta" + std::string(1, '\0') + ".mp4\n", 2, kListNulByte},
        Damage{"long path", kHead + "video\tTavroVideo0.mp4\t/" + std::string(511, 'a') + "\n", 2, kListPathTooLong},
        Damage{"two folders", kHead + "workdir\t/a\nworkdir\t/b\n", 3, kListTwoWorkDirs}));

TEST(ListFile, WritesThroughARenameAndReadsBack) {
    CTempFolder dir;
    const std::string path = dir.Write("week.rclist", "old contents");
    ::chmod(path.c_str(), 0640);
    const ListFile list = Sample(dir.Path());
    ASSERT_TRUE(WriteListFile(list, path));
    // The file holds exactly what FormatListFile produces for the same path.
    EXPECT_EQ(ReadAll(path), FormatListFile(list, path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's mode is kept";
    int entries = 0;
    // A single entry in the folder shows the write leaves no temporary file behind.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left";

    const auto read = ReadListFile(path);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->videos, list.videos);
}

TEST(ListFile, AFailedWriteLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    CTempFolder dir;
    const std::string path = dir.Write("ro/week.rclist", "reelcrate-list 1\n");
    ::chmod(dir.Path("ro").c_str(), 0555);
    const auto written = WriteListFile(Sample(dir.Path()), path);
    ::chmod(dir.Path("ro").c_str(), 0755);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "无法保存列表文件：" + path);
    EXPECT_EQ(written.error().errorNumber, EACCES);
    // The old contents must be untouched after the refused write.
    EXPECT_EQ(ReadAll(path), "reelcrate-list 1\n");
}

// Whoever runs it (root included): a rename that fails takes the temporary file with it.
TEST(ListFile, AFailedRenameLeavesNothingBehind) {
    CTempFolder dir;
    // taken is a folder that is not empty, so renaming a file onto it fails even for root.
    dir.Write("taken/inside", "x");
    const auto written = WriteListFile(Sample(dir.Path()), dir.Path("taken"));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().errorNumber, 0);
    EXPECT_EQ(ReadAll(dir.Path("taken/inside")), "x");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
    // Only taken remains in the scratch folder: the temporary file was removed after the failed
    // rename.
    EXPECT_EQ(entries, 1);
}

TEST(ListFile, ReadFailuresCarryTheSystemsReason) {
    CTempFolder dir;
    const auto missing = ReadListFile(dir.Path("none.rclist"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "无法读取列表文件：" + dir.Path("none.rclist"));
    EXPECT_EQ(missing.error().errorNumber, ENOENT);
    // Reading a folder must give EISDIR, not an empty list.
    const auto folder = ReadListFile(dir.Path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().errorNumber, EISDIR);
}

}  // namespace
