// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "result.h"

// Reads up to count bytes from fd, going on after short reads and interruptions, so
// that fewer bytes than asked for means the end of the file. The number read, or the
// first real error (errno, also left set; no path: the caller knows it).
Result<std::size_t> ReadFully(int fd, void* buffer, std::size_t count);
