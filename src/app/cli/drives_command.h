// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// `reelcrate drives`: the mounted removable drives, one line each. Exit status 0 (also
// when there is none), 1 when they cannot be listed, 2 usage error.
int RunDrivesCommand(int argc, char** argv, const std::string& usage);
