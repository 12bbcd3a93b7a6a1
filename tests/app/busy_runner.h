// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>

#include "job/job_runner.h"

// Keeps the runner busy with a job of its own until released.
class BusyRunner : public IJobObserver {
public:
    // The job blocks on the condition variable until Release, so for this object's lifetime the
    // runner is busy with a job that never progresses.
    explicit BusyRunner(CJobRunner& runner) : m_runner(runner) {
        m_runner.Start(
            [this](CJobContext&) {
                std::unique_lock lock(m_mutex);
                // The predicate covers spurious wakeups and a Release that comes before the job
                // starts waiting.
                m_changed.wait(lock, [this] { return m_released; });
                return JobResult{};
            },
            *this);
    }
    ~BusyRunner() override { Release(); }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            // The flag is set under the lock before the notify, so the waiting job cannot miss it.
            m_released = true;
        }
        m_changed.notify_all();
        // Waiting here lets the job return before the mutex and flag it uses are destroyed.
        m_runner.Wait();
    }
    void JobProgressed(const JobProgress&) override {}
    void JobFinished(const JobResult&) override {}

private:
    CJobRunner& m_runner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};
