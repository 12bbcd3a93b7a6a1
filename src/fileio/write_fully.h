// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "result.h"

// Writes all count bytes to fd, going on after short writes and interruptions. Fails
// on the first real error (errno, also left set; no path: the caller knows it).
Result<void> WriteFully(int fd, const void* data, std::size_t count);
