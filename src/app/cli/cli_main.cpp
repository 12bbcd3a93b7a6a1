#include "cli_main.h"

#include <cstdio>
#include <string>

#include "convert_command.h"
#include "pack_command.h"
#include "reelcrate_version.h"
#include "probe_command.h"
#include "verify_command.h"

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
        std::printf("reelcrate %s\n", REELCRATE_VERSION);
        return 0;
    }
    if (command == "pack") return RunPackCommand(argc - 2, argv + 2);
    if (command == "probe") return RunProbeCommand(argc - 2, argv + 2);
    if (command == "verify") return RunVerifyCommand(argc - 2, argv + 2);
    if (command == "convert") return RunConvertCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "reelcrate: unknown command %s\n%s", command.c_str(), UsageText());
    return 2;
}
