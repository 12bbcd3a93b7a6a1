// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "verify/verify_report.h"

// Checks a finished bundle ("TavroUpdate.zip") the way the devices read it, without
// writing anything: its six entries and their CRCs; each package under the package
// password, every entry of it decrypted and inflated with its CRC; the manifest and
// the policy documents against the entries; the same media in all three packages;
// each descriptor against its package and the sealed password. Memory stays bounded
// (entries are streamed) and no input, however damaged, makes it fail other than
// with faults.
struct VerifyOptions {
    // Bytes read so far and in all; called often, from the checking threads (one at a time).
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Set from any thread to stop the check (the report then says Cancelled).
    const std::atomic<bool>* cancel = nullptr;
    // Threads that check packages side by side (0: one per processor, at most three).
    unsigned threads = 0;
    // The name the report gives the bundle (empty: the path), for a bundle that is
    // checked under a temporary name before it is renamed into place.
    std::string name;
};

VerifyReport VerifyBundle(const std::string& path, const VerifyOptions& options = {});
