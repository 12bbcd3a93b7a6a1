// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/outcome_texts.h"

#include "texts/texts.h"
#include "texts/ui_text.h"

// The failure's message, with the reason for its errno appended by WithReason.
std::string FailureText(const Failure& failure) { return WithReason(failure.message, failure.errorNumber); }

std::vector<std::string> PackOutcomeTexts(const JobResult& result) {
    std::vector<std::string> texts = result.messages;
    // Cancelled and Succeeded results add no failure text.
    if (result.outcome == JobOutcome::Failed || result.outcome == JobOutcome::Refused)
        texts.push_back(FailureText(result.failure));
    // Warnings come after the failure and before the outcome line.
    texts.insert(texts.end(), result.warnings.begin(), result.warnings.end());
    switch (result.outcome) {
        case JobOutcome::Succeeded:
            texts.push_back(UiText(kPackSucceededMessage));
            break;
        case JobOutcome::Failed:
            texts.push_back(UiText(kPackFailedMessage));
            break;
        case JobOutcome::Cancelled:
            texts.push_back(UiText(kPackCancelledMessage));
            break;
        // A refusal adds no line: the job never began, so its reason ends the list.
        case JobOutcome::Refused:
            break;
    }
    return texts;
}
