// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "archive/deflated_entry.h"
#include "archive/zip_check.h"
#include "archive/zip_output.h"
#include "support/temp_folder.h"
#include "support/zip_entries.h"

namespace {

// Reads a little-endian 32-bit value starting at byte at, the byte order ZIP records use. Each
// char is cast to unsigned char first so bytes above 0x7f do not sign-extend into the higher bits.
std::uint32_t Get32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// Reads a little-endian 16-bit value the same way, lowest byte first.
std::uint16_t Get16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// Overwrites four bytes at at with v, lowest byte first, so a patched field reads back unchanged
// through Get32.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Where the records of an archive without comment start.
struct Layout {
    std::size_t end;                   // end of central directory record
    std::vector<std::size_t> central;  // each central header
    std::vector<std::size_t> local;    // each local header
};
// Walks the records by the ZIP layout. The end record is taken as the final 22 bytes, which holds
// only when the archive has no comment. Its offset 16 gives the first central header and its
// offset 10 gives the entry count. Each central header keeps its local header's offset at 42, and
// its length is 46 bytes plus the name, extra and comment lengths stored at 28, 30 and 32.
Layout Parse(const std::string& b) {
    Layout l;
    // With a trailing byte or an archive comment, this position would not hold the end record and
    // every offset below would be misread.
    l.end = b.size() - 22;
    std::size_t at = Get32(b, l.end + 16);
    for (unsigned i = 0; i < Get16(b, l.end + 10); ++i) {
        l.central.push_back(at);
        l.local.push_back(Get32(b, at + 42));
        // Advances past the fixed 46-byte header and the three variable-length parts that follow
        // it.
        at += 46 + Get16(b, at + 28) + Get16(b, at + 30) + Get16(b, at + 32);
    }
    return l;
}

class ZipCheck : public ::testing::Test {
protected:
    // Three deflated entries written the way the bundle is.
    void SetUp() override {
        path = folder.Path("archive.zip");
        CZipOutput out;
        ASSERT_TRUE(out.Create(path));
        const std::vector<std::pair<std::string, std::string>> files = {
            {"first.bin", std::string(5000, 'a')}, {"second.config", "[Package]\nSize=1\n"}, {"third", ""}};
        for (const auto& [name, bytes] : files) {
            const std::string source = folder.Write("src/" + name, bytes);
            const int fd = ::open(source.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            // The descriptor is read for exactly bytes.size() bytes; the empty "third" gives a
            // zero-length entry.
            const auto added = AddDeflatedEntry(out.Handle(), name, fd, bytes.size(), 0x5a212345, nullptr, nullptr);
            EXPECT_TRUE(added);
            ::close(fd);
            // A failed add still records an entry with 0, so the list keeps one item per file in
            // archive order, matching the entry numbering the damage cases expect.
            entries.push_back({name, added ? *added : 0, bytes.size()});
        }
        ASSERT_TRUE(out.Close());
        // bytes keeps the undamaged archive; each damage case copies it and patches the copy.
        bytes = ReadAll(path);
    }
    void Rewrite(const std::string& content) { WriteAll(path, content); }

    CTempFolder folder;
    std::string path, bytes;
    std::vector<ZipCheckEntry> entries;
};

TEST_F(ZipCheck, ArchivesThatAgreePass) {
    const Result<void> ours = CheckZipArchive(path, &entries);
    EXPECT_TRUE(ours.ok()) << ours.error().message;
    // Archives of other writers: Info-ZIP's (also with forced zip64 fields) and Python's.
    const std::string src = folder.Path("src");
    ASSERT_TRUE(RunQuietly("cd '" + src + "' && zip -q ../info.zip first.bin second.config third"));
    ASSERT_TRUE(RunQuietly("cd '" + src + "' && zip -q -fz ../info64.zip first.bin second.config"));
    ASSERT_TRUE(RunQuietly("cd '" + src + "' && python3 -c \"import zipfile; z = zipfile.ZipFile('../py.zip', 'w', "
                           "zipfile.ZIP_DEFLATED); z.write('first.bin'); "
                           "z.open('big', 'w', force_zip64=True).write(b'x' * 100); z.close()\""));
    // These archives are checked without an entries list, so only their own structure is judged.
    for (const char* name : {"info.zip", "info64.zip", "py.zip"}) {
        const Result<void> other = CheckZipArchive(folder.Path(name));
        EXPECT_TRUE(other.ok()) << name << ": " << other.error().message;
    }
}

struct Damage {
    const char* name;
    std::function<void(std::string&, const Layout&)> apply;
    // The case passes when this text appears anywhere in the error message.
    const char* problem;  // a part of the problem told
};
// Lets gtest print a case by its name instead of dumping the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class ZipCheckDamage : public ZipCheck, public ::testing::WithParamInterface<Damage> {};

TEST_P(ZipCheckDamage, IsFound) {
    std::string damaged = bytes;
    // The layout is parsed from the undamaged bytes, so every case patches at the original
    // positions, even cases that insert or remove bytes.
    GetParam().apply(damaged, Parse(bytes));
    Rewrite(damaged);
    const Result<void> result = CheckZipArchive(path, &entries);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find(GetParam().problem), std::string::npos) << result.error().message;
}

// Each case patches fields by the ZIP layout. Local headers keep the flags at 6, the CRC at 14 and
// the name from 30. Central headers keep the CRC at 16, the compressed size at 20 and the local
// offset at 42. The end record keeps the entry counts at 8 and 10 and the directory offset at 16.
// cutShort and trailingByte move the end record off the final 22 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipCheckDamage,
    ::testing::Values(
        Damage{"badOffset",
               [](std::string& b, const Layout& l) { Put32(b, l.central[1] + 42, Get32(b, l.central[1] + 42) + 1); },
               "entry 2 (second.config): its local header is said to be at"},
        // What a failed position query made minizip write.
        Damage{"offsetOfMinusOne", [](std::string& b, const Layout& l) { Put32(b, l.central[2] + 42, 0xffffffffu); },
               "entry 3 (third): a 32-bit field holds all ones"},
        Damage{"localCrc", [](std::string& b, const Layout& l) { b[l.local[0] + 14] ^= 1; }, "CRCs"},
        Damage{"localName", [](std::string& b, const Layout& l) { b[l.local[1] + 30] = 'S'; }, "names it Second"},
        Damage{"localFlags", [](std::string& b, const Layout& l) { b[l.local[2] + 6] ^= 1; }, "flags"},
        Damage{"centralSize",
               [](std::string& b, const Layout& l) { Put32(b, l.central[0] + 20, Get32(b, l.central[0] + 20) - 1); },
               "sizes"},
        Damage{"centralCrc", [](std::string& b, const Layout& l) {
                   // Both copies of the CRC are flipped so they still agree with each other; only
                   // the comparison with the entries list can catch the change.
                   b[l.central[1] + 16] ^= 1;
                   b[l.local[1] + 14] ^= 1;
               }, "CRC or size is not what was written"},
        Damage{"entryCount", [](std::string& b, const Layout& l) { b[l.end + 8] = b[l.end + 10] = 2; }, "2 entries"},
        Damage{"cutShort", [](std::string& b, const Layout&) { b.pop_back(); }, "no end of central directory"},
        Damage{"trailingByte", [](std::string& b, const Layout&) { b.push_back('\0'); }, "no end of central directory"},
        Damage{"gapBeforeDirectory",
               [](std::string& b, const Layout& l) {
                   // A byte inserted where the central directory starts pushes the directory and
                   // the end record one byte later.
                   b.insert(Get32(b, l.end + 16), 1, 'x');
                   // The end record moved with the insert, so its position is recomputed from the
                   // new size instead of being taken from l.
                   const std::size_t end = b.size() - 22;
                   // Raising the directory offset by one keeps the directory findable, leaving
                   // only the one-byte gap after the last entry's data to be reported.
                   Put32(b, end + 16, Get32(b, end + 16) + 1);
               },
               "the entries end at"},
        Damage{"directoryOffset", [](std::string& b, const Layout& l) { Put32(b, l.end + 16, Get32(b, l.end + 16) - 1); },
               "does not end where the end records start"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZipCheck, TellsAnArchiveThatCannotBeRead) {
    // A file that does not exist reports the system error number.
    const Result<void> missing = CheckZipArchive(folder.Path("none.zip"));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().errorNumber, ENOENT);
    // With nullptr the archive is checked on its own, so no entry names are compared.
    const Result<void> wrongNames = CheckZipArchive(path, nullptr);
    EXPECT_TRUE(wrongNames.ok());
    entries[0].name = "other.bin";
    // Renaming the first expected entry makes the same archive fail, which shows names are
    // compared when a list is given.
    EXPECT_FALSE(CheckZipArchive(path, &entries).ok());
}

}  // namespace
