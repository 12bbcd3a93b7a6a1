// SPDX-License-Identifier: GPL-3.0-or-later
#include "probe_all.h"

#include <algorithm>
#include <atomic>
#include <thread>

// Caps the thread count at the number of requests, so an empty list starts no worker and the
// caller's own work() returns at once; with four threads and ten requests, three jthreads start.
std::vector<MediaFindings> ProbeAll(const std::vector<ProbeRequest>& requests, unsigned threads,
                                    const ProbeLimits& limits) {
    std::vector<MediaFindings> findings(requests.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, requests.size()));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Each thread atomically claims the next unclaimed index, so every request is probed once
        // and only one thread writes findings[i], which keeps results in request order.
        for (std::size_t i = next++; i < requests.size(); i = next++)
            findings[i] = ProbeMedia(requests[i].path, requests[i].kind, limits);
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
        work();
    }  // the workers are joined here
    return findings;
}
