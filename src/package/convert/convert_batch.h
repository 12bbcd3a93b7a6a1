// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <vector>

#include "convert/convert_request.h"
#include "convert/video_convert.h"
#include "result.h"

// Converts the files one after another, with one progress measure over all of them
// (bytes of the sources, the percent of the whole). Stops at the first failure or at
// cancel; what the earlier files gave stays (in the cache or the output folder).
Result<std::vector<ConvertedMedia>> ConvertBatch(const std::vector<ConvertRequest>& requests,
                                                 const std::atomic<bool>& cancel, const ConvertProgress& progress);
