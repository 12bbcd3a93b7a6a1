#pragma once

#include <string>

#include "convert/convert_request.h"

class CConsoleWindow;
class CPackagerDlg;
class CSignalCancel;

// `reelcrate convert`: args are the words after "convert". Prints the path of each
// converted file (or of the source, when it already plays) on standard output.
// Returns 0 all converted, 1 a file failed, 2 usage error, 128 + signal when cancelled.
int RunConvertCommand(int argc, char** argv);

// Reads a mode option (--fit, --fill, --rotate-left, --rotate-right) into mode; false
// when word is none of them.
bool ParseModeOption(const std::string& word, ConvertMode& mode);

// `pack --convert`: converts the source of every flagged row of both lists (into the
// cache) and puts the converted file in the row's place; the generated name stays.
// Returns 0 when every flagged row was converted, 1 when one failed (told through
// window), 128 + signal when a signal cancelled it.
int ConvertFlaggedRows(CPackagerDlg& dlg, CConsoleWindow& window, ConvertMode mode, CSignalCancel& signals);
