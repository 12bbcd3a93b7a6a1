// SPDX-License-Identifier: GPL-3.0-or-later
// Entries past the 32-bit limits: a 3 GiB and a 5 GiB file (sparse, so the disk
// holds only the archive) must come out readable by independent tools, in encrypted
// packages and in a plain archive like the bundle, with local and central headers in
// agreement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "archive/deflated_entry.h"
#include "archive/zip_check.h"
#include "model_package/package_set.h"
#include "support/scratch_dir.h"
#include "support/zip_entries.h"

namespace {

const std::string kSupport = "python3 " RC_TEST_DATA_DIR "/../support/";
const char* const kFiles[] = {"small.txt", "three.bin", "five.bin", "after.txt"};

void MakeSparseFile(const char* path, off_t size) {
    int fd = ::open(path, O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    // A little data at the end so the CRC is not that of zeros alone.
    ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
    ::close(fd);
}

// CRC and size of a file, as the digest pass finds them.
void Digest(const char* path, std::uint32_t& crc, std::uint64_t& size) {
    int fd = ::open(path, O_RDONLY);
    std::vector<unsigned char> buffer(1 << 20);
    uLong sum = 0;
    size = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0; size += static_cast<std::uint64_t>(n))
        sum = ::crc32(sum, buffer.data(), static_cast<uInt>(n));
    ::close(fd);
    crc = static_cast<std::uint32_t>(sum);
}

void MakeFiles() {
    WriteAll("small.txt", "small\n");
    MakeSparseFile("three.bin", off_t{3} << 30);
    MakeSparseFile("five.bin", off_t{5} << 30);
    WriteAll("after.txt", "after\n");
}

bool ToolsAccept(const std::string& zip, const char* password) {
    const std::string pw = password ? password : "";
    // Pure-Python decryption is slow: with a password, big entries are read in part.
    return RunQuietly((password ? "unzip -t -P " + pw : "unzip -t") + " " + zip) &&
           RunQuietly((password ? "7z t -p" + pw : "7z t") + " " + zip) &&
           RunQuietly(kSupport + "zip_read_all.py" + (password ? " --pwd " + pw + " --limit 16777216" : "") + " " +
                      zip) &&
           RunQuietly(kSupport + "zip_headers_agree.py " + zip) && CheckZipArchive(zip).ok();
}

TEST(LargeEntries, PackagesHoldEntriesBeyondFourGiB) {
    CScratchDir dir;
    MakeFiles();
    auto head = [](std::size_t, const std::string&, std::uint32_t crc, std::uint64_t) {
        const auto header = CZipCrypto::MakeHeader(crc);
        std::array<unsigned char, 10> out{};
        std::copy_n(header.begin(), out.size(), out.begin());
        return out;
    };
    CPackageSet set({"a.zip", "b.zip"}, "qovmt", head, nullptr);
    ASSERT_TRUE(set.Open());
    for (const char* name : kFiles) {
        std::uint32_t crc;
        std::uint64_t size;
        Digest(name, crc, size);
        const int fd = ::open(name, O_RDONLY);
        EXPECT_TRUE(set.AddSource(name, fd, crc, size, 0x5a210000, nullptr)) << name;
        ::close(fd);
    }
    ASSERT_TRUE(set.Close());
    EXPECT_TRUE(ToolsAccept("a.zip", "qovmt"));
    EXPECT_TRUE(ToolsAccept("b.zip", "qovmt"));
}

TEST(LargeEntries, PlainArchiveHoldsEntriesBeyondFourGiB) {
    CScratchDir dir;
    MakeFiles();
    zipFile zf = zipOpen64("plain.zip", APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const char* name : kFiles) {
        std::uint32_t digested;
        std::uint64_t size;
        Digest(name, digested, size);
        const int fd = ::open(name, O_RDONLY);
        const auto added = AddDeflatedEntry(zf, name, fd, size, 0x5a210000, nullptr, nullptr);
        EXPECT_TRUE(added) << name;
        EXPECT_EQ(added ? *added : 0, digested) << name;
        ::close(fd);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
    EXPECT_TRUE(ToolsAccept("plain.zip", nullptr));
}

}  // namespace
