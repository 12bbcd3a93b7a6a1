// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "texts/texts.h"
#include "job/job_runner.h"
#include "job/outcome_texts.h"
#include "job/pack_job.h"
#include "job/source_date_epoch.h"
#include "lists/media_lists.h"
#include "lists/pack_snapshot.h"
#include "support/recording_window.h"

// Hears a job and keeps nothing (a job a test runs only to make the runner busy).
class CQuietObserver : public IJobObserver {
public:
    void JobProgressed(const JobProgress&) override {}
    void JobFinished(const JobResult&) override {}
};

// The tests' front end: drives the lists, the runner and the build as the window and
// the command line do, and records on a CRecordingWindow what the operator would be
// told.
class CPackDriver : public IJobObserver {
public:
    explicit CPackDriver(CRecordingWindow& window) : m_window(window), m_workDir(CurrentWorkDir()) {
        m_lists.SetBusyCheck([this] { return m_runner.Busy(); });
    }
    ~CPackDriver() override {
        m_runner.Cancel();
        m_runner.Wait();
    }

    bool SetWorkDir(const std::string& dir) {
        const Result<std::string> usable = WorkDirFor(dir);
        if (!usable) {
            m_window.ShowMessage(usable.error().message);
            return false;
        }
        m_workDir = *usable;
        return true;
    }
    const std::string& WorkDir() const { return m_workDir; }
    CMediaLists& Lists() { return m_lists; }
    CJobRunner& Runner() { return m_runner; }
    CMediaList& VideoList() { return m_lists.Videos(); }
    CMediaList& PictureList() { return m_lists.Pictures(); }

    void OnAddVideo() { Add(MediaKind::Video, kVideoFilter); }
    void OnAddPicture() { Add(MediaKind::Picture, kPictureFilter); }
    void OnDeleteVideo() { Tell(m_lists.DeleteSelected(MediaKind::Video)); }
    void OnDeletePicture() { Tell(m_lists.DeleteSelected(MediaKind::Picture)); }
    void OnDeleteAllVideos() { Tell(m_lists.DeleteAll(MediaKind::Video)); }
    void OnDeleteAllPictures() { Tell(m_lists.DeleteAll(MediaKind::Picture)); }
    void AddVideoFiles(const std::vector<std::string>& paths) { Tell(m_lists.Add(MediaKind::Video, paths, false)); }
    void AddPictureFiles(const std::vector<std::string>& paths) { Tell(m_lists.Add(MediaKind::Picture, paths, false)); }

    // Sees every progress report on the worker thread (a test may hold the job there).
    void SetProgressHook(std::function<void(const JobProgress&)> hook) { m_hook = std::move(hook); }
    void SetVerifyBundle(bool verify) { m_verify = verify; }

    void OnPack() {
        const auto epoch = SourceDateEpochFromEnvironment();
        const JobSnapshot snapshot = MakePackSnapshot(m_lists, m_workDir, epoch ? *epoch : std::nullopt, m_verify);
        const bool started = m_runner.Start(
            [snapshot](CJobContext& job) { return PackBundle(snapshot, job.CancelFlag(), job.ProgressSink()); },
            *this);
        if (!started) m_window.ShowMessage(kBusyMessage);
    }
    void CancelJob() { m_runner.Cancel(); }
    void WaitForJob() { m_runner.Wait(); }
    bool IsBusy() const { return m_runner.Busy(); }
    JobResult LastResult() const {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    bool JobSucceeded() const { return LastResult().outcome == JobOutcome::Succeeded; }

    void JobProgressed(const JobProgress& progress) override {
        m_window.SetProgressPos(progress.percent);
        if (m_hook) m_hook(progress);
    }
    void JobFinished(const JobResult& result) override {
        {
            std::lock_guard lock(m_mutex);
            m_last = result;
        }
        for (const auto& text : PackOutcomeTexts(result)) m_window.ShowMessage(text);
        // The bar goes once a build has ended whole or been stopped.
        if (result.outcome == JobOutcome::Succeeded || result.outcome == JobOutcome::Cancelled)
            m_window.SetProgressPos(0);
    }

private:
    void Add(MediaKind kind, const char* filter) {
        if (m_lists.Busy()) return Tell({kBusyMessage});
        Tell(m_lists.Add(kind, m_window.ChooseFiles(filter), true));
    }
    void Tell(const std::vector<std::string>& texts) {
        for (const auto& text : texts) m_window.ShowMessage(text);
    }
    CRecordingWindow& m_window;
    CMediaLists m_lists;
    std::string m_workDir;
    bool m_verify = false;
    std::function<void(const JobProgress&)> m_hook;
    mutable std::mutex m_mutex;
    JobResult m_last;
    CJobRunner m_runner;  // last: stopped and joined before the rest goes
};
