// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "probe/thumbnail.h"

struct AVFrame;

// frame scaled to fit side x side (aspect kept, sample aspect applied), then turned
// clockwise by rotation degrees (0, 90, 180 or 270). Empty when the frame's pixel
// format cannot be converted.
Thumbnail ThumbnailOfFrame(const AVFrame* frame, int rotation, int side);
