// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <sys/types.h>

// Reads up to count bytes from fd, going on after short reads and interruptions, so
// that fewer bytes than asked for means the end of the file. The number read, or -1
// on the first real error (errno set).
ssize_t ReadFully(int fd, void* buffer, std::size_t count);
