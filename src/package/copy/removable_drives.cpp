// SPDX-License-Identifier: GPL-3.0-or-later
#include "removable_drives.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "copy/copy_texts.h"
#include "copy/copy_format.h"
#include "copy/udisks_drives.h"

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty string, which never equals "1" below.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// udev writes a label's unsafe bytes as \xHH in /dev/disk/by-label names.
std::string UnescapeLabel(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Decodes "\x" plus two hex digits into one byte, so "My\x20Disk" gives "My Disk"; any
        // other backslash is copied as it stands.
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 2])) && std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Resolves the device, then every link in /dev/disk/by-label, and returns the decoded name of the
// first link that resolves to the same node; empty when the device cannot be resolved, the folder
// cannot be read, or no link matches.
std::string LabelOf(const std::string& device) {
    std::error_code error;
    const fs::path real = fs::canonical(device, error);
    if (error) return {};
    // When the folder cannot be opened, error is set and the iterator is the end iterator, so the
    // loop does not run.
    for (const auto& link : fs::directory_iterator("/dev/disk/by-label", error)) {
        std::error_code ignored;
        if (fs::canonical(link.path(), ignored) == real) return UnescapeLabel(link.path().filename().string());
    }
    return {};
}

void FillSizes(RemovableDrive& drive) {
    struct statvfs vfs {};
    // On failure the sizes keep what they held: zero, or the size UDisks2 gave.
    if (::statvfs(drive.mountPoint.c_str(), &vfs) != 0) return;
    // f_frsize is the unit of f_blocks and f_bavail; f_bsize is used when it is 0.
    const std::uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    drive.size = static_cast<std::uint64_t>(vfs.f_blocks) * block;
    // f_bavail counts the blocks an unprivileged writer may use, leaving out those reserved for
    // root.
    drive.freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * block;
}

}  // namespace

std::vector<RemovableDrive> RemovableDrivesFromMounts(const std::vector<MountEntry>& mounts, const std::string& sysRoot) {
    std::vector<RemovableDrive> drives;
    for (const auto& mount : mounts) {
        // Major 0 marks mounts without a block device, such as proc or tmpfs.
        if (mount.major == 0) continue;  // no block device behind it
        std::error_code error;
        // /sys/dev/block/major:minor is a link into the device tree; resolving it gives the real
        // device folder, whose parent is the disk for a partition. A device without such an entry
        // is skipped.
        fs::path device = fs::canonical(
            fs::path(sysRoot) / "dev/block" / (std::to_string(mount.major) + ":" + std::to_string(mount.minor)), error);
        if (error) continue;
        // A partition's flags are those of its disk.
        const fs::path disk = fs::exists(device / "partition") ? device.parent_path() : device;
        // A "/usb" anywhere in the resolved path also counts, for USB disks whose removable flag
        // reads 0.
        const bool removable = FirstLine(disk / "removable") == "1" || disk.string().find("/usb") != std::string::npos;
        if (!removable) continue;
        // Only the first table entry for a mount point is kept; later entries on the same point
        // are dropped.
        if (std::any_of(drives.begin(), drives.end(), [&](const RemovableDrive& d) { return d.mountPoint == mount.mountPoint; }))
            continue;
        RemovableDrive drive;
        drive.mountPoint = mount.mountPoint;
        drive.device = mount.source;
        drive.fileSystem = mount.fileSystem;
        drives.push_back(std::move(drive));
    }
    // Sorted by mount point, byte by byte.
    std::sort(drives.begin(), drives.end(), [](const auto& a, const auto& b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

Result<std::vector<RemovableDrive>> ListRemovableDrives() {
    std::vector<RemovableDrive> drives;
    // A UDisks2 answer is used even when its list is empty; the mount table is read only when
    // UDisks2 cannot be reached or its reply cannot be read.
    if (auto listed = UDisksRemovableDrives()) {
        drives = std::move(*listed);
    } else {
        auto table = ReadMountTable();
        // The mount table's path, text and errno are kept, but the failure is reported under the
        // drive-listing step.
        if (!table) return Failure{kStepDrives, table.error().path, table.error().message, table.error().errorNumber};
        drives = RemovableDrivesFromMounts(*table, "/sys");
        // Labels are looked up only on this path; UDisks2 already supplies IdLabel.
        for (auto& drive : drives) drive.label = LabelOf(drive.device);
    }
    // For both sources, statvfs of the mount point replaces the size whenever it succeeds.
    for (auto& drive : drives) FillSizes(drive);
    // UDisks2 drives come in object path order, so the list is sorted by mount point here for both
    // sources.
    std::sort(drives.begin(), drives.end(), [](const auto& a, const auto& b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

std::optional<RemovableDrive> DriveHolding(const std::vector<RemovableDrive>& drives, const std::string& path) {
    // Any failure of MountOf (path gone, table unreadable, no matching mount) gives no drive.
    auto mount = MountOf(path);
    if (!mount) return std::nullopt;
    for (const auto& drive : drives)
        if (drive.mountPoint == mount->mountPoint) return drive;
    return std::nullopt;
}

Result<std::string> EjectDrive(const RemovableDrive& drive) {
    // A non-empty udisksBlock marks a drive that UDisks2 listed; the success text names its label,
    // or its mount point when it has none.
    if (!drive.udisksBlock.empty()) {
        auto ejected = UDisksEject(drive);
        if (!ejected) return std::move(ejected).error();
        return Format(UiText(kSafeToRemoveFormat).c_str(), drive.label.empty() ? drive.mountPoint : drive.label);
    }
    // No UDisks2: what is cached goes to the drive, then its file system is unmounted.
    const int folder = ::open(drive.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened, the sync is skipped and the unmount is still tried.
    if (folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
    // With flags 0 a busy file system is not detached, and the call fails with its errno.
    if (::umount2(drive.mountPoint.c_str(), 0) != 0) return FailureFromErrno(kStepPowerOff, drive.mountPoint, AtPath(UiText(kPowerOffFailed), drive.mountPoint));
    return Format(UiText(kUnmountedOnlyFormat).c_str(), drive.mountPoint);
}

std::string DriveLine(const RemovableDrive& drive) {
    // Tab-separated fields: mount point, label or "-", file system or "?", size, then free space.
    std::string line = drive.mountPoint + "\t" + (drive.label.empty() ? "-" : drive.label) + "\t" +
                       (drive.fileSystem.empty() ? "?" : drive.fileSystem) + "\t" + HumanSize(drive.size) + "\t" +
                       HumanSize(drive.freeBytes);
    return line;
}
