// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "archive/deflated_entry.h"
#include "model_package/package_set.h"
#include "support/scratch_dir.h"
#include "support/zip_entries.h"

namespace {

const std::string kSupport = "python3 " RC_TEST_DATA_DIR "/../support/";
constexpr const char* kPassword = "qovmt";

std::array<unsigned char, 10> RandomHead(std::size_t, const std::string&, std::uint32_t crc, std::uint64_t) {
    const auto header = CZipCrypto::MakeHeader(crc);
    std::array<unsigned char, 10> head{};
    std::copy_n(header.begin(), head.size(), head.begin());
    return head;
}

std::uint32_t Crc(const std::string& bytes) {
    return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                              static_cast<uInt>(bytes.size())));
}

// An entry's plain bytes as Info-ZIP's unzip decrypts them (Debian's minizip reader
// cannot decrypt on 64-bit).
std::string ReadEntry(const std::string& zip, const std::string& name) {
    std::string out;
    const std::string command = "unzip -p -P " + std::string(kPassword) + " " + zip + " " + name;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "<no unzip>";
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (::pclose(pipe) != 0) return "<unzip failed>";
    return out;
}

class PackageSet : public ::testing::Test {
protected:
    // Adds a source file of these bytes to set as name; the digest it was taken with
    // may be given wrong on purpose.
    Result<void> AddFile(CPackageSet& set, const std::string& name, const std::string& bytes,
                                std::uint32_t crc, std::uint64_t size) {
        WriteAll("source.bin", bytes);
        const int fd = ::open("source.bin", O_RDONLY);
        const auto result = set.AddSource(name, fd, crc, size, 0x5a210000, nullptr);
        ::close(fd);
        return result;
    }

    CScratchDir dir;
};

// Each package holds its own small entries and the shared one, deflated once: the same
// compressed size everywhere, encrypted differently, readable by independent tools.
TEST_F(PackageSet, PackagesShareTheDeflatedDataAndEachOpensWithThePassword) {
    const std::vector<std::string> paths = {"a.zip", "b.zip", "c.zip"};
    CPackageSet set(paths, kPassword, RandomHead, nullptr);
    ASSERT_TRUE(set.Open());
    std::string media(3 << 20, '\0');
    for (std::size_t i = 0; i < media.size(); ++i) media[i] = static_cast<char>((i * 2654435761u) >> 13);
    ASSERT_TRUE(set.AddBytes({"Policy2.xml", "Policy2.xml", "media_policy.config"}, {"<a/>", "<a/>", "<c/>"}, 0x5a210000));
    ASSERT_TRUE(AddFile(set, "TavroVideo0.mp4", media, Crc(media), media.size()));
    ASSERT_TRUE(AddFile(set, "TavroPicture0.png", "", 0, 0));
    ASSERT_TRUE(set.Close());
    EXPECT_EQ(set.Error(), "");

    std::vector<std::vector<ZipEntryInfo>> entries(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        ASSERT_TRUE(ReadZipEntries(paths[i], entries[i]));
        ASSERT_EQ(entries[i].size(), 3u);
        EXPECT_EQ(entries[i][1].name, "TavroVideo0.mp4");
        for (const auto& e : entries[i]) {
            EXPECT_EQ(e.flag & 1, 1u) << e.name;
            EXPECT_EQ(e.method, 8u) << e.name;
            EXPECT_EQ(e.dosDate, 0x5a210000u) << e.name;
            // The decrypted header ends in the CRC's top two bytes, which readers check.
            ASSERT_EQ(e.head.size(), 12u) << e.name;
            CZipCrypto crypto(kPassword);
            std::vector<unsigned char> head = e.head;
            crypto.Decrypt(head.data(), head.size());
            EXPECT_EQ(head[11], e.crc >> 24) << e.name;
            EXPECT_EQ(head[10], (e.crc >> 16) & 0xff) << e.name;
        }
        // An empty file: the header and one empty stored block, nothing else.
        EXPECT_EQ(entries[i][2].compressed, 12u + 5u);
        EXPECT_EQ(ReadEntry(paths[i], entries[i][0].name), i == 2 ? "<c/>" : "<a/>");
        EXPECT_TRUE(ReadEntry(paths[i], "TavroVideo0.mp4") == media);
        EXPECT_EQ(ReadEntry(paths[i], "TavroPicture0.png"), "");
        EXPECT_EQ(entries[i][1].compressed, entries[0][1].compressed);
        EXPECT_TRUE(RunQuietly("unzip -tq -P qovmt " + paths[i]));
        EXPECT_TRUE(RunQuietly("7z t -pqovmt " + paths[i]));
        EXPECT_TRUE(RunQuietly(kSupport + "zip_read_all.py --pwd qovmt " + paths[i]));
        EXPECT_TRUE(RunQuietly(kSupport + "zip_headers_agree.py " + paths[i]));
    }
    EXPECT_EQ(entries[0][0].name, "Policy2.xml");
    EXPECT_EQ(entries[2][0].name, "media_policy.config");
    // Ten random bytes per header: the packages' encryption differs.
    EXPECT_NE(entries[0][1].head, entries[1][1].head);
}

// A source that reads otherwise than it was digested, or a stop asked for, ends the
// entry at once with its own result.
TEST_F(PackageSet, ChangedSourceOrCancelStopsTheEntry) {
    const std::string bytes(100000, 'x');
    struct Case {
        const char* what;
        std::uint32_t crc;
        std::uint64_t size;
        bool cancel;
        const char* expected;  // the step it stops at
    };
    const Case cases[] = {
        {"other bytes", Crc(bytes) ^ 1, bytes.size(), false, kEntryChangedStep},
        {"grown", Crc(bytes), bytes.size() - 1, false, kEntryChangedStep},
        {"shrunk", Crc(bytes), bytes.size() + 1, false, kEntryChangedStep},
        {"cancelled", Crc(bytes), bytes.size(), true, kEntryCancelledStep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> cancel{c.cancel};
        CPackageSet set({"a.zip", "b.zip"}, kPassword, RandomHead, &cancel);
        ASSERT_TRUE(set.Open());
        const auto added = AddFile(set, "TavroVideo0.mp4", bytes, c.crc, c.size);
        ASSERT_FALSE(added);
        EXPECT_STREQ(added.error().step.c_str(), c.expected);
    }
}

TEST_F(PackageSet, ArchiveThatCannotBeCreatedIsNamed) {
    CPackageSet set({"a.zip", "missing/b.zip"}, kPassword, RandomHead, nullptr);
    const auto opened = set.Open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, "error opening missing/b.zip");
    EXPECT_EQ(set.Error(), "error opening missing/b.zip");
}

}  // namespace
