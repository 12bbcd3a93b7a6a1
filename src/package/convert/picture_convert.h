// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <string>

#include "convert/convert_request.h"
#include "result.h"

enum class PictureFormat { Jpeg, Png };

// JPEG for JPEG sources, PNG for the lossless ones (PNG, BMP, GIF, TIFF, ICO, ...).
PictureFormat PictureFormatFor(const std::string& codecName);
const char* ExtensionOf(PictureFormat format);

// Decodes the picture at request.source, turns it upright by its EXIF orientation, brings
// it to 1080x1920 by the mode and writes it to outPath. Gives false, writing nothing, when
// the source already is an upright 1080x1920 picture.
Result<bool> ConvertPicture(const ConvertRequest& request, PictureFormat format, const std::string& outPath,
                            const std::atomic<bool>& cancel);
