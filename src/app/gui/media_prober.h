// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "probe/media_probe.h"

// Probes media files for one list on worker threads of its own. Requests queue up;
// findings gather until the owner takes them, each with the file's size and a
// thumbnail from the probe's own decode. Each probe is bounded in time, so destroying
// the prober (which drops the queue and joins the workers) is quick.
class CMediaProber {
public:
    struct Result {
        std::string path;
        MediaFindings findings;
        Thumbnail thumbnail;
        std::int64_t bytes = -1;  // the file's size, -1 when it cannot be looked at
    };
    // Called on a worker thread when findings wait where there were none: the owner
    // takes them (TakeResults) on its own thread.
    using Notify = std::function<void()>;

    // threads: 0 for one per processor, at most four.
    CMediaProber(MediaKind kind, Notify notify, unsigned threads = 0, ProbeLimits limits = {});
    ~CMediaProber();
    CMediaProber(const CMediaProber&) = delete;
    CMediaProber& operator=(const CMediaProber&) = delete;

    MediaKind Kind() const { return m_kind; }
    void Probe(const std::string& path);
    // Drops queued requests; a probe already under way still reports.
    void Forget(const std::vector<std::string>& paths);
    std::vector<Result> TakeResults();

private:
    void Work();
    Result Run(std::string path) const;

    const MediaKind m_kind;
    const Notify m_notify;
    const ProbeLimits m_limits;
    unsigned m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    std::vector<Result> m_results;
    bool m_stopping = false;
    std::vector<std::jthread> m_workers;  // last: joined before the rest goes
};
