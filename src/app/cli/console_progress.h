// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <string>

#include "job/job_runner.h"

// The command line's side of a job: messages go to standard error one line each; the
// progress is drawn as a bar on standard error when asked to (a terminal); the result
// is kept for the command to read once the runner has ended.
class CConsoleProgress : public IJobObserver {
public:
    explicit CConsoleProgress(bool showProgress);
    ~CConsoleProgress() override;

    // One text as one line of standard error, the bar drawn again under it.
    void Tell(const std::string& text);
    // The bar alone at pos (0..100, 0 clears it).
    void SetPos(int pos);

    // The bar with the bytes done, the rate and the time left.
    void JobProgressed(const JobProgress& progress) override;
    void JobFinished(const JobResult& result) override;
    JobResult Result() const;

private:
    void ClearBar();
    void DrawBar();

    mutable std::mutex m_mutex;
    bool m_showProgress;
    int m_pos = 0;
    std::string m_detail;  // bytes, rate and time left, after the percentage
    bool m_barDrawn = false;
    JobResult m_result;
};
