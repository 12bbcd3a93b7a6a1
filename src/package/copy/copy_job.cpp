// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/copy_job.h"

#include "copy/copy_format.h"
#include "copy/copy_texts.h"

namespace {

// Gives bytes per second through HumanSize. Zero seconds gives "-" rather than dividing by zero;
// for example, 100 MiB in 2 s gives "50.0 MiB/s".
std::string Rate(std::uint64_t bytes, double seconds) {
    return seconds > 0 ? HumanSize(static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds)) + "/s" : "-";
}

}  // namespace

JobResult CopyJobResult(const Result<CopyOutcome>& copied) {
    JobResult result;
    if (!copied) {
        // A failure is counted as a cancellation only when it carries ECANCELED.
        result.outcome = IsCancelled(copied.error()) ? JobOutcome::Cancelled : JobOutcome::Failed;
        result.failure = copied.error();
        return result;
    }
    result.outcome = JobOutcome::Succeeded;
    result.outputPath = copied->path;
    result.outputSize = copied->size;
    result.messages.push_back(VerifiedText(*copied));
    // The full digest detail comes before the rates line, and the verified line is the only
    // message.
    result.details.push_back(kShaDetailLead + copied->sha256);
    result.details.push_back(Format(UiText(kCopyRatesFormat).c_str(), Rate(copied->size, copied->writeSeconds),
                                    Rate(copied->size, copied->readSeconds)));
    return result;
}

JobResult RunCopyJob(const CopyRequest& request, CJobContext& job) {
    // Cancel flag and progress sink both come from the job context.
    return CopyJobResult(CopyBundle(request, job.CancelFlag(), job.ProgressSink()));
}
