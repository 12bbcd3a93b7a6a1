// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "convert/convert_request.h"
#include "job/job_runner.h"

// Converts the requests as one job of the runner. On success details holds the path of
// each result (the source itself when it already plays), in the order of the requests;
// a failure names the file and the reason.
JobResult RunConvertJob(const std::vector<ConvertRequest>& requests, CJobContext& job);
