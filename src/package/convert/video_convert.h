// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "convert/convert_request.h"
#include "convert/convert_texts.h"
#include "job/job_types.h"
#include "result.h"

using ConvertProgress = std::function<void(const JobProgress&)>;


// The video settings the encoder takes, in one place for the converter and the benchmark.
struct VideoEncoding {
    static constexpr const char* kProfile = "high";
    static constexpr int kMaxRate = 60;           // faster sources are brought down to it
    static constexpr int kMaxBitRate = 50000000;  // High profile, level 4.1/4.2
    static constexpr int kBufferSize = 62500000;
    static constexpr int kAudioRate = 48000;
    static constexpr int kAudioBitRate = 160000;
};

// Decodes the video at request.source, turns it upright (rotation), brings it to
// 1080x1920 by the mode, and writes it to outPath as H.264 (yuv420p, High profile) in
// MP4 with the index at the front; audio, when there is some, as AAC. rotation is the
// display rotation the probe found. Stops soon after cancel is set.
Result<void> ConvertVideo(const ConvertRequest& request, int rotation, const std::string& outPath,
                          const std::atomic<bool>& cancel, const ConvertProgress& progress);
