#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/device_model.h"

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
    std::string step;  // operator text of the current step
    std::string file;  // the file being read or written, when there is one
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    int percent = 0;   // 1..100 while running
};

enum class JobOutcome { Succeeded, Failed, Cancelled };

// How a job ended. A failure names its step, the file concerned and the reason.
struct JobResult {
    JobOutcome outcome = JobOutcome::Failed;
    std::string step;
    std::string path;
    std::string reason;
    std::string bundlePath;       // the bundle written, on success
    std::uint64_t bundleSize = 0;
    std::string warning;          // told besides the outcome (a job folder left behind)
};
