// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Writes all count bytes to fd, going on after short writes and interruptions.
// False on the first real error, with errno set.
bool WriteFully(int fd, const void* data, std::size_t count);
