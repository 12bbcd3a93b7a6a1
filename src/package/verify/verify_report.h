// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One thing in a bundle that is not as the devices expect it.
struct VerifyFault {
    std::string model;  // the device model, or "bundle" for the bundle as a whole
    std::string entry;  // the bundle entry, or "package/entry" inside a package
    std::string field;
    std::string expected;
    std::string found;

    // "model: entry: field: expected ..., found ..." on one line (control bytes escaped).
    std::string Line() const;
};

enum class VerifyStatus {
    Good,        // every check passed
    Faults,      // the bundle was read and has faults
    Unreadable,  // the file cannot be opened or read
    Cancelled,
};

struct VerifyReport {
    // Faults kept in the report; further ones are only counted.
    static constexpr std::size_t kMaxFaults = 1000;

    std::string path;
    VerifyStatus status = VerifyStatus::Good;
    std::string reason;  // why the file could not be read (Unreadable)
    std::vector<VerifyFault> faults;
    std::size_t faultCount = 0;
    // What was checked, one line per bundle entry, in order, with the faults among them.
    std::vector<std::string> details;
    int packagesRead = 0;
    std::size_t mediaFiles = 0;  // media entries of the first package read
    std::uint64_t bytesRead = 0;

    void AddFault(VerifyFault fault);
    void AddNote(std::string line);
    // "<path>: good (...)", "<path>: N faults", "<path>: cannot be read: ...".
    std::string Summary() const;
    // The fault lines (quiet) or every detail line, then the summary.
    std::vector<std::string> Lines(bool quiet = false) const;
};

// A text as it goes into a fault line: quoted, with bytes below 0x20, 0x7F and the
// quote itself escaped.
std::string Quoted(const std::string& text);
