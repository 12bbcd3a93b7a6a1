// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

#include "convert/convert_request.h"
#include "convert/video_convert.h"
#include "result.h"

// Brings one file to the screen's 1080x1920 portrait: a video to H.264/AAC in MP4, a
// picture to JPEG or PNG. The output goes to request.outDir, or to the cache, where an
// earlier conversion of the same source with the same settings is used again. A source
// that already plays as it is is handed back unchanged. Every output is probed and must
// come out unflagged. The source is never changed; on failure or cancel nothing new is
// left behind. progress is called on the calling thread.
Result<ConvertedMedia> ConvertMedia(const ConvertRequest& request, const std::atomic<bool>& cancel,
                                    const ConvertProgress& progress = {});

// The file name an output gets in an output folder: "clip.mp4" -> "clip.1080x1920.mp4".
std::string OutputName(const std::string& source, const std::string& extension);

// One line for the operator: "<text>: <path> (<system's reason>)".
std::string ConvertFailureText(const Failure& failure);
