#pragma once

#include <QString>

#include "job/job_types.h"

// "剩余约 1 分 20 秒": the time left of a job, rounded to whole seconds.
QString TimeLeftText(double seconds);

// The line under the progress bar: the step, the current file's name, the percent
// and, once a rate can be told (after elapsedSeconds of work), the time left.
QString StatusText(const JobProgress& progress, double elapsedSeconds);
