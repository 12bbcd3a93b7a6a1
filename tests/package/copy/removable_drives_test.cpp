// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "copy/removable_drives.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A sysfs of three disks: a USB stick with a partition (removable 0, as many report),
// a card reader's disk (removable 1) and a fixed disk.
class FakeSys : public ::testing::Test {
protected:
    // Each dev/block/<major:minor> link points into devices/, as in sysfs, so a mount's numbers
    // lead to its device folder. sdb sits under usb1 with removable 0, mmcblk0 has removable 1,
    // and sda under ata1 is a fixed disk.
    void SetUp() override {
        Disk("devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/block/sdb", "0", "8:16");
        Partition("devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/block/sdb/sdb1", "8:17");
        Disk("devices/platform/mmc/block/mmcblk0", "1", "179:0");
        Disk("devices/pci0000:00/0000:00:17.0/ata1/host0/block/sda", "0", "8:0");
        Partition("devices/pci0000:00/0000:00:17.0/ata1/host0/block/sda/sda2", "8:2");
    }
    // A disk folder carries a removable file; a partition folder carries a partition file instead
    // and none of its own.
    void Disk(const std::string& path, const std::string& removable, const std::string& number) {
        sys.Write(path + "/removable", removable + "\n");
        Link(path, number);
    }
    void Partition(const std::string& path, const std::string& number) {
        sys.Write(path + "/partition", "1\n");
        Link(path, number);
    }
    void Link(const std::string& path, const std::string& number) {
        fs::create_directories(sys.Path("dev/block"));
        // The link is relative: "../../" climbs from dev/block back to the fake root.
        fs::create_symlink("../../" + path, sys.Path("dev/block/" + number));
    }
    CTempFolder sys;
};

TEST_F(FakeSys, RemovableOrUsbDisksAreListedFixedOnesAreNot) {
    // Values read as major, minor, mount point, file system, device and read-only. 0:41 has no
    // link in the fake sysfs.
    const std::vector<MountEntry> mounts = {
        {8, 2, "/", "ext4", "/dev/sda2", false},
        {8, 17, "/media/op/STICK", "vfat", "/dev/sdb1", false},
        {179, 0, "/media/op/CARD", "exfat", "/dev/mmcblk0", false},
        {0, 41, "/tmp/fat", "fuse.fusefat", "fusefat", false},
        {8, 17, "/media/op/STICK", "vfat", "/dev/sdb1", false},  // mounted twice on one place
    };
    const auto drives = RemovableDrivesFromMounts(mounts, sys.Path());
    // The root on sda2 is on a fixed disk and the fuse mount has no block device, so two remain.
    // The STICK mount listed twice comes out once, and CARD comes before STICK although the input
    // has STICK first.
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].mountPoint, "/media/op/CARD");
    EXPECT_EQ(drives[0].fileSystem, "exfat");
    EXPECT_EQ(drives[1].mountPoint, "/media/op/STICK");
    EXPECT_EQ(drives[1].device, "/dev/sdb1");
}

}  // namespace
