// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// `reelcrate pack`: args are the words after "pack"; usage is told on --help and with
// a usage error. Returns the exit status.
int RunPackCommand(int argc, char** argv, const std::string& usage);
