// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/source_digest.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "crc32.h"
#include "file.h"
#include "md5.h"

namespace {

// Size of the read buffer each worker thread allocates once; every read passes at most this many
// bytes to MD5, CRC and onBytes.
constexpr std::size_t kBlock = 1 << 20;

}  // namespace

// When the caller passes no stat buffer, a zeroed local one is used. O_NONBLOCK keeps the open
// itself from waiting on a FIFO; the fstat of the opened descriptor then keeps only regular files.
int OpenSource(const std::string& path, struct stat* st) {
    struct stat own {};
    if (!st) st = &own;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        // errno is saved before close so the caller sees this failure and not whatever close
        // leaves; a file that is not regular reports EINVAL.
        const int error = S_ISREG(st->st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

Result<std::vector<SourceDigest>> DigestSources(const std::vector<std::string>& sources,
                                                const std::function<void(std::uint64_t)>& onBytes,
                                                const std::atomic<bool>* cancel) {
    // Both vectors are indexed by source, and each slot is written only by the thread that claimed
    // that index, so they need no lock; outcomes ends empty for every source that succeeded or was
    // never reached.
    std::vector<SourceDigest> digests(sources.size());
    std::vector<std::optional<Failure>> outcomes(sources.size());
    // next hands out source indices; stop is set on any failure or cancel so the other worker
    // claims no new source.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&] {
        auto buffer = std::make_unique<unsigned char[]>(kBlock);
        for (;;) {
            // fetch_add gives each index to exactly one thread; indices past the end make the
            // worker return.
            const std::size_t i = next.fetch_add(1);
            if (i >= sources.size() || stop) return;
            std::optional<Failure>& outcome = outcomes[i];
            struct stat st {};
            CFile file;
            const int fd = OpenSource(sources[i], &st);
            if (fd < 0) {
                outcome = Failure{kDigestOpenStep, sources[i], {}, errno};
                stop = true;
                return;
            }
            file.Attach(fd, sources[i]);
            CMD5 md5;
            std::uint32_t crc = 0;
            std::uint64_t size = 0;
            for (;;) {
                if (cancel && cancel->load()) {
                    outcome = Failure{kDigestCancelledStep, {}, {}, ECANCELED};
                    stop = true;
                    return;
                }
                ssize_t n = ::read(fd, buffer.get(), kBlock);
                // A read interrupted by a signal is simply repeated.
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    outcome = Failure{kDigestReadStep, sources[i], {}, errno};
                    stop = true;
                    return;
                }
                if (n == 0) break;
                // The cast cannot lose bytes, since n is at most kBlock.
                md5.Update(buffer.get(), static_cast<std::uint32_t>(n));
                crc = Crc32(crc, buffer.get(), static_cast<std::size_t>(n));
                size += static_cast<std::uint64_t>(n);
                // May run on the helper thread at the same time as on the calling thread.
                if (onBytes) onBytes(static_cast<std::uint64_t>(n));
            }
            SourceDigest& d = digests[i];
            d.md5 = MD5ToUpper(md5.Final());
            d.crc = crc;
            d.size = size;
            // Device and inode come from the fstat of the same descriptor that was read.
            d.dev = st.st_dev;
            d.ino = st.st_ino;
        }
    };
    // At most one helper, so two threads counting the caller. Example: 8 reported cores gives
    // min(2, 8) - 1 = 1 helper; a reported 0 gives max(1, 0) = 1, then min(2, 1) - 1 = 0; a single
    // source never gets a helper.
    const unsigned helpers = sources.size() > 1 ? std::min(2u, std::max(1u, std::thread::hardware_concurrency())) - 1 : 0;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
    // The calling thread works the same queue, and the joins follow so that no worker still
    // touches the locals when they are read.
    work();
    for (auto& t : threads) t.join();

    // A cancel wins; otherwise the first failure in list order is the one told.
    for (auto& o : outcomes)
        if (o && o->step == kDigestCancelledStep) return std::move(*o);
    // outcomes is in list order, so the lowest-indexed failure is returned even if another thread
    // hit a later one first.
    for (auto& o : outcomes)
        if (o) return std::move(*o);
    return digests;
}
