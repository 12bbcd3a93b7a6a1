// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "convert/convert_request.h"

class CConsoleProgress;
class CMediaLists;
class CSignalCancel;

// `reelcrate convert`: args are the words after "convert"; usage is told on --help and
// with a usage error. Prints the path of each result (or of the source, when it already
// plays) on standard output. Returns 0 all converted, 1 a file failed, 2 usage error,
// 128 + the signal when one cancelled it.
int RunConvertCommand(int argc, char** argv, const std::string& usage);

// Reads a mode option (--fit, --fill, --rotate-left, --rotate-right) into mode; false
// when word is none of them.
bool ParseModeOption(const std::string& word, ConvertMode& mode);

// `pack --convert`: converts the source of every flagged row of both lists (into the
// cache) as one job and gives each converted row its result. Returns 0 when every
// flagged row was converted, 1 when one failed (told through console), 128 + the
// signal when one cancelled it.
int ConvertFlaggedRows(CMediaLists& lists, CConsoleProgress& console, ConvertMode mode, CSignalCancel& signals);
