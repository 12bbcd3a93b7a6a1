// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "convert/convert_request.h"

// What the filter chain needs to know about the decoded picture.
struct ChainInput {
    int width = 0;    // as coded
    int height = 0;
    int rotation = 0;         // display rotation in degrees: 0, 90, 180, 270
    int exifOrientation = 1;  // 1..8 for pictures, 1 when there is none
    int sarNum = 1;           // pixel aspect; 0/1 or 1/1 are square
    int sarDen = 1;
};

// The libavfilter chain that turns a decoded picture upright, brings it to 1080x1920 by
// the mode and ends in pixelFormat, e.g.
// "transpose=clock,scale=1080:1920:force_original_aspect_ratio=decrease:...,pad=...,setsar=1,format=yuv420p".
// fps, when above 0, makes the rate constant at that value (a rational text, "30000/1001").
std::string FilterChain(const ChainInput& input, ConvertMode mode, const std::string& pixelFormat,
                        const std::string& fps = {});
