// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// `reelcrate verify [--quiet] [BUNDLE]`: args are the words after "verify"; usage is
// told on --help and with a usage error. Returns the exit status: 0 the bundle is good,
// 1 it has faults, 2 usage error or not a readable file.
int RunVerifyCommand(int argc, char** argv, const std::string& usage);
