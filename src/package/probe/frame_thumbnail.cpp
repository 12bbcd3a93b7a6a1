// SPDX-License-Identifier: GPL-3.0-or-later
#include "probe/frame_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// The deleter lets unique_ptr free the scaler context on every return path.
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// The frame's pixels turned clockwise by quarter turns.
Thumbnail Turned(const Thumbnail& in, int rotation) {
    // Any other angle returns the input untouched.
    if (rotation != 90 && rotation != 180 && rotation != 270) return in;
    Thumbnail out;
    // Quarter turns swap width and height.
    out.width = rotation == 180 ? in.width : in.height;
    out.height = rotation == 180 ? in.height : in.width;
    out.rgba.resize(in.rgba.size());
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            int tx, ty;
            if (rotation == 90) {
                // Example for 90: in a 4×2 image, the top-left pixel lands at the top-right (1,0)
                // of the 2×4 result.
                tx = in.height - 1 - y;
                ty = x;
            } else if (rotation == 180) {
                tx = in.width - 1 - x;
                ty = in.height - 1 - y;
            } else {
                // For 270, the top-left pixel lands at the bottom-left (0, width−1).
                tx = y;
                ty = in.width - 1 - x;
            }
            // Four bytes per pixel, rows packed without padding.
            std::copy_n(&in.rgba[(static_cast<std::size_t>(y) * in.width + x) * 4], 4,
                        &out.rgba[(static_cast<std::size_t>(ty) * out.width + tx) * 4]);
        }
    }
    return out;
}

}  // namespace

Thumbnail ThumbnailOfFrame(const AVFrame* frame, int rotation, int side) {
    Thumbnail thumbnail;
    if (!frame || frame->width <= 0 || frame->height <= 0 || side <= 0) return thumbnail;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (!sws_isSupportedInput(format)) return thumbnail;

    double width = frame->width;
    const double height = frame->height;
    // Only the width is stretched by the sample aspect. Example: 720×576 with 16:15 becomes 768
    // wide.
    if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0)
        width = width * frame->sample_aspect_ratio.num / frame->sample_aspect_ratio.den;
    // The scale is capped at 1, so small frames are never enlarged. Example: 1080×1920 with side
    // 256 gives scale 0.1333 and a 144×256 result.
    const double scale = std::min(1.0, side / std::max(width, height));
    const int outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));

    // The source is the coded frame size; the aspect correction only shapes the output. SWS_AREA
    // averages the pixels when shrinking.
    std::unique_ptr<SwsContext, ScaleFree> context(sws_getContext(frame->width, frame->height, format, outWidth,
                                                                  outHeight, AV_PIX_FMT_RGBA, SWS_AREA, nullptr,
                                                                  nullptr, nullptr));
    if (!context) return thumbnail;
    thumbnail.width = outWidth;
    thumbnail.height = outHeight;
    thumbnail.rgba.resize(static_cast<std::size_t>(outWidth) * outHeight * 4);
    std::uint8_t* planes[4] = {thumbnail.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {outWidth * 4, 0, 0, 0};
    // sws_scale returns the output height written; anything short yields an empty thumbnail.
    if (sws_scale(context.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != outHeight)
        return Thumbnail{};
    // The turn comes after scaling, so it copies the small image.
    return Turned(thumbnail, rotation);
}
