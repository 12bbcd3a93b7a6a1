// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copy/copy_bundle.h"
#include "job/job_runner.h"
#include "job/job_types.h"

// The copy as a job of the runner. Its result: the verified copy's path and size as the
// output, the verified line as its message, then details: the full SHA-256 and the
// write and read-back rates.
JobResult RunCopyJob(const CopyRequest& request, CJobContext& job);

// How a copy's result reads as a job's.
JobResult CopyJobResult(const Result<CopyOutcome>& copied);

// How the detail line that carries the SHA-256 begins.
inline constexpr const char* kShaDetailLead = "SHA-256：";
