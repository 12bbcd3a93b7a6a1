// SPDX-License-Identifier: GPL-3.0-or-later
// The copy on real file systems, mounted from images: ext4 on a loop device, FAT with
// the kernel's vfat or through fusefat. Root only; elsewhere they skip and say why.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

#include "copy/copy_bundle.h"
#include "copy/copy_texts.h"
#include "copy/mount_table.h"
#include "copy_kit.h"
#include "scratch_medium.h"
#include "sha256.h"

namespace {

// Gives the test names below and the skip message.
const char* KindName(MediumKind kind) { return kind == MediumKind::Ext4 ? "Ext4" : "Fat"; }

// Parameterised by MediumKind, so every test here runs once on an ext4 image and once on a FAT
// image.
class CopyOnMedium : public ::testing::TestWithParam<MediumKind> {
protected:
    // A medium of megabytes, or a skip with the reason.
    bool Mount(unsigned megabytes = 48) {
        // The fixture holds the medium so it stays mounted until the test ends; its destructor
        // unmounts it and removes the image.
        medium = std::make_unique<CScratchMedium>(GetParam(), megabytes);
        return medium->Ready();
    }
    // Runs the real CopyBundle onto the medium's mount point. afterWrite, when given, goes into
    // the request; the flipped-byte test uses it to change the temporary file. Progress reaches
    // onProgress only when a test has set one, so a test can act in the middle of a copy.
    Result<CopyOutcome> Copy(const std::string& bundle, std::function<void(const std::string&)> afterWrite = {}) {
        return CopyBundle({bundle, medium->Path(), std::move(afterWrite)}, cancel,
                          [this](const JobProgress& p) {
                              if (onProgress) onProgress(p);
                          });
    }
    // After a failed copy the medium must be as before: the earlier bundle's bytes unchanged and
    // no other file, such as a leftover temporary. lost+found (made by mkfs.ext4) and RCTEST (the
    // FAT label, which fusefat lists as an entry) are removed from the listing first.
    void ExpectEarlierBundleOnly() {
        EXPECT_EQ(ReadAll(medium->Path("TavroUpdate.zip")), earlier);
        std::vector<std::string> names = Names(medium->Path());
        std::erase_if(names, [](const std::string& n) { return n == "lost+found" || n == "RCTEST"; });
        EXPECT_EQ(names, std::vector<std::string>{"TavroUpdate.zip"});
    }

    CTempFolder source;
    std::unique_ptr<CScratchMedium> medium;
    std::atomic<bool> cancel{false};
    std::function<void(const JobProgress&)> onProgress;
    // Seed 7 and a small size make it differ from every bundle copied in, so finding it proves it
    // was not replaced.
    const std::string earlier = CopyTestBundle(2000, 7);
};

// GTEST_SKIP returns from the test body, so this must stand as a statement at the top of a test.
// The message carries the medium's own reason.
#define MOUNT_OR_SKIP(...) \
    if (!Mount(__VA_ARGS__)) GTEST_SKIP() << "no " << KindName(GetParam()) << " medium: " << medium->Why()

// Written, read back from the medium and checked; the earlier bundle replaced.
TEST_P(CopyOnMedium, ReplacesTheEarlierBundleWithAVerifiedCopy) {
    MOUNT_OR_SKIP();
    WriteAll(medium->Path("TavroUpdate.zip"), earlier);
    // 6 MiB of media, so the copy spans several write windows.
    const std::string bytes = CopyTestBundle(6 << 20);
    const auto copied = Copy(source.Write("TavroUpdate.zip", bytes));
    // On failure, prints the message together with the strerror text of the saved errno.
    ASSERT_TRUE(copied) << copied.error().message << ": " << std::strerror(copied.error().errorNumber);
    EXPECT_EQ(copied->sha256, Sha256Hex(bytes.data(), bytes.size()));
    // On the Fat run the file system reported can be vfat or fuse.fusefat, and IsFatFileSystem
    // accepts both.
    EXPECT_EQ(IsFatFileSystem(copied->fileSystem), GetParam() == MediumKind::Fat) << copied->fileSystem;
    EXPECT_EQ(copied->mountPoint, medium->Path());
    EXPECT_EQ(ReadAll(medium->Path("TavroUpdate.zip")), bytes);
}

// Not enough room while the earlier bundle is still there: nothing is written.
TEST_P(CopyOnMedium, TooSmallFailsCleanly) {
    // An 8 MiB image cannot take a bundle of 9 << 20 media bytes beside the earlier one, so the
    // copy must end with ENOSPC and name the file.
    MOUNT_OR_SKIP(8);
    WriteAll(medium->Path("TavroUpdate.zip"), earlier);
    const auto copied = Copy(source.Write("TavroUpdate.zip", CopyTestBundle(9 << 20)));
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().errorNumber, ENOSPC);
    EXPECT_NE(copied.error().message.find("TavroUpdate.zip"), std::string::npos) << copied.error().message;
    ExpectEarlierBundleOnly();
}

TEST_P(CopyOnMedium, ReadOnlyMountFailsWithTheReason) {
    MOUNT_OR_SKIP();
    WriteAll(medium->Path("TavroUpdate.zip"), earlier);
    // From here the earlier bundle can still be read, but nothing can be written.
    ASSERT_TRUE(medium->RemountReadOnly());
    const auto copied = Copy(source.Write("TavroUpdate.zip", CopyTestBundle(1000)));
    ASSERT_FALSE(copied);
    // rfind(text, 0) == 0 is true only when the message starts with kTargetReadOnly.
    EXPECT_EQ(copied.error().message.rfind(kTargetReadOnly, 0), 0u) << copied.error().message;
    EXPECT_EQ(copied.error().errorNumber, EROFS);
    ExpectEarlierBundleOnly();
}

TEST_P(CopyOnMedium, CancelMidCopyLeavesTheEarlierBundle) {
    MOUNT_OR_SKIP();
    WriteAll(medium->Path("TavroUpdate.zip"), earlier);
    const std::string bytes = CopyTestBundle(8 << 20);
    onProgress = [&](const JobProgress& p) {
        // Raises the atomic CopyBundle was given once 3 MiB of the 8 MiB are reported done, so the
        // cancel lands mid-copy.
        if (p.done >= 3u << 20) cancel = true;
    };
    const auto copied = Copy(source.Write("TavroUpdate.zip", bytes));
    ASSERT_FALSE(copied);
    EXPECT_TRUE(IsCancelled(copied.error())) << copied.error().message;
    ExpectEarlierBundleOnly();
}

// A byte that changes on the medium after the write is caught by the read back.
TEST_P(CopyOnMedium, AFlippedByteIsCaughtByTheReadBack) {
    MOUNT_OR_SKIP();
    WriteAll(medium->Path("TavroUpdate.zip"), earlier);
    const std::string bytes = CopyTestBundle(2 << 20);
    // The callback gets the temporary file's path. It flips the lowest bit of the byte at 1 MiB
    // and fsyncs, so the read back sees the changed byte.
    const auto copied = Copy(source.Write("TavroUpdate.zip", bytes), [](const std::string& temp) {
        const int fd = ::open(temp.c_str(), O_RDWR | O_CLOEXEC);
        unsigned char byte = 0;
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_EQ(::pread(fd, &byte, 1, 1 << 20), 1);
        byte ^= 0x01;
        ASSERT_EQ(::pwrite(fd, &byte, 1, 1 << 20), 1);
        ::fsync(fd);
        ::close(fd);
    });
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message.rfind(kReadBackDigest, 0), 0u) << copied.error().message;
    ExpectEarlierBundleOnly();
}

// The name generator makes the tests read Ext4 and Fat instead of numbered indexes.
INSTANTIATE_TEST_SUITE_P(FileSystems, CopyOnMedium, ::testing::Values(MediumKind::Ext4, MediumKind::Fat),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// 4 GiB on FAT is refused before a byte is read; a sparse file has the size.
TEST(CopyToFat, FourGibIsRefusedUpFrontWithWhatToDo) {
    // Not parameterised: only FAT is checked, because FAT cannot hold a file of 4 GiB.
    CScratchMedium medium(MediumKind::Fat, 16);
    if (!medium.Ready()) GTEST_SKIP() << "no FAT medium: " << medium.Why();
    CTempFolder source;
    const std::string bundle = source.Path("TavroUpdate.zip");
    WriteAll(bundle, "");
    // truncate makes a sparse 4 GiB file, so no data is written to the source folder.
    ASSERT_EQ(::truncate(bundle.c_str(), static_cast<off_t>(4ull << 30)), 0);
    std::atomic<bool> cancel{false};
    int reports = 0;
    const auto copied = CopyBundle({bundle, medium.Path(), {}}, cancel, [&](const JobProgress&) { ++reports; });
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().errorNumber, EFBIG);
    EXPECT_NE(copied.error().message.find("exFAT"), std::string::npos) << copied.error().message;
    EXPECT_NE(copied.error().message.find("ext4"), std::string::npos);
    // No progress report at all shows the refusal came before any byte was read.
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(Names(medium.Path()).size(), medium.Fuse() ? 1u : 0u);  // fusefat shows the volume label
}

}  // namespace
