// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/job_runner.h"

#include <system_error>

CJobContext::CJobContext(const std::atomic<bool>& cancel, IJobObserver& observer)
    : m_cancel(cancel), m_observer(observer), m_start(std::chrono::steady_clock::now()) {}

double SecondsLeft(std::uint64_t done, std::uint64_t total, double elapsedSeconds) {
    if (elapsedSeconds <= 0.5 || done == 0 || total <= done) return -1;
    const double rate = static_cast<double>(done) / elapsedSeconds;
    return static_cast<double>(total - done) / rate;
}

void CJobContext::Report(const JobProgress& progress) {
    JobProgress told = progress;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    told.secondsLeft = SecondsLeft(progress.done, progress.total, elapsed);
    m_observer.JobProgressed(told);
}

CJobRunner::~CJobRunner() {
    Cancel();
    Wait();
}

bool CJobRunner::Start(Work work, IJobObserver& observer) {
    std::lock_guard lock(m_startMutex);
    bool idle = false;
    if (!m_busy.compare_exchange_strong(idle, true)) return false;
    // Not busy: an earlier worker has told its observer and is ending.
    if (m_worker.joinable()) m_worker.join();
    m_cancel = false;
    try {
        m_worker = std::thread([this, work = std::move(work), &observer] {
            CJobContext context(m_cancel, observer);
            JobResult result = work(context);
            // Free again before the observer hears the end: a front end told of it may
            // start the next job at once (never from inside JobFinished).
            m_busy = false;
            observer.JobFinished(result);
        });
    } catch (const std::system_error&) {
        m_busy = false;
        return false;
    }
    return true;
}

void CJobRunner::Cancel() {
    if (m_busy) m_cancel = true;
}

void CJobRunner::Wait() {
    std::lock_guard lock(m_startMutex);
    if (m_worker.joinable()) m_worker.join();
}
