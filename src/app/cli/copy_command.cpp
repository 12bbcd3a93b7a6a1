#include "copy_command.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "console_window.h"
#include "copy/copy_bundle.h"
#include "copy/copy_texts.h"
#include "copy/removable_drives.h"
#include "copy/size_text.h"
#include "failure_text.h"
#include "models/device_model.h"
#include "pack_command.h"
#include "signal_cancel.h"

namespace {

struct CopyArgs {
    std::string bundle;
    std::string folder;  // empty: the one removable drive
    bool eject = false;
    bool quiet = false;
    bool help = false;
};

int UsageError(const std::string& what) {
    std::fprintf(stderr, "reelcrate: %s\n%s", what.c_str(), UsageText());
    return 2;
}

int Parse(int argc, char** argv, CopyArgs& args) {
    bool options = true, named = false;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && word == "--to") {
            if (i + 1 >= argc || !*argv[i + 1]) return UsageError("--to needs a folder");
            args.folder = argv[++i];
        } else if (options && word.rfind("--to=", 0) == 0) {
            args.folder = word.substr(5);
            if (args.folder.empty()) return UsageError("--to needs a folder");
        } else if (options && word == "--eject") {
            args.eject = true;
        } else if (options && (word == "--quiet" || word == "-q")) {
            args.quiet = true;
        } else if (options && (word == "--help" || word == "-h")) {
            args.help = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            return UsageError("unknown option " + word);
        } else if (named) {
            return UsageError("copy takes one bundle: " + word);
        } else {
            if (word.empty()) return UsageError("copy needs a bundle file");
            args.bundle = word;
            named = true;
        }
    }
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
    if (drives->empty()) {
        std::fprintf(stderr, "reelcrate: %s（或用 --to 指定目标文件夹）\n", kNoDrives);
        return 1;
    }
    if (drives->size() > 1) {
        std::fprintf(stderr, "reelcrate: %s\n", kSeveralDrives);
        for (const auto& drive : *drives) std::fprintf(stderr, "  %s\n", DriveLine(drive).c_str());
        return 2;
    }
    folder = drives->front().mountPoint;
    return 0;
}

std::string Rate(std::uint64_t bytes, double seconds) {
    return seconds > 0 ? HumanSize(static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds)) + "/s" : "-";
}

}  // namespace

int RunCopyCommand(int argc, char** argv) {
    CopyArgs args;
    if (int status = Parse(argc, argv, args)) return status;
    if (args.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    // Before any thread starts: the signals become a cancel request.
    CSignalCancel signals;
    std::atomic<bool> cancel{false};
    signals.OnSignal([&cancel] { cancel = true; });
    struct HandlerReset {
        CSignalCancel& signals;
        ~HandlerReset() { signals.OnSignal({}); }
    } handlerReset{signals};

    if (args.folder.empty())
        if (int status = PickDrive(args.folder)) return status;

    CConsoleWindow window(!args.quiet && ::isatty(STDERR_FILENO));
    const auto copied = CopyBundle({args.bundle, args.folder, {}}, cancel,
                                   [&window](const JobProgress& progress) { window.ReportProgress(progress); });
    window.SetProgressPos(0);
    if (!copied) {
        if (IsCancelled(copied.error())) {
            window.ShowMessage(kCopyCancelled);
            return 128 + (signals.Caught() ? signals.Caught() : SIGINT);
        }
        window.ShowMessage(FailureText(copied.error()));
        return 1;
    }
    window.ShowMessage(VerifiedText(*copied));
    window.ShowMessage("写入 " + Rate(copied->size, copied->writeSeconds) + "，读回 " +
                       Rate(copied->size, copied->readSeconds));
    std::printf("%s\n", copied->path.c_str());
    std::fflush(stdout);

    if (args.eject) {
        const auto drives = ListRemovableDrives();
        const auto drive = drives ? DriveHolding(*drives, copied->path) : std::nullopt;
        if (!drive) {
            window.ShowMessage(std::string(kPowerOffFailed) + "：" + copied->path + " 不在可移动磁盘上");
            return 1;
        }
        const auto ejected = EjectDrive(*drive);
        if (!ejected) {
            window.ShowMessage(FailureText(ejected.error()));
            return 1;
        }
        window.ShowMessage(*ejected);
    }
    return 0;
}
