// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <string_view>

#include "cli/cli_main.h"

#ifdef REELCRATE_WITH_QT
#include "gui/gui_main.h"
#include "gui/ui_translations.h"
#endif

namespace {

// `reelcrate FILE...`: a first argument that is no command word and no option, and is
// a file or looks like a file's name, makes the arguments files for the window. A word
// that is neither stays the command line's unknown command.
[[maybe_unused]] bool NamesFilesToOpen(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string_view first = argv[1];
    if (first.empty() || first.front() == '-' || IsCliCommand(argv[1])) return false;
    struct stat info {};
    return ::stat(argv[1], &info) == 0 || first.find_first_of("./") != std::string_view::npos;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef REELCRATE_WITH_QT
    // The command line's texts and the window's in the operator's language.
    InstallUiTranslations(UiLanguageFromEnvironment());
    if (argc < 2 || NamesFilesToOpen(argc, argv)) return RunGui(argc, argv);
#endif
    return RunCli(argc, argv);
}
