// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The headless commands: `reelcrate pack ...`, `reelcrate probe ...`, `--help`, `--version`.
// Returns the process exit status: 0 done, 1 the command failed, 2 usage error.
int RunCli(int argc, char** argv);

// Whether word is one of the commands above (not an option).
bool IsCliCommand(const char* word);
