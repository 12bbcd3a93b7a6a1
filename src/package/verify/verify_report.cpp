// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/verify_report.h"

#include <cstdio>

namespace {

// Keeps a line one line: control bytes become \xNN.
std::string Escape(const std::string& text) {
    // Input is walked as unsigned char, so bytes of 0x80 and above (UTF-8 text) pass through
    // unchanged and only control bytes and DEL are escaped; a newline becomes the four characters
    // \x0A. Unlike Quoted, quotes and backslashes are left as they are.
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Plural(1, "fault", "faults") gives "1 fault"; 0 and 2 give "0 faults" and "2 faults".
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        // Quote and backslash are escaped so a value holding them cannot end the quoted text
        // early: a"b comes out as "a\"b".
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string VerifyFault::Line() const {
    return Escape(model) + ": " + Escape(entry) + ": " + Escape(field) + ": expected " + Escape(expected) +
           ", found " + Escape(found);
}

void VerifyReport::AddFault(VerifyFault fault) {
    // Counting and the status change come before the cap, so faultCount keeps growing past
    // kMaxFaults and Summary can say how many went unshown. Status moves only from Good to Faults,
    // so Unreadable or Cancelled is kept.
    ++faultCount;
    if (status == VerifyStatus::Good) status = VerifyStatus::Faults;
    if (faults.size() >= kMaxFaults) return;
    details.push_back(fault.Line());
    faults.push_back(std::move(fault));
}

void VerifyReport::AddNote(std::string line) {
    // Notes stop once details holds 4 × kMaxFaults lines, fault lines included; AddFault itself
    // does not look at this limit.
    if (details.size() < 4 * kMaxFaults) details.push_back(std::move(line));
}

std::string VerifyReport::Summary() const {
    switch (status) {
        case VerifyStatus::Unreadable:
            return path + ": cannot be read: " + reason;
        case VerifyStatus::Cancelled:
            return path + ": check cancelled";
        case VerifyStatus::Faults: {
            std::string text = path + ": " + Plural(faultCount, "fault", "faults");
            if (faultCount > faults.size()) text += " (the first " + std::to_string(faults.size()) + " shown)";
            return text;
        }
        case VerifyStatus::Good:
            break;
    }
    // Only Good reaches here, e.g. "x.zip: good (3 packages of 12 media files, every check
    // passed)".
    return path + ": good (" + Plural(static_cast<std::size_t>(packagesRead), "package", "packages") + " of " +
           Plural(mediaFiles, "media file", "media files") + ", every check passed)";
}

std::vector<std::string> VerifyReport::Lines(bool quiet) const {
    std::vector<std::string> lines;
    if (quiet) {
        // Quiet output is rebuilt from faults rather than filtered from details, so notes are
        // dropped.
        for (const auto& f : faults) lines.push_back(f.Line());
    } else {
        lines = details;
    }
    lines.push_back(Summary());
    return lines;
}
