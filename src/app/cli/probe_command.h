// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

class CMediaLists;

// `reelcrate probe`: args are the words after "probe"; usage is told on --help and with
// a usage error. Prints one line of findings per file on standard output. Returns 0
// nothing flagged, 1 a file flagged, 2 usage error.
int RunProbeCommand(int argc, char** argv, const std::string& usage);

// Probes the source of every row of both lists: one warning per flagged row, in row
// order (videos first).
std::vector<std::string> FlaggedRowWarnings(const CMediaLists& lists);
