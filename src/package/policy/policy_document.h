#pragma once

#include <string>
#include <vector>

#include "job/job_types.h"
#include "staging/source_digest.h"

// The four play-policy documents: 1 "Policy2.xml" and 3 "media_policy.config" list the
// videos, 2 "Policy1.xml" and 4 "picture_policy.config" the pictures.
const char* PolicyFileName(int kind);
bool PolicyListsVideos(int kind);

// Saves document kind (1..4) for rows, whose sources have the given digests, to path.
// False when the file could not be written whole (errno set).
bool SavePolicyDocument(int kind, const std::vector<JobRow>& rows, const std::vector<SourceDigest>& digests,
                        const std::string& path);
