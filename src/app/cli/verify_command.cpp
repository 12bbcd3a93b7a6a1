// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify_command.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "console_progress.h"
#include "models/device_model.h"
#include "verify/verify_bundle.h"
#include "usage_error.h"

int RunVerifyCommand(int argc, char** argv, const std::string& usage) {
    // The lambda shadows the free UsageError, so every error path below passes the command's usage
    // text without repeating it.
    auto UsageError = [&usage](const std::string& what) { return ::UsageError(what, usage); };
    std::string bundle;
    bool quiet = false, options = true, named = false;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // After "--", every later word is taken as the bundle name, even one that starts with '-'.
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "--quiet" || word == "-q")) {
            quiet = true;
        } else if (options && (word == "--help" || word == "-h")) {
            std::fputs(usage.c_str(), stdout);
            return 0;
        } else if (options && word.size() > 1 && word[0] == '-') {
            return UsageError("unknown option " + word);
        } else if (named) {
            return UsageError("verify checks one bundle: " + word);
        } else {
            bundle = word;
            named = true;
        }
    }
    // With no name given, kBundleName in the current folder is checked.
    if (!named) bundle = std::string("./") + kBundleName;
    // Only reachable with an explicit empty word (""), which sets named but leaves the name empty.
    if (bundle.empty()) return UsageError("verify needs a bundle file");

    // The bar on standard error, for a terminal; the report goes to standard output.
    CConsoleProgress window(!quiet && ::isatty(STDERR_FILENO));
    int shown = 0;
    VerifyOptions verifyOptions;
    verifyOptions.progress = [&](std::uint64_t done, std::uint64_t total) {
        // A percent, with total 0 giving 0; e.g. done 3 of total 8 gives 37. Only a rise redraws
        // the bar, so repeated or falling values cost nothing.
        const int pos = total ? static_cast<int>(done * 100 / total) : 0;
        if (pos > shown) window.SetPos(shown = pos);
    };
    const VerifyReport report = VerifyBundle(bundle, verifyOptions);
    // The bar goes back to 0 once the check returns, before any report is printed.
    window.SetPos(0);

    // An unreadable file prints only the summary, on standard error, and takes the usage-error
    // status 2; no report lines follow.
    if (report.status == VerifyStatus::Unreadable) {
        std::fprintf(stderr, "reelcrate: %s\n", report.Summary().c_str());
        return 2;
    }
    // quiet is handed to Lines, which decides what the report prints.
    for (const auto& line : report.Lines(quiet)) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    // Any status other than Good (Unreadable having left above) exits 1.
    return report.status == VerifyStatus::Good ? 0 : 1;
}
