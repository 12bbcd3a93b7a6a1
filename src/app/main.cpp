#include "cli/cli_main.h"

#ifdef REELCRATE_WITH_QT
#include "gui/gui_main.h"
#endif

int main(int argc, char** argv) {
#ifdef REELCRATE_WITH_QT
    if (argc < 2) return RunGui(argc, argv);
#endif
    return RunCli(argc, argv);
}
