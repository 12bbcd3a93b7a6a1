// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert_job.h"

#include "convert/convert_batch.h"

JobResult RunConvertJob(const std::vector<ConvertRequest>& requests, CJobContext& job) {
    JobResult result;
    auto converted = ConvertBatch(requests, job.CancelFlag(), job.ProgressSink());
    // Cancel is checked before the result, so a cancelled job reports Cancelled even when the
    // batch returned an error.
    if (job.Cancelled()) {
        result.outcome = JobOutcome::Cancelled;
        return result;
    }
    if (!converted) {
        result.outcome = JobOutcome::Failed;
        result.failure = std::move(converted).error();
        // The operator's text names the file; the system's reason follows it.
        if (!result.failure.path.empty()) result.failure.message += ": " + result.failure.path;
        return result;
    }
    result.outcome = JobOutcome::Succeeded;
    for (const ConvertedMedia& media : *converted) result.details.push_back(media.path);
    // outputPath is the result of the last request; an empty request list leaves it empty.
    if (!converted->empty()) result.outputPath = converted->back().path;
    return result;
}
