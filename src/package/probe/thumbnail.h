// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// A small picture of a media file: its first frame, rotation applied, scaled to fit a
// square of a given side, as 8-bit RGBA rows without padding.
struct Thumbnail {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
};

// Side of the square a thumbnail fits: large enough for a tooltip, small enough that
// thousands of them stay cheap.
inline constexpr int kThumbnailSide = 128;
