// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small file system image mounted for the copy tests, as root: ext4 or FAT on a loop
// device with the kernel's driver, or FAT through fusefat where the kernel has no vfat.
// Everything (mount, loop device, image) goes when the object does.

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

// Fat can end up on the kernel's vfat or on fusefat; Fuse() tells which.
enum class MediumKind { Ext4, Fat };

// Lines of /proc/filesystems are an optional "nodev", a tab and a name. A match needs the name at
// the end of the line, preceded by a tab or space, so a longer name that only ends in it does not
// count. An unreadable file gives false.
inline bool KernelHas(const std::string& fileSystem) {
    std::ifstream in("/proc/filesystems");
    std::string line;
    while (std::getline(in, line))
        if (line.size() > fileSystem.size() && line.compare(line.size() - fileSystem.size(), fileSystem.size(), fileSystem) == 0 &&
            (line[line.size() - fileSystem.size() - 1] == '\t' || line[line.size() - fileSystem.size() - 1] == ' '))
            return true;
    return false;
}

// Output is thrown away; true only for an exit status of zero.
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A loop device bound to an image file.
class CLoopDevice {
public:
    // Empty Path() when no loop device could be had.
    explicit CLoopDevice(const std::string& image) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
        // Other processes take free devices too: try again when one was taken first.
        for (int attempt = 0; control >= 0 && file >= 0 && attempt < 20 && m_fd < 0; ++attempt) {
            // A free number can be bound by another process before LOOP_SET_FD, which is why the
            // loop allows up to 20 tries.
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) break;
            const std::string path = "/dev/loop" + std::to_string(number);
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) continue;
            if (::ioctl(fd, LOOP_SET_FD, file) == 0) {
                m_fd = fd;
                m_path = path;
            } else {
                ::close(fd);
            }
        }
        // Once bound, the loop device holds its own reference to the image, so both descriptors
        // can be closed.
        if (file >= 0) ::close(file);
        if (control >= 0) ::close(control);
    }
    // m_fd below zero means no device was bound, so there is nothing to detach.
    ~CLoopDevice() {
        if (m_fd < 0) return;
        ::ioctl(m_fd, LOOP_CLR_FD, 0);
        ::close(m_fd);
    }
    // Not copyable: two owners would detach the same device twice.
    CLoopDevice(const CLoopDevice&) = delete;
    CLoopDevice& operator=(const CLoopDevice&) = delete;
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

class CScratchMedium {
public:
    // megabytes: the image's size. Check Ready() (and Why() when it is not).
    CScratchMedium(MediumKind kind, unsigned megabytes) : m_kind(kind) {
        // Without root, m_mounted stays false, so Ready() is false and no image is made.
        if (::geteuid() != 0) {
            m_why = "needs root (loop devices and mounts)";
            return;
        }
        m_image = m_folder.Path("medium.img");
        m_mountPoint = m_folder.Path("mnt");
        ::mkdir(m_mountPoint.c_str(), 0755);
        std::ofstream(m_image).close();
        // An empty file truncated to megabytes << 20 gives a sparse image; the default 48 gives 48
        // MiB.
        if (::truncate(m_image.c_str(), static_cast<off_t>(megabytes) << 20) != 0) {
            m_why = "cannot make the image";
            return;
        }
        if (kind == MediumKind::Ext4) {
            // -F works on a regular file instead of a device. -m 0 reserves no blocks for root, so
            // the whole image counts toward the no-room test.
            if (!Run("mkfs.ext4 -q -F -m 0 " + m_image)) {
                m_why = "mkfs.ext4 failed (e2fsprogs)";
                return;
            }
            MountLoop("ext4");
            return;
        }
        // The label RCTEST is what fusefat lists as an entry in the mount's root.
        if (!Run("mkfs.vfat -n RCTEST " + m_image)) {
            m_why = "mkfs.vfat failed (dosfstools)";
            return;
        }
        // A failed modprobe is ignored: the second check decides between the kernel driver and
        // fusefat.
        if (!KernelHas("vfat")) Run("modprobe vfat");
        if (KernelHas("vfat")) {
            MountLoop("vfat");
            return;
        }
        // fusefat mounts the image itself, with no loop device.
        if (!Run("fusefat -o rw+ " + m_image + " " + m_mountPoint)) {
            m_why = "no vfat in this kernel and fusefat failed (fusefat, /dev/fuse)";
            return;
        }
        // m_fuse makes Unmount and RemountReadOnly take fusefat's way.
        m_fuse = true;
        m_mounted = true;
    }
    // Unmount runs first. Members then go in reverse order, so the loop device is detached before
    // m_folder removes the image.
    ~CScratchMedium() { Unmount(); }
    CScratchMedium(const CScratchMedium&) = delete;
    CScratchMedium& operator=(const CScratchMedium&) = delete;

    bool Ready() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    const std::string& Path() const { return m_mountPoint; }
    std::string Path(const std::string& name) const { return m_mountPoint + "/" + name; }
    bool Fuse() const { return m_fuse; }

    // The same file system again, read-only.
    bool RemountReadOnly() {
        if (m_fuse) {
            Unmount();
            m_mounted = Run("fusefat -o ro " + m_image + " " + m_mountPoint);
            return m_mounted;
        }
        return ::mount(nullptr, m_mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    // m_loop is kept so that the device lives as long as the mount.
    void MountLoop(const char* type) {
        m_loop = std::make_unique<CLoopDevice>(m_image);
        if (m_loop->Path().empty()) {
            m_why = "no loop device available";
            return;
        }
        if (::mount(m_loop->Path().c_str(), m_mountPoint.c_str(), type, 0, nullptr) != 0) {
            // errno from the failed mount goes into the reason shown on skip.
            m_why = std::string("cannot mount ") + type + ": " + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    // fusefat is tried with fusermount first; if that fails, or for kernel mounts, umount2 is
    // used. If the mount is busy, MNT_DETACH detaches it lazily so teardown can go on.
    void Unmount() {
        if (!m_mounted) return;
        if (m_fuse && Run("fusermount -u " + m_mountPoint)) {
        } else if (::umount2(m_mountPoint.c_str(), 0) != 0) {
            ::umount2(m_mountPoint.c_str(), MNT_DETACH);
        }
        m_mounted = false;
    }

    CTempFolder m_folder;
    MediumKind m_kind;
    std::string m_image, m_mountPoint, m_why;
    std::unique_ptr<CLoopDevice> m_loop;
    bool m_mounted = false;
    bool m_fuse = false;
};
