#include "cli_main.h"

#include <cstdio>
#include <string>

#include "pack_command.h"
#include "reelcrate_version.h"
#include "probe_command.h"
#include "verify_command.h"

bool IsCliCommand(const char* word) {
    const std::string command = word;
    return command == "pack" || command == "probe" || command == "verify";
}

int RunCli(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageText(), stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("reelcrate %s\n"
                    "License %s: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                    "This is free software: you are free to change and redistribute it.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n",
                    REELCRATE_VERSION, REELCRATE_LICENSE);
        return 0;
    }
    if (command == "pack") return RunPackCommand(argc - 2, argv + 2);
    if (command == "probe") return RunProbeCommand(argc - 2, argv + 2);
    if (command == "verify") return RunVerifyCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "reelcrate: unknown command %s\n%s", command.c_str(), UsageText());
    return 2;
}
