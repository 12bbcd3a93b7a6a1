// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives_command.h"

#include <cstdio>
#include <string>

#include "copy/copy_texts.h"
#include "copy/removable_drives.h"
#include "job/outcome_texts.h"

// Lists the mounted removable drives. Any argument stops it at the first word: --help or -h prints
// usage and returns 0, anything else is refused with status 2. An empty list is noted only on
// standard error, so standard output stays empty.
int RunDrivesCommand(int argc, char** argv, const std::string& usage) {
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::fputs(usage.c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "reelcrate: drives takes no arguments: %s\n%s", word.c_str(), usage.c_str());
        return 2;
    }
    const auto drives = ListRemovableDrives();
    if (!drives) {
        std::fprintf(stderr, "reelcrate: %s\n", FailureText(drives.error()).c_str());
        return 1;
    }
    if (drives->empty()) std::fprintf(stderr, "%s\n", UiText(kNoDrives).c_str());
    // Mount point, label, file system, size, free: one drive a line, tab-separated.
    for (const auto& drive : *drives) std::printf("%s\n", DriveLine(drive).c_str());
    std::fflush(stdout);
    return 0;
}
