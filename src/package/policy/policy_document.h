// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "result.h"

// The four play-policy documents: 1 "Policy2.xml" and 3 "media_policy.config" list the
// videos, 2 "Policy1.xml" and 4 "picture_policy.config" the pictures.
const char* PolicyFileName(int kind);
bool PolicyListsVideos(int kind);

// One medium as a document lists it: its generated name and its digest (upper case).
struct PolicyFile {
    std::string name;
    std::string md5;
};

// Saves document kind (1..4) listing media, in their order, to path; fails (path, the
// operator's text and errno; no step) when the file could not be written whole.
Result<void> SavePolicyDocument(int kind, const std::vector<PolicyFile>& media, const std::string& path);
