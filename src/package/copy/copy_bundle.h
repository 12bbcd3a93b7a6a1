// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "job/job_types.h"
#include "result.h"

struct CopyRequest {
    std::string bundle;  // the bundle to copy
    std::string folder;  // where TavroUpdate.zip goes (a drive's root, or any folder)
    // Called with the copy's temporary path once it is written and synced, before it
    // is read back (tests damage it there).
    std::function<void(const std::string&)> afterWrite;
};

struct CopyOutcome {
    std::string path;  // the verified bundle on the medium
    std::uint64_t size = 0;
    std::string sha256;      // lower-case hexadecimal
    std::string fileSystem;  // as the mount table names it ("" when unknown)
    std::string mountPoint;
    double writeSeconds = 0;  // writing and syncing
    double readSeconds = 0;   // reading back
};

// Copies the bundle into the folder under a temporary name, syncs it, drops it from
// the page cache and reads it back from the medium (same length and SHA-256 as the
// source), checks it the way the devices read it, then renames it to TavroUpdate.zip
// and syncs the folder. The checks of CheckTarget come first. A failed or cancelled
// copy removes its temporary file; an earlier bundle in the folder stays as it was
// until a verified copy replaces it. Progress counts bytes: written, read back, checked.
// Cancel is seen within one chunk; the failure then carries ECANCELED.
Result<CopyOutcome> CopyBundle(const CopyRequest& request, const std::atomic<bool>& cancel,
                               std::function<void(const JobProgress&)> progress);

// "已写入并校验：path（size，SHA-256 prefix…）".
std::string VerifiedText(const CopyOutcome& outcome);

// A copy stopped by its cancel flag.
inline bool IsCancelled(const Failure& failure) { return failure.errorNumber == ECANCELED; }
