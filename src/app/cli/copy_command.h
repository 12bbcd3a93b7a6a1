// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// `reelcrate copy [--to DIR] [--eject] [--quiet] [BUNDLE]`: args are the words after
// "copy". Returns the exit status: 0 copied and verified, 1 failed, 2 usage error;
// cancelled by a signal: 128 + its number.
int RunCopyCommand(int argc, char** argv, const std::string& usage);
