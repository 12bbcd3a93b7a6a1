// SPDX-License-Identifier: GPL-3.0-or-later
// The runner: one job at a time, cancel, the end told once, progress with time left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "job/job_runner.h"
#include "support/gate.h"

namespace {

// Records every progress report and result under one mutex, because the job reports from the
// runner's worker thread while the test thread is blocked on its gate; when runner is set,
// JobFinished also records whether that runner still reported Busy at the moment the end was told.
class RecordingObserver : public IJobObserver {
public:
    void JobProgressed(const JobProgress& progress) override {
        std::lock_guard lock(m_mutex);
        progresses.push_back(progress);
    }
    void JobFinished(const JobResult& result) override {
        std::lock_guard lock(m_mutex);
        results.push_back(result);
        busyAtEnd = runner != nullptr && runner->Busy();
    }
    std::mutex m_mutex;
    std::vector<JobProgress> progresses;
    std::vector<JobResult> results;
    const CJobRunner* runner = nullptr;
    // Starts true, so the busyAtEnd check in the first test passes only if JobFinished really ran
    // with the runner already free.
    bool busyAtEnd = true;
};

// A core written as the long jobs are: a cancel flag and a progress callback.
JobResult CountTo(int steps, const std::atomic<bool>& cancel, const std::function<void(const JobProgress&)>& progress,
                  CGate* hold) {
    // Reports steps 1 to steps and checks the cancel flag before each one, so a cancel set while
    // the job is held after step 1 ends it before step 2 is reported; for steps 3 the percents are
    // 1*100/3 = 33, 66 and 100.
    JobResult result;
    for (int i = 1; i <= steps; ++i) {
        if (cancel) {
            result.outcome = JobOutcome::Cancelled;
            return result;
        }
        JobProgress p;
        p.done = static_cast<std::uint64_t>(i);
        p.total = static_cast<std::uint64_t>(steps);
        p.percent = i * 100 / steps;
        progress(p);
        // Holding only after the first report guarantees the test sees exactly one progress before
        // it acts on a running job.
        if (hold && i == 1) hold->Hold();
    }
    result.outcome = JobOutcome::Succeeded;
    return result;
}

// CRecordingWindow... no, wait; here are the comments.
TEST(JobRunner, RunsOneJobAtATimeAndTellsItsEndOnce) {
    CJobRunner runner;
    RecordingObserver observer;
    observer.runner = &runner;
    CGate gate;
    ASSERT_TRUE(runner.Start(
        [&gate](CJobContext& job) { return CountTo(3, job.CancelFlag(), job.ProgressSink(), &gate); }, observer));
    // Waiting until the job is held makes sure it is really running on the worker before Busy and
    // the second Start are checked.
    gate.WaitUntilHeld();
    EXPECT_TRUE(runner.Busy());
    RecordingObserver second;
    // Refused while busy: false, and the second work never runs.
    EXPECT_FALSE(runner.Start([](CJobContext&) { ADD_FAILURE(); return JobResult{}; }, second));
    gate.Open();
    runner.Wait();
    EXPECT_FALSE(runner.Busy());
    ASSERT_EQ(observer.results.size(), 1u);
    EXPECT_EQ(observer.results[0].outcome, JobOutcome::Succeeded);
    EXPECT_FALSE(observer.busyAtEnd);  // free before the end is told
    // CountTo(3) reports three times; none are lost once the gate opens.
    EXPECT_EQ(observer.progresses.size(), 3u);
    EXPECT_TRUE(second.results.empty());

    // Free again: the next job runs.
    ASSERT_TRUE(runner.Start([](CJobContext& job) { return CountTo(1, job.CancelFlag(), job.ProgressSink(), nullptr); },
                             second));
    runner.Wait();
    ASSERT_EQ(second.results.size(), 1u);
}

TEST(JobRunner, CancelEndsTheRunningJobAsCancelledAndIsForgottenAfter) {
    CJobRunner runner;
    runner.Cancel();  // nothing running: nothing to remember
    RecordingObserver observer;
    CGate gate;
    ASSERT_TRUE(runner.Start(
        [&gate](CJobContext& job) { return CountTo(5, job.CancelFlag(), job.ProgressSink(), &gate); }, observer));
    gate.WaitUntilHeld();
    // The job is held after step 1; when released, CountTo sees the flag at i = 2 and returns
    // Cancelled without reporting again.
    runner.Cancel();
    gate.Open();
    runner.Wait();
    ASSERT_EQ(observer.results.size(), 1u);
    EXPECT_EQ(observer.results[0].outcome, JobOutcome::Cancelled);

    // A new job on the same runner must succeed, which shows the earlier cancel request is not
    // carried into it.
    RecordingObserver next;
    ASSERT_TRUE(runner.Start([](CJobContext& job) { return CountTo(2, job.CancelFlag(), job.ProgressSink(), nullptr); },
                             next));
    runner.Wait();
    ASSERT_EQ(next.results.size(), 1u);
    EXPECT_EQ(next.results[0].outcome, JobOutcome::Succeeded);
}

// Only the runner's destructor at the end of the inner block can set the flag the worker polls, so
// sawCancel being true and one result being told show that destruction cancels the job and waits
// for it.
TEST(JobRunner, DestroyingItCancelsAndJoinsTheJob) {
    RecordingObserver observer;
    std::atomic<bool> sawCancel{false};
    {
        // The gate outlives the runner, whose destructor joins the worker that uses it.
        CGate started;
        CJobRunner runner;
        ASSERT_TRUE(runner.Start(
            [&](CJobContext& job) {
                started.Hold();
                while (!job.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawCancel = true;
                JobResult result;
                result.outcome = JobOutcome::Cancelled;
                return result;
            },
            observer));
        started.Open();
    }
    EXPECT_TRUE(sawCancel);
    ASSERT_EQ(observer.results.size(), 1u);
}

// SecondsLeft(done, total, elapsed seconds) returns -1 when no estimate is possible; otherwise it
// is the work left divided by the rate so far, e.g. 25 done in 5 s is 5 per second, so 75 left
// takes 15 s.
TEST(SecondsLeft, UnknownUntilARateIsSeenThenTheRestAtThatRate) {
    EXPECT_EQ(SecondsLeft(0, 100, 10.0), -1);     // nothing done yet
    EXPECT_EQ(SecondsLeft(50, 100, 0.2), -1);     // too early to tell
    EXPECT_EQ(SecondsLeft(100, 100, 10.0), -1);   // nothing left
    EXPECT_DOUBLE_EQ(SecondsLeft(25, 100, 5.0), 15.0);
}

}  // namespace
