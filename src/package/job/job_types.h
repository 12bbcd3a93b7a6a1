// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/device_model.h"
#include "result.h"

// One row of a media list as the job sees it: the generated name and the source.
struct JobRow {
    std::string name;
    std::string source;
};

// Everything a build job reads, taken when the pack button is pressed: the job never
// looks at the window's state again.
struct JobSnapshot {
    std::vector<JobRow> videos;
    std::vector<JobRow> pictures;
    std::string workDir;  // ends in '/'; empty when no usable folder is known
    std::function<std::time_t()> clock;
    // Set for reproducible output (SOURCE_DATE_EPOCH): every time written is clamped to
    // it and shown in UTC, and the encryption headers derive from the content.
    std::optional<std::time_t> epoch;
    // Check the new bundle the way the devices read it before it takes the old one's place.
    bool verify = false;
    // Called with the finished bundle's temporary path before it is checked (tests plant
    // damage there).
    std::function<void(const std::string&)> beforeVerify;
    std::vector<DeviceModel> models;
};

// Where a job stands, in one measure fed by the bytes read and written.
struct JobProgress {
    std::string step;    // operator text of the current step, untranslated
    std::string detail;  // told after the step, in the operator's language (a count, a speed)
    std::string file;  // the file being read or written, when there is one
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    int percent = 0;   // 1..100 while running
    double secondsLeft = -1;  // -1 while unknown; the runner fills it in
};

// Refused: the job never began (busy, nothing to do, its folder in use); the failure
// carries the reason alone.
enum class JobOutcome { Succeeded, Failed, Cancelled, Refused };

// How a job ended: the one way its outcome reaches the operator.
struct JobResult {
    JobOutcome outcome = JobOutcome::Failed;
    Failure failure;                    // Failed and Refused: what stopped it
    std::vector<std::string> messages;  // step messages, in the order they were told
    std::vector<std::string> warnings;  // faults that do not undo the outcome
    std::string outputPath;             // what the job made (pack: the bundle)
    std::uint64_t outputSize = 0;
    std::vector<std::string> details;   // free lines a front end may show besides
};
