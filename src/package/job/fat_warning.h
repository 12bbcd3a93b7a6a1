// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The warning for a bundle that FAT32 media cannot hold (4 GiB or more); "" below that.
std::string FatWarning(std::uint64_t bundleSize);
