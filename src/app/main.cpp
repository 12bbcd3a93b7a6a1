#include <cstring>

#include "cli/cli_main.h"
#include "playlist/list_file.h"

#ifdef REELCRATE_WITH_QT
#include "gui/gui_main.h"
#endif

int main(int argc, char** argv) {
#ifdef REELCRATE_WITH_QT
    // No arguments, or one list file to open (as a file manager starts it).
    const auto isList = [](const char* arg) {
        const std::size_t length = std::strlen(arg), suffix = std::strlen(kListFileExtension);
        return arg[0] != '-' && length > suffix && std::strcmp(arg + length - suffix, kListFileExtension) == 0;
    };
    if (argc < 2 || (argc == 2 && isList(argv[1]))) return RunGui(argc, argv);
#endif
    return RunCli(argc, argv);
}
