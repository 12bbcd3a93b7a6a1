// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "probe/media_probe.h"

struct ProbeRequest {
    std::string path;
    MediaKind kind;
};

// Probes every request on up to threads worker threads (0: one per processor) and
// returns the findings in the order of the requests.
std::vector<MediaFindings> ProbeAll(const std::vector<ProbeRequest>& requests, unsigned threads = 0,
                                    const ProbeLimits& limits = {});
