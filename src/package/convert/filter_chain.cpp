// SPDX-License-Identifier: GPL-3.0-or-later
#include "filter_chain.h"

#include <utility>

namespace {

// Turns that make the stored picture upright, as the players that honour the tags do.
std::string UprightFilters(const ChainInput& in) {
    // An EXIF tag from 2 to 8 wins; the rotation is used only when the tag is 1, 0 or anything
    // else.
    switch (in.exifOrientation) {
    case 2: return "hflip";
    case 3: return "hflip,vflip";
    case 4: return "vflip";
    case 5: return "transpose=cclock_flip";
    case 6: return "transpose=clock";
    case 7: return "transpose=clock_flip";
    case 8: return "transpose=cclock";
    default: break;
    }
    switch (in.rotation) {
    case 90: return "transpose=clock";
    case 180: return "hflip,vflip";
    case 270: return "transpose=cclock";
    default: return {};
    }
}

bool QuarterTurned(const ChainInput& in) {
    // EXIF tags 5 to 8, like a 90 or 270 rotation, swap width and height.
    return in.exifOrientation >= 5 || in.rotation == 90 || in.rotation == 270;
}

void Add(std::string& chain, const std::string& filter) {
    if (filter.empty()) return;
    // Filters are joined with commas and empty ones are skipped, so no stray comma appears.
    if (!chain.empty()) chain += ',';
    chain += filter;
}

}  // namespace

std::string FilterChain(const ChainInput& in, ConvertMode mode, const std::string& pixelFormat,
                        const std::string& fps) {
    const std::string size = std::to_string(kScreenWidth) + ":" + std::to_string(kScreenHeight);
    std::string chain;
    // Non-square pixels first become square, so the shape is the one shown.
    if (in.sarNum > 0 && in.sarDen > 0 && in.sarNum != in.sarDen) Add(chain, "scale=trunc(iw*sar/2)*2:ih,setsar=1");
    Add(chain, UprightFilters(in));

    // The upright size, to tell landscape from portrait.
    int width = in.width, height = in.height;
    // The same shown width, without rounding, only to tell landscape from portrait.
    if (in.sarNum > 0 && in.sarDen > 0) width = static_cast<int>(static_cast<long long>(width) * in.sarNum / in.sarDen);
    if (QuarterTurned(in)) std::swap(width, height);
    // The rotate modes turn only a landscape source; a portrait or square one is just fitted.
    if ((mode == ConvertMode::RotateLeft || mode == ConvertMode::RotateRight) && width > height)
        Add(chain, mode == ConvertMode::RotateLeft ? "transpose=cclock" : "transpose=clock");

    if (mode == ConvertMode::Fill) {
        // Fill scales up until both sides cover the screen, then crop keeps the middle: 1920x1080
        // grows to about 3413x1920 and 1080 columns of its centre remain.
        Add(chain, "scale=" + size + ":force_original_aspect_ratio=increase:flags=bicubic");
        Add(chain, "crop=" + size);
    } else {
        // Fit shrinks until both sides fit, with even sides: 1920x1080 becomes about 1080x608, and
        // pad centres it with black above and below.
        Add(chain, "scale=" + size + ":force_original_aspect_ratio=decrease:force_divisible_by=2:flags=bicubic");
        Add(chain, "pad=" + size + ":(ow-iw)/2:(oh-ih)/2:color=black");
    }
    // Scaling can leave a non-square aspect ratio set, so the output is marked square.
    Add(chain, "setsar=1");
    // An empty fps keeps the source's timing.
    if (!fps.empty()) Add(chain, "fps=" + fps);
    Add(chain, "format=" + pixelFormat);
    return chain;
}
