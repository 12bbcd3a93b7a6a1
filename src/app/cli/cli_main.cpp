// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_main.h"

#include <cstdio>
#include <string>

#include "copy_command.h"
#include "drives_command.h"
#include "convert_command.h"
#include "pack_command.h"
#include "probe_command.h"
#include "reelcrate_version.h"
#include "verify_command.h"

namespace {

// One headless command: its word, its synopsis, what it does, and its run function
// (the words after its own, and the whole usage text to tell).
struct Command {
    // The word compared exactly with argv[1] by IsCliCommand and RunCli; both loops stop at the
    // first match, so with two entries of the same name the earlier one wins.
    const char* name;
    // Printed after "       reelcrate " as one line of the usage list; pack and convert carry an
    // embedded newline and their own indentation so a second line lines up under the first.
    const char* synopsis;
    // Appended after a blank line in the usage text, so each description ends with its own
    // newline.
    const char* description;
    // Called with the words after the command's own and the full usage text, so the command can
    // print it on --help or on a usage error; its return value becomes the process exit status.
    int (*run)(int argc, char** argv, const std::string& usage);
};

// The order of the entries is the order of the synopsis lines and of the descriptions in the usage
// text.
constexpr Command kCommands[] = {
    {"pack",
     "pack [--list LIST] [--workdir DIR] [--strict] [--verify] [--convert [--fill|--rotate-left|--rotate-right]]\n"
     "                      [--video FILE]... [--picture FILE]... [FILE]...",
     "pack builds TavroUpdate.zip in the working folder (default: the current folder)\n"
     "from the listed media and prints its path. A bare FILE goes to the video or the\n"
     "picture list by its extension.\n"
     "  --list LIST     the rows of a list file saved by the window, in their order\n"
     "                  and with their names, and its working folder\n"
     "  --workdir DIR   working folder (created when missing; before the list's)\n"
     "  --video FILE    add FILE to the video list\n"
     "  --picture FILE  add FILE to the picture list\n"
     "  -q, --quiet     no progress bar\n"
     "  --strict        fail before writing anything when a file is flagged\n"
     "  --verify        check the new bundle as verify does before it replaces the old\n"
     "  --convert       convert flagged files to 1080x1920 portrait first (as convert\n"
     "                  does, into the cache; --fill, --rotate-left, --rotate-right\n"
     "                  choose the mode)\n"
     "Every file is probed first: one warning per file that does not decode as its\n"
     "list's kind or is not 1080x1920 portrait; it is packed all the same.\n"
     "Exit status: 0 built, 1 the build failed, 2 usage error or a damaged list;\n"
     "cancelled by a signal: 128 + its number (130 SIGINT, 143 SIGTERM, 129 SIGHUP).\n",
     RunPackCommand},
    {"probe", "probe [--video FILE]... [--picture FILE]... [FILE]...",
     "probe prints what each file holds, one line per file, and exits 1 when a file\n"
     "is flagged (2 on a usage error).\n",
     RunProbeCommand},
    {"verify", "verify [--quiet] [BUNDLE]",
     "verify checks BUNDLE (default: ./TavroUpdate.zip) the way the devices read it\n"
     "and prints one line per fault, then a summary (--quiet: nothing else).\n"
     "Exit status: 0 good, 1 faults, 2 usage error or the file cannot be read.\n",
     RunVerifyCommand},
    {"copy", "copy [--to DIR] [--eject] [--quiet] [BUNDLE]",
     "copy writes BUNDLE (default: ./TavroUpdate.zip) as TavroUpdate.zip into DIR\n"
     "(default: the one mounted removable drive), reads it back from the medium and\n"
     "checks it as verify does; an earlier bundle there is replaced only by a checked\n"
     "copy. It prints the copy's path.\n"
     "  --to DIR        the target folder (a drive's root, or any folder)\n"
     "  --eject         then unmount the drive and power it off\n"
     "  -q, --quiet     no progress bar\n"
     "Exit status: 0 copied and checked, 1 failed, 2 usage error (several drives and\n"
     "no --to); cancelled by a signal: 128 + its number.\n",
     RunCopyCommand},
    {"drives", "drives",
     "drives lists the mounted removable drives: mount point, label, file system,\n"
     "size and free space, tab-separated.\n",
     RunDrivesCommand},
    {"convert",
     "convert [--fit|--fill|--rotate-left|--rotate-right] [--quality N] [--out DIR] FILE...\n"
     "       reelcrate convert --clear-cache",
     "convert brings each FILE to the devices' 1080x1920 portrait and prints the path\n"
     "of the result: videos to H.264/AAC in MP4, pictures to JPEG or PNG. A file that\n"
     "already plays is left as it is (its own path is printed). The source is never\n"
     "changed.\n"
     "  --fit           whole picture inside, black bars (the default)\n"
     "  --fill          cover the screen, cut the overflow in the middle\n"
     "  --rotate-left, --rotate-right\n"
     "                  turn a landscape file a quarter, then fit\n"
     "  --quality N     H.264 quality, 0 (best) to 51 (default 20)\n"
     "  --out DIR       write DIR/NAME.1080x1920.EXT (an existing file is kept)\n"
     "  --clear-cache   empty the cache of converted files\n"
     "Without --out the results go to the cache ($XDG_CACHE_HOME/reelcrate/converted,\n"
     "or ~/.cache/reelcrate/converted; 4 GiB, least recently used go first), where a\n"
     "second conversion of an unchanged file finds them.\n"
     "Exit status: 0 converted, 1 a file failed, 2 usage error; 128 + signal.\n",
     RunConvertCommand},
};

// The usage text of the command line, made from the table.
std::string UsageText() {
    // The bare program name, which opens the window, leads the list, and every later synopsis line
    // is indented to line up under it.
    std::string text = "Usage: reelcrate                     open the window\n";
    for (const Command& command : kCommands) text += std::string("       reelcrate ") + command.synopsis + "\n";
    text += "       reelcrate --help | --version\n";
    // Each description follows a blank line, for example "\npack builds TavroUpdate.zip ...".
    for (const Command& command : kCommands) text += std::string("\n") + command.description;
    return text;
}

}  // namespace

// Exact, case-sensitive comparison against the table only, so "--help" and "--version" give false;
// word must not be null because it is turned into a std::string.
bool IsCliCommand(const char* word) {
    for (const Command& command : kCommands)
        if (std::string(word) == command.name) return true;
    return false;
}

int RunCli(int argc, char** argv) {
    // Built once here and handed to whichever command runs.
    const std::string usage = UsageText();
    // With no command word the usage goes to standard error with status 2, unlike --help, which
    // prints it to standard output with 0.
    if (argc < 2) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    const std::string word = argv[1];
    if (word == "--help" || word == "-h") {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (word == "--version") {
        std::printf("reelcrate %s\n"
                    "License %s: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                    "This is free software: you are free to change and redistribute it.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n",
                    REELCRATE_VERSION, REELCRATE_LICENSE);
        return 0;
    }
    // The command gets argv from its first own word: `reelcrate verify --quiet x.zip` passes argc
    // 2 and {"--quiet", "x.zip"}.
    for (const Command& command : kCommands)
        if (word == command.name) return command.run(argc - 2, argv + 2, usage);
    // An unknown word gets its name and the whole usage on standard error and the usage-error
    // status 2.
    std::fprintf(stderr, "reelcrate: unknown command %s\n%s", word.c_str(), usage.c_str());
    return 2;
}
