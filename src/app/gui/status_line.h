// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "job/job_types.h"

// "剩余约 1 分 20 秒": the time left of a job, rounded to whole seconds.
QString TimeLeftText(double seconds);

// The time left as shown: a fresh estimate that is lower than the countdown of the last
// one is taken over in steps; one that is higher (a slower stretch of the work) moves
// it up only a little, so the figure does not climb while the work goes on steadily.
class CTimeLeft {
public:
    // The figure to show for estimate seconds left, elapsedSeconds into the work.
    double Update(double estimate, double elapsedSeconds);

private:
    bool m_started = false;
    double m_shown = 0;
    double m_at = 0;
};

// The line under the progress bar: the step and its detail, the current file's name, the percent
// and, once the progress tells it (after elapsedSeconds of work), its seconds left
// (through timeLeft when given, so that it is smoothed across reports).
QString StatusText(const JobProgress& progress, double elapsedSeconds, CTimeLeft* timeLeft = nullptr);
