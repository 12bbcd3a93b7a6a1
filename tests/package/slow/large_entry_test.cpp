// Entries past the 32-bit limits: a 3 GiB and a 5 GiB file (sparse, so the disk
// holds only the archive) must come out readable by independent tools, with and
// without a password, with local and central headers in agreement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "archive/zip_check.h"
#include "archive/zip_writer.h"
#include "support/recording_window.h"
#include "support/scratch_dir.h"
#include "support/zip_entries.h"

namespace {

const std::string kSupport = "python3 " RC_TEST_DATA_DIR "/../support/";

void MakeSparseFile(const char* path, off_t size) {
    int fd = ::open(path, O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    // A little data at the end so the CRC is not that of zeros alone.
    ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
    ::close(fd);
}

class LargeEntryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LargeEntryTest, ToolsReadEntriesBeyondFourGiB) {
    const char* password = GetParam();
    CScratchDir dir;
    CRecordingWindow window;
    WriteAll("small.txt", "small\n");
    MakeSparseFile("three.bin", off_t{3} << 30);
    MakeSparseFile("five.bin", off_t{5} << 30);
    WriteAll("after.txt", "after\n");
    ZipFileList list;
    for (const char* name : {"small.txt", "three.bin", "five.bin", "after.txt"})
        list.Add(name, "/mnt/flash/mediafiles/", "1.0.0");
    list.Add("Package.xml");

    CZipWriter writer(1, -1, 1, "big.zip", password, window);
    ASSERT_EQ(writer.PackWithManifest(&list), 1);
    EXPECT_TRUE(window.Messages().empty());

    const std::string manifest = ReadAll("Package.xml");
    EXPECT_NE(manifest.find("Name=\"three.bin\""), std::string::npos);
    EXPECT_NE(manifest.find("Size=\"3221225472\""), std::string::npos);
    EXPECT_NE(manifest.find("Size=\"5368709120\""), std::string::npos);

    const std::string pw = password ? password : "";
    EXPECT_TRUE(RunQuietly((password ? "unzip -t -P " + pw : "unzip -t") + " big.zip"));
    EXPECT_TRUE(RunQuietly((password ? "7z t -p" + pw : "7z t") + " big.zip"));
    // Pure-Python decryption is slow: with a password, big entries are read in part.
    EXPECT_TRUE(RunQuietly(kSupport + "zip_read_all.py" +
                           (password ? " --pwd " + pw + " --limit 16777216" : "") + " big.zip"));
    EXPECT_TRUE(RunQuietly(kSupport + "zip_headers_agree.py big.zip"));
    const ZipCheckResult check = CheckZipArchive("big.zip");
    EXPECT_TRUE(check.whole) << check.problem;
}

INSTANTIATE_TEST_SUITE_P(Archive, LargeEntryTest, ::testing::Values(nullptr, "qovmt"),
                         [](const auto& info) { return std::string(info.param ? "Password" : "Plain"); });

}  // namespace
