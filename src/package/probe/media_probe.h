// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "probe/media_findings.h"
#include "probe/thumbnail.h"

// Bounds of one probe: it reads headers and the first frame, never the whole file.
struct ProbeLimits {
    std::chrono::milliseconds budget{500};   // wall time for one file; past it: TimedOut
    std::int64_t formatProbeBytes = 256 * 1024;  // bytes looked at to recognise the format
    std::int64_t streamProbeBytes = 1024 * 1024;  // bytes read for stream details when headers lack them
    std::int64_t maxReadBytes = 256LL * 1024 * 1024;  // bytes read in all
    int maxPackets = 256;                    // packets read looking for the first frame
    int maxPixels = 4096 * 4096;             // larger frames are not decoded (4K fits)
};

// What the file at path holds, probed for the list of kind (FFmpeg's libraries, which
// log nothing). The file is recognised by its content alone, and only video
// containers (MP4/MOV, Matroska/WebM, AVI, ASF/WMV, FLV, MPEG-TS/PS) and picture
// formats (PNG, BMP, JPEG, GIF, ICO, TIFF, WebP) are opened. Never throws; several
// threads may probe at once.
MediaFindings ProbeMedia(const std::string& path, MediaKind kind, const ProbeLimits& limits = {});
// As above, and the first frame that the probe decodes as a thumbnail fitting side x
// side pixels (empty when no frame decodes).
MediaFindings ProbeMedia(const std::string& path, MediaKind kind, const ProbeLimits& limits, Thumbnail& thumbnail,
                         int side = kThumbnailSide);
