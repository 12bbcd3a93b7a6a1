// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>

#include "profile.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory from mkdtemp, holding the profile Model.config. TearDown
// removes the whole directory, leftovers included.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "reelcrate_profile_XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in tmpl's own buffer, so tmpl names the created directory
        // afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "Model.config").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Put(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
    std::string Get() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The value is passed with an explicit length, so embedded NUL bytes reach ProfileWriteValue.
    // It returns 1 when it writes and 0 when it refuses or fails.
    int Write(const char* section, const char* key, const std::string& value) {
        return ProfileWriteValue(section, key, value.data(), static_cast<int>(value.size()), path_.c_str());
    }
    // Only the profile itself: no temporary file left beside it.
    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    std::string path_;
};

// The first write creates the file: "[Package]\n" is 10 bytes and "Size=123\n" is 9, giving 19. A
// new key goes right under the header, while a replaced key keeps its place. ProfileWriteInt
// writes the sign and decimal digits.
TEST_F(ProfileTest, BuildsTheDescriptorShape) {
    ASSERT_EQ(Write("Package", "Size", "123"), 1);
    EXPECT_EQ(Get(), "[Package]\nSize=123\n");
    EXPECT_EQ(Get().size(), 19u);
    ASSERT_EQ(Write("Package", "Date", "x"), 1);
    EXPECT_EQ(Get(), "[Package]\nDate=x\nSize=123\n");  // newest key first
    ASSERT_EQ(Write("Package", "Size", "7"), 1);
    EXPECT_EQ(Get(), "[Package]\nDate=x\nSize=7\n");
    ASSERT_EQ(ProfileWriteInt("Package", "Len", -16, path_.c_str()), 1);
    EXPECT_EQ(Get(), "[Package]\nLen=-16\nDate=x\nSize=7\n");
    EXPECT_EQ(FilesInDir(), 1u);
}

struct EditCase {
    std::string name, before, section, key, value, after;
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileEdits : public ProfileTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ProfileEdits, WritesExactly) {
    const auto& c = GetParam();
    Put(c.before);
    ASSERT_EQ(Write(c.section.c_str(), c.key.c_str(), c.value), 1);
    EXPECT_EQ(Get(), c.after);
}

// These cases pin down several rules. A file key that is a leading part of the requested key
// counts as a match, but a longer one does not. Sections and keys are case-sensitive and nothing
// is trimmed. A new key lands in the last section of that name. CRLF endings, and a missing final
// line end, are kept as found. An unfinished last line gets a newline before a new section is
// appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileEdits,
    ::testing::Values(
        EditCase{"emptyFile", "", "P", "k", "v", "[P]\nk=v\n"},
        EditCase{"replaceKeepsCrLf", "[P]\r\nK=old\r\nL=1\r\n", "P", "K", "new", "[P]\r\nK=new\r\nL=1\r\n"},
        EditCase{"shorterKeyInFileMatches", "[P]\nLen=1\n", "P", "Length", "2", "[P]\nLen=2\n"},
        EditCase{"longerKeyInFileDoesNot", "[P]\nLength=1\n", "P", "Len", "2", "[P]\nLen=2\nLength=1\n"},
        EditCase{"sectionCaseSensitive", "[package]\nSize=1\n", "Package", "Size", "2",
                 "[package]\nSize=1\n[Package]\nSize=2\n"},
        EditCase{"keyCaseSensitive", "[P]\nsize=1\n", "P", "Size", "2", "[P]\nSize=2\nsize=1\n"},
        EditCase{"commentNeverMatches", "[P]\n;Size=1\n", "P", "Size", "2", "[P]\nSize=2\n;Size=1\n"},
        EditCase{"nothingTrimmed", "[P]\nx=1\n k = v \n", "P", "k", "w", "[P]\nk=w\nx=1\n k = v \n"},
        EditCase{"otherSectionsKeyIgnored", "[Q]\nSize=1\n[P]\nx=1\n", "P", "Size", "2",
                 "[Q]\nSize=1\n[P]\nSize=2\nx=1\n"},
        EditCase{"lastMatchingSectionTakesNewKey", "[P]\na=1\n[Q]\nb=2\n[P]\nc=3\n", "P", "d", "4",
                 "[P]\na=1\n[Q]\nb=2\n[P]\nd=4\nc=3\n"},
        EditCase{"keyInRepeatedSection", "[P]\na=1\n[P]\nb=2\n", "P", "b", "9", "[P]\na=1\n[P]\nb=9\n"},
        EditCase{"blankLinesAfterHeader", "[P]\n\n\nx=1\n", "P", "y", "2", "[P]\n\n\ny=2\nx=1\n"},
        EditCase{"bracketInsideLine", "x=[P]\n", "P", "k", "v", "x=[P]\n[P]\nk=v\n"},
        EditCase{"unfinishedLastLine", "[Q]\nx=1", "P", "k", "v", "[Q]\nx=1\n[P]\nk=v\n"},
        EditCase{"valueAtEndWithoutLineEnd", "[P]\nk=old", "P", "k", "new", "[P]\nk=new"}),
    [](const auto& info) { return info.param.name; });

// The value is stored raw, with no escaping. The file grows by "PassWord" (8) + '=' (1) + 16 value
// bytes + '\n' (1) = 26 bytes.
TEST_F(ProfileTest, BinaryValueIsWrittenByteForByte) {
    ASSERT_EQ(Write("Package", "Size", "1"), 1);
    const std::string before = Get();
    // The explicit count keeps the embedded NULs. Built from the literal alone, the string would
    // stop after 3 bytes.
    const std::string value("\n\r=\0ab\0\0=\r\n*\x01\xff\x80z", 16);
    ASSERT_EQ(value.size(), 16u);
    ASSERT_EQ(Write("Package", "PassWord", value), 1);
    EXPECT_EQ(Get().size(), before.size() + std::string("PassWord").size() + 1 + 16 + 1);
    EXPECT_EQ(Get(), "[Package]\nPassWord=" + value + "\nSize=1\n");
}

// The file is over 40000 bytes, so the test catches any edit that reads or writes only part of it.
TEST_F(ProfileTest, LargeFileIsKeptWhole) {
    std::string big = "[Package]\n";
    for (int i = 0; big.size() < 40000; ++i) big += "Key" + std::to_string(i) + "=" + std::string(50, 'v') + "\n";
    big += "Last=old\n";
    Put(big);
    ASSERT_EQ(Write("Package", "Last", "new"), 1);
    std::string want = big;
    // The old text ends "old\n". Replacing 3 bytes at size-4 swaps "old" for "new" and keeps the
    // newline.
    want.replace(want.size() - 4, 3, "new");
    EXPECT_EQ(Get(), want);
    ASSERT_EQ(Write("Other", "k", "v"), 1);
    EXPECT_EQ(Get(), want + "[Other]\nk=v\n");
}

// The old file is 17 + 500 + 1 = 518 bytes, under the 1000-byte cap, but the new one with a
// 1500-byte value would exceed it. SIGXFSZ is ignored so that the write fails with an error
// instead of the signal ending the test process.
TEST_F(ProfileTest, FailedWriteKeepsTheOldFile) {
    const std::string old = "[Package]\nSize=1\n" + std::string(500, ';') + "\n";
    Put(old);
    // Let the file system refuse to grow any file past 1000 bytes.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    // The limit and the handler are restored before the checks below, so neither outlasts this
    // write.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ::testing::internal::CaptureStderr();
    const int result = Write("Package", "Blob", std::string(1500, 'b'));
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    // The write reports 0 and prints one line to stderr. The old file is left unchanged, and no
    // second file remains.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "Fwrite error\n");
    EXPECT_EQ(Get(), old);
    EXPECT_EQ(FilesInDir(), 1u);
}

// A path under missing folders and a path that is a directory both return 0, print nothing, and
// create nothing in dir_.
TEST_F(ProfileTest, UnwritablePlacesFailWithoutHarm) {
    const std::string missingFolder = (dir_ / "no" / "such" / "x.config").string();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ProfileWriteValue("P", "k", "v", 1, missingFolder.c_str()), 0);
    EXPECT_EQ(ProfileWriteInt("P", "k", 5, missingFolder.c_str()), 0);
    EXPECT_EQ(ProfileWriteValue("P", "k", "v", 1, dir_.c_str()), 0);  // a folder
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_EQ(FilesInDir(), 0u);
}

// The refused names are: a section holding ']' or a newline, an empty key, a key holding '=' or
// CR, and a key starting with ';' or '['. A negative length and a null value with a nonzero length
// are refused too. The file must come through byte for byte.
TEST_F(ProfileTest, RefusesNamesTheSyntaxCannotHold) {
    Put("[P]\nk=v\n");
    struct Names {
        const char* section;
        const char* key;
    };
    for (Names n : {Names{"a]b", "k"}, Names{"a\nb", "k"}, Names{"P", ""}, Names{"P", "a=b"}, Names{"P", "a\rb"},
                    Names{"P", ";k"}, Names{"P", "[k"}}) {
        EXPECT_EQ(Write(n.section, n.key, "x"), 0) << n.section << "/" << n.key;
    }
    EXPECT_EQ(ProfileWriteValue("P", "k", "x", -1, path_.c_str()), 0);
    EXPECT_EQ(ProfileWriteValue("P", "k", nullptr, 3, path_.c_str()), 0);
    EXPECT_EQ(Get(), "[P]\nk=v\n");
}

// What the reader would not find again is not written: a header left open swallows
// the lines after it, and a body starts after the blanks that would begin a key.
TEST_F(ProfileTest, RefusesWritesTheReaderWouldNotFindAgain) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
    };
    // The refused writes are: a header missing ']', in front of the target or of an unrelated
    // section, and a key starting with a space or a tab.
    for (Case c : {Case{"[P\nk=v\n", "P", "k"}, Case{"[Q\nx=1", "P", "k"}, Case{"[P]\nx=1\n", "P", " k"},
                   Case{"", "P", "\tk"}}) {
        Put(c.before);
        EXPECT_EQ(Write(c.section, c.key, "new"), 0) << c.before << " / " << c.key;
        EXPECT_EQ(Get(), c.before);
        EXPECT_EQ(FilesInDir(), 1u);
    }
}

// Random edits over the syntax's own characters: whatever a write reports as written,
// the reader finds with the same bytes.
TEST_F(ProfileTest, EveryWriteReadsBack) {
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential step makes every run identical. next(n) takes the bits from
    // 16 up, modulo n, giving 0..n-1.
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto text = [&](std::size_t most, const char* alphabet) {
        std::string t;
        for (std::size_t i = next(static_cast<std::uint32_t>(most) + 1); i > 0; --i)
            t += alphabet[next(static_cast<std::uint32_t>(std::strlen(alphabet)))];
        return t;
    };
    int written = 0;
    for (int round = 0; round < 600; ++round) {
        // Every 20 rounds the file is replaced with random text built from the syntax's own
        // characters.
        if (round % 20 == 0) Put(text(24, "[]=;\n\r \tPQk"));
        const std::string section = text(3, "[]=;\n PQk"), key = text(3, "[]=; \tPQk"), value = text(4, "[]=;\n Pk");
        const std::string before = Get();
        // A refused write must leave the file exactly as it was.
        if (Write(section.c_str(), key.c_str(), value) != 1) {
            EXPECT_EQ(Get(), before);
            continue;
        }
        ++written;
        char out[64];
        // The 64-byte buffer is ample because a value here has at most 4 bytes.
        ASSERT_EQ(ProfileReadString(section.c_str(), key.c_str(), out, sizeof out, nullptr, path_.c_str()), 1)
            << "[" << section << "] " << key << " in " << before;
        // The reader stops at the first CR or LF. With neither present, find_first_of gives npos
        // and substr keeps the whole value.
        const std::string first = value.substr(0, value.find_first_of("\n\r"));
        EXPECT_EQ(std::string(out), first) << "[" << section << "] " << key << " in " << before;
    }
    // Requiring over 100 accepted writes out of 600 keeps the test from passing by refusing almost
    // everything.
    EXPECT_GT(written, 100);
}

TEST_F(ProfileTest, ReplacementKeepsPermissionsAndLinks) {
    Put("[P]\nk=v\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir_ / "link.config";
    fs::create_symlink(path_, link);
    // The write goes through the link. The link must stay a link, and the target keeps its 0640
    // mode while taking the new content.
    ASSERT_EQ(ProfileWriteValue("P", "k", "w", 1, link.c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(), "[P]\nk=w\n");
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ProfileTest, FindKeyReportsTheOffsets) {
    const std::string text = "; head\n[S]\n\nzz=0\nab=xy\r\n[T]\nab=1\n";
    long at[6];
    // The offsets index into text: 8 is just past "[S", 12 is where "zz=0" starts past the blank
    // line, 17 is where "ab" starts, and 20 to 22 spans "xy", stopping before the CR.
    ASSERT_EQ(ProfileFindKey("S", "ab", text.data(), static_cast<long>(text.size()), at), 1);
    EXPECT_EQ((std::vector<long>(at, at + 6)), (std::vector<long>{8, 12, 17, 18, 20, 22}));
    ASSERT_EQ(ProfileFindKey("S", "yy", text.data(), static_cast<long>(text.size()), at), 0);
    // If the section is found but the key is not, the section's two offsets stay set and the key's
    // four are -1. With no section, at least the first two are -1.
    EXPECT_EQ((std::vector<long>(at, at + 6)), (std::vector<long>{8, 12, -1, -1, -1, -1}));
    ASSERT_EQ(ProfileFindKey("U", "ab", text.data(), static_cast<long>(text.size()), at), 0);
    EXPECT_EQ(at[0], -1);
    EXPECT_EQ(at[1], -1);
}

struct ReadCase {
    std::string name, key;
    // The buffer size, including the terminating NUL.
    int capacity;
    const char* def;
    int found;
    std::string text;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileReads : public ProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReads, CopiesValueOrDefault) {
    Put("[P]\nName=hello\nEmpty=\n");
    const auto& c = GetParam();
    // One '#' past the capacity detects an overrun. Capacity 4 gives "hel" plus NUL, and capacity
    // 3 cuts the default to "df". A null default gives an empty string.
    std::string out(static_cast<std::size_t>(c.capacity) + 1, '#');
    EXPECT_EQ(ProfileReadString("P", c.key.c_str(), out.data(), c.capacity, c.def, path_.c_str()), c.found);
    EXPECT_EQ(std::string(out.c_str()), c.text);
    EXPECT_EQ(out.back(), '#');  // nothing past the capacity
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReads,
    ::testing::Values(ReadCase{"found", "Name", 32, "dflt", 1, "hello"}, ReadCase{"cut", "Name", 4, nullptr, 1, "hel"},
                      ReadCase{"empty", "Empty", 8, "dflt", 1, ""}, ReadCase{"default", "Nope", 32, "dflt", 0, "dflt"},
                      ReadCase{"defaultCut", "Nope", 3, "dflt", 0, "df"},
                      ReadCase{"noDefault", "Nope", 8, nullptr, 0, ""}),
    [](const auto& info) { return info.param.name; });

// Leading blanks and a '+' sign are accepted, trailing junk is ignored, and text with no digits
// gives 0. Too many digits give INT_MAX. A missing key or missing file gives the default 5.
TEST_F(ProfileTest, ReadsIntegersLikeAtoi) {
    Put("[P]\na= -12xyz\nb=abc\nc=99999999999999999999\nd=+7\n");
    EXPECT_EQ(ProfileReadInt("P", "a", 5, path_.c_str()), -12);
    EXPECT_EQ(ProfileReadInt("P", "b", 5, path_.c_str()), 0);
    EXPECT_EQ(ProfileReadInt("P", "c", 5, path_.c_str()), INT_MAX);
    EXPECT_EQ(ProfileReadInt("P", "d", 5, path_.c_str()), 7);
    EXPECT_EQ(ProfileReadInt("P", "e", 5, path_.c_str()), 5);
    EXPECT_EQ(ProfileReadInt("P", "a", 5, (dir_ / "missing").c_str()), 5);
}

}  // namespace
