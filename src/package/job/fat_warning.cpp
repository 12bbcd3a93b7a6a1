// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/fat_warning.h"

#include <cstdio>

#include "texts/texts.h"
#include "models/device_model.h"

std::string FatWarning(std::uint64_t bundleSize) {
    if (bundleSize < kFatFileLimit) return {};
    char size[32];
    // Rounded down: a bundle just over the limit must not read as "4.00 GiB" or less.
    std::snprintf(size, sizeof size, "%.2f GiB", static_cast<double>(bundleSize / (1ull << 20)) / 1024.0);
    return FormatText(kBundleTooLargeForFatFormat, size);
}
