// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opens the operator's window with the files of argv (after Qt's own options) and runs
// until it is closed; returns the exit code. When a window of this user's session is
// open already, hands the files to it and returns 0 at once.
int RunGui(int argc, char** argv);
