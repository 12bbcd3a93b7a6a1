// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "copy/mount_table.h"
#include "copy/target_check.h"
#include "support/temp_folder.h"

namespace {

// Five lines, of which only the three well-formed ones must come out; "broken line" and the line
// with nothing after "-" are dropped. The first line has a \040 escape in its mount point and one
// optional field. The second has two optional fields, so the file system has to be found after "-"
// and not at a fixed column.
TEST(MountInfo, FieldsEscapesAndOptionalFields) {
    const std::string text =
        "36 35 98:0 /mnt1 /mnt/parent\\040dir rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "40 28 8:17 / /media/op/STICK ro,nosuid shared:5 master:2 - vfat /dev/sdb1 ro,fmask=0022\n"
        "46 28 0:41 / /tmp/fat rw,relatime - fuse.fusefat fusefat rw,user_id=0\n"
        "broken line\n"
        "47 28 0:42 / /x rw - \n";
    const auto entries = ParseMountInfo(text);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].mountPoint, "/mnt/parent dir");
    EXPECT_EQ(entries[0].fileSystem, "ext3");
    EXPECT_FALSE(entries[0].readOnly);
    EXPECT_EQ(entries[1].major, 8u);
    EXPECT_EQ(entries[1].minor, 17u);
    EXPECT_EQ(entries[1].source, "/dev/sdb1");
    EXPECT_TRUE(entries[1].readOnly);
    EXPECT_EQ(entries[2].fileSystem, "fuse.fusefat");
}

TEST(MountInfo, FatIsKnownByEveryName) {
    for (const char* fat : {"vfat", "msdos", "fuse.fusefat"}) EXPECT_TRUE(IsFatFileSystem(fat)) << fat;
    // exfat and the empty name must not count as FAT.
    for (const char* other : {"exfat", "ext4", "fuseblk", "ntfs3", ""}) EXPECT_FALSE(IsFatFileSystem(other)) << other;
}

// The mount of a folder is found in this process's own table.
TEST(MountInfo, MountOfAFolderIsTheOneHoldingIt) {
    CTempFolder folder;
    const auto mount = MountOf(folder.Path());
    ASSERT_TRUE(mount) << mount.error().message;
    // The mount point must be a path prefix of the folder. "/" is compared as it is, because
    // appending "/" to it would give "//".
    EXPECT_EQ(folder.Path().rfind(mount->mountPoint == "/" ? "/" : mount->mountPoint + "/", 0), 0u) << mount->mountPoint;
    EXPECT_FALSE(mount->fileSystem.empty());
}

// Worked: 1 byte on 4096-byte blocks rounds up to one block, plus one block for the folder, giving
// 8192. 4097 bytes on 512-byte blocks take nine blocks (4608), plus one.
TEST(TargetRoom, WholeBlocksAndOneForTheFolder) {
    EXPECT_EQ(RoomFor(0, 4096), 4096u);
    EXPECT_EQ(RoomFor(1, 4096), 8192u);
    EXPECT_EQ(RoomFor(4096, 4096), 8192u);
    EXPECT_EQ(RoomFor(4097, 512), 4608u + 512u);
}

}  // namespace
