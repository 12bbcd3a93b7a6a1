#pragma once

class CPackagerDlg;
class IWindowLayer;

// `reelcrate probe`: args are the words after "probe". Prints one line of findings per
// file on standard output. Returns 0 nothing flagged, 1 a file flagged, 2 usage error.
int RunProbeCommand(int argc, char** argv);

// Probes the source of every row of both lists and shows one warning per flagged row
// through window, in row order (videos first). Returns the number of flagged rows.
int WarnFlaggedRows(const CPackagerDlg& dlg, IWindowLayer& window);
