// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_prober.h"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_set>

CMediaProber::CMediaProber(MediaKind kind, Notify notify, unsigned threads, ProbeLimits limits)
    : m_kind(kind), m_notify(std::move(notify)), m_limits(limits), m_threads(threads) {
    // Zero means one per processor, clamped to 1..4; hardware_concurrency may itself report 0,
    // which the clamp turns into one.
    if (m_threads == 0) m_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

CMediaProber::~CMediaProber() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so every worker sees it on its next check. Clearing the queue means
        // no new probe starts, and a worker that finishes a probe after this drops its result.
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    // Each jthread joins as it is destroyed, so this waits for any probe under way.
    m_workers.clear();  // joins
}

void CMediaProber::Probe(const std::string& path) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(path);
        // Workers start with the first requests; a list nobody fills costs no threads.
        if (m_workers.size() < m_threads && m_workers.size() < m_queue.size()) {
            try {
                m_workers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // Lowering the cap stops later calls from trying again.
                m_threads = unsigned(m_workers.size());  // the ones running take the queue
            }
        }
        if (!m_workers.empty()) {
            m_wake.notify_one();
            return;
        }
        // The path just queued is taken back out and probed on the calling thread.
        m_queue.pop_back();
    }
    // Not a single thread to be had: probe here rather than never.
    Result result = Run(path);
    bool first;
    {
        std::lock_guard lock(m_mutex);
        // Notify only when results go from none to some; the owner takes everything gathered since
        // in one TakeResults.
        first = m_results.empty();
        m_results.push_back(std::move(result));
    }
    if (first && m_notify) m_notify();
}

void CMediaProber::Forget(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const std::unordered_set<std::string> gone(paths.begin(), paths.end());
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [&](const std::string& path) { return gone.count(path) != 0; });
}

std::vector<CMediaProber::Result> CMediaProber::TakeResults() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_results, {});
}

void CMediaProber::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Wakes for a stop or for work; the predicate also covers spurious wake-ups and a notify
        // sent before this wait began.
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) return;
        std::string path = std::move(m_queue.front());
        m_queue.pop_front();
        // The lock is free during the probe itself, so Probe, Forget, TakeResults and the other
        // workers are not held up.
        lock.unlock();
        Result result = Run(std::move(path));
        lock.lock();
        // A result that finishes after the destructor began is dropped.
        if (m_stopping) return;
        const bool first = m_results.empty();
        m_results.push_back(std::move(result));
        if (first && m_notify) {
            // Notify runs without the lock, so an owner that calls back into this object from it
            // cannot deadlock on the mutex.
            lock.unlock();
            m_notify();
            lock.lock();
        }
    }
}

CMediaProber::Result CMediaProber::Run(std::string path) const {
    Result result;
    result.findings = ProbeMedia(path, m_kind, m_limits, result.thumbnail);
    struct stat info {};
    // The size is set only for a regular file whose stat succeeds; otherwise it stays -1.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) result.bytes = info.st_size;
    result.path = std::move(path);
    return result;
}
