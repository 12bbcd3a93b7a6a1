// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "job/job_types.h"

// Hears a running job. Both calls come on the runner's worker thread; a front end with
// a thread of its own marshals them there.
class IJobObserver {
public:
    virtual ~IJobObserver() = default;
    virtual void JobProgressed(const JobProgress& progress) = 0;
    // The last call of a job; the runner is no longer busy when it comes.
    virtual void JobFinished(const JobResult& result) = 0;
};

// What a job's work sees of its runner: whether it was asked to stop, and where to
// report how far it is.
class CJobContext {
public:
    CJobContext(const std::atomic<bool>& cancel, IJobObserver& observer);

    bool Cancelled() const { return m_cancel.load(); }
    // Fills in the time left from the rate so far and passes the report on.
    void Report(const JobProgress& progress);

    // For cores written as functions of (cancel flag, progress callback).
    const std::atomic<bool>& CancelFlag() const { return m_cancel; }
    std::function<void(const JobProgress&)> ProgressSink() {
        return [this](const JobProgress& progress) { Report(progress); };
    }

private:
    const std::atomic<bool>& m_cancel;
    IJobObserver& m_observer;
    std::chrono::steady_clock::time_point m_start;
};

// The time left at the rate so far: -1 while unknown (too early, nothing done yet, or
// nothing left to measure).
double SecondsLeft(std::uint64_t done, std::uint64_t total, double elapsedSeconds);

// Runs one long job at a time on a worker thread of its own: the build, and every
// other job that reads or writes the operator's files.
class CJobRunner {
public:
    using Work = std::function<JobResult(CJobContext&)>;

    CJobRunner() = default;
    // Cancels a running job and waits for it.
    ~CJobRunner();
    CJobRunner(const CJobRunner&) = delete;
    CJobRunner& operator=(const CJobRunner&) = delete;

    // Starts work on the worker thread; false, and nothing started, while a job runs or
    // when no thread can be had.
    bool Start(Work work, IJobObserver& observer);
    // Asks the running job to stop (any thread); it ends as cancelled.
    void Cancel();
    bool Busy() const { return m_busy.load(); }
    // Blocks until the last job started has ended and told its observer.
    void Wait();

private:
    std::mutex m_startMutex;  // Start, Wait and the destructor from any thread
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};
