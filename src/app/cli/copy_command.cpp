// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy_command.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "console_progress.h"
#include "copy/copy_format.h"
#include "copy/copy_job.h"
#include "copy/copy_texts.h"
#include "copy/removable_drives.h"
#include "job/job_runner.h"
#include "job/outcome_texts.h"
#include "models/device_model.h"
#include "signal_cancel.h"
#include "usage_error.h"

namespace {

// Copies a bundle to a folder, or to the single mounted removable drive when --to is not given,
// then reports the outcome and can power that drive off. Parse fills CopyArgs, PickDrive supplies
// the folder, and RunCopyCommand runs RunCopyJob on a CJobRunner while CConsoleProgress shows
// progress and collects the JobResult. CSignalCancel is made before the runner so the runner's
// threads inherit the blocked signal mask. Its handler forwards a signal to runner.Cancel.
// HandlerReset, declared after the runner, is destroyed first, which clears that handler while the
// runner still exists.
struct CopyArgs {
    std::string bundle;
    std::string folder;  // empty: the one removable drive
    bool eject = false;
    bool quiet = false;
    bool help = false;
};

// 0 parsed, else the exit status of a usage error.
int Parse(int argc, char** argv, CopyArgs& args, const std::string& usage) {
    auto usageError = [&usage](const std::string& what) { return ::UsageError(what, usage); };
    // After "--", options is false, so every later word is taken as the bundle even if it starts
    // with '-'; named makes a second bundle word a usage error.
    bool options = true, named = false;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && word == "--to") {
            // The folder must be a following word and must not be empty, so "--to" as the last
            // word and "--to ''" are both refused.
            if (i + 1 >= argc || !*argv[i + 1]) return usageError("--to needs a folder");
            args.folder = argv[++i];
        } else if (options && word.rfind("--to=", 0) == 0) {
            args.folder = word.substr(5);
            if (args.folder.empty()) return usageError("--to needs a folder");
        } else if (options && word == "--eject") {
            args.eject = true;
        } else if (options && (word == "--quiet" || word == "-q")) {
            args.quiet = true;
        } else if (options && (word == "--help" || word == "-h")) {
            args.help = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            return usageError("unknown option " + word);
        } else if (named) {
            return usageError("copy takes one bundle: " + word);
        } else {
            if (word.empty()) return usageError("copy needs a bundle file");
            args.bundle = word;
            named = true;
        }
    }
    // With no bundle named, the default is kBundleName in the current directory, for example "./"
    // followed by that name.
    if (!named) args.bundle = std::string("./") + kBundleName;
    return 0;
}

// The one mounted removable drive; several or none is said and refused.
int PickDrive(std::string& folder) {
    const auto drives = ListRemovableDrives();
    if (!drives) {
        std::fprintf(stderr, "reelcrate: %s\n", FailureText(drives.error()).c_str());
        return 1;
    }
    // An empty list returns 1 and suggests --to; it is a failure, not a usage error.
    if (drives->empty()) {
        std::fprintf(stderr, "reelcrate: %s\n", Format(UiText(kNoDrivesUseToFormat).c_str(), UiText(kNoDrives)).c_str());
        return 1;
    }
    // Several drives return 2 after printing each drive's line, so the user can pick one with
    // --to.
    if (drives->size() > 1) {
        std::fprintf(stderr, "reelcrate: %s\n", UiText(kSeveralDrives).c_str());
        for (const auto& drive : *drives) std::fprintf(stderr, "  %s\n", DriveLine(drive).c_str());
        return 2;
    }
    folder = drives->front().mountPoint;
    return 0;
}

}  // namespace

int RunCopyCommand(int argc, char** argv, const std::string& usage) {
    CopyArgs args;
    if (int status = Parse(argc, argv, args, usage)) return status;
    if (args.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    // Before any thread starts: the signals become a cancel request.
    CSignalCancel signals;
    CJobRunner runner;
    // The handler goes before the runner does.
    struct HandlerReset {
        CSignalCancel& signals;
        ~HandlerReset() { signals.OnSignal({}); }
    } handlerReset{signals};

    // Runs only without --to; PickDrive's status 1 or 2 ends the command before any job or handler
    // is set up.
    if (args.folder.empty())
        if (int status = PickDrive(args.folder)) return status;
    // A signal taken during the drive lookup ends the command without starting the copy, for
    // example SIGINT (2) gives 130.
    if (signals.Caught()) return 128 + signals.Caught();

    // The progress display is live only when it is not quiet and standard error is a terminal.
    CConsoleProgress console(!args.quiet && ::isatty(STDERR_FILENO));
    const CopyRequest request{args.bundle, args.folder, {}};
    signals.OnSignal([&runner] { runner.Cancel(); });
    // The request is captured by value, so the job does not depend on this stack frame; a failed
    // Start is told and returns 1.
    if (!runner.Start([request](CJobContext& job) { return RunCopyJob(request, job); }, console)) {
        console.Tell(kWriteFailed);
        return 1;
    }
    // A signal taken while the job was being started reaches it now.
    if (signals.Caught()) runner.Cancel();
    runner.Wait();
    const JobResult result = console.Result();
    if (result.outcome == JobOutcome::Cancelled) {
        console.Tell(UiText(kCopyCancelled));
        // A cancel with no signal recorded still exits as if SIGINT, giving 130.
        return 128 + (signals.Caught() ? signals.Caught() : SIGINT);
    }
    if (result.outcome != JobOutcome::Succeeded) {
        console.Tell(FailureText(result.failure));
        return 1;
    }
    for (const auto& message : result.messages) console.Tell(message);
    if (result.details.size() > 1) console.Tell(result.details[1]);  // the rates
    // Only the output path goes to standard output; it is flushed before any eject, so it is
    // written even if the eject then fails.
    std::printf("%s\n", result.outputPath.c_str());
    std::fflush(stdout);

    if (args.eject) {
        const auto drives = ListRemovableDrives();
        // Drives are listed again after the copy, and the one holding the output path is chosen; a
        // failed listing counts as no drive.
        const auto drive = drives ? DriveHolding(*drives, result.outputPath) : std::nullopt;
        if (!drive) {
            console.Tell(Format(UiText(kNotOnRemovableFormat).c_str(), UiText(kPowerOffFailed), result.outputPath));
            return 1;
        }
        const auto ejected = EjectDrive(*drive);
        if (!ejected) {
            console.Tell(FailureText(ejected.error()));
            return 1;
        }
        console.Tell(*ejected);
    }
    return 0;
}
