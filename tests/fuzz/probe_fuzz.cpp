// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the media probe on arbitrary bytes. The first byte picks the list
// (video or picture); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "probe/media_probe.h"

namespace {

// One in-memory file, rewritten for every input.
int MemoryFile() {
    static const int fd = [] {
        int created = ::memfd_create("probe-input", MFD_CLOEXEC);
        if (created < 0) std::abort();
        return created;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const MediaKind kind = (data[0] & 1) ? MediaKind::Picture : MediaKind::Video;
    const int fd = MemoryFile();
    if (::ftruncate(fd, 0) != 0) std::abort();
    std::size_t done = 1;
    while (done < size) {
        const ssize_t wrote = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done - 1));
        if (wrote <= 0) std::abort();
        done += static_cast<std::size_t>(wrote);
    }
    const MediaFindings findings = ProbeMedia("/proc/self/fd/" + std::to_string(fd), kind);
    // What the command line and the window would show of it.
    (void)Summary(findings);
    (void)FlagReasons(findings);
    return 0;
}
