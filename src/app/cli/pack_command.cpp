#include "pack_command.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "console_window.h"
#include "convert_command.h"
#include "dialog/media_type.h"
#include "dialog/texts.h"
#include "dialog/packager_dlg.h"
#include "job/source_date_epoch.h"
#include "models/device_model.h"
#include "probe_command.h"
#include "signal_cancel.h"
#include "write_fully.h"

namespace fs = std::filesystem;

namespace {

enum class ListKind { Video, Picture };

struct MediaArg {
    ListKind list;
    std::string path;
};

struct PackArgs {
    std::string workDir;  // empty: the current directory
    std::vector<MediaArg> media;
    bool quiet = false;
    bool strict = false;  // flagged media fail the build
    bool verify = false;  // the new bundle is checked before it is put in place
    bool convert = false;  // flagged media are converted before the build
    ConvertMode mode = ConvertMode::Fit;
    bool help = false;
};

int UsageError(const std::string& what) {
    std::fprintf(stderr, "reelcrate: %s\n%s", what.c_str(), UsageText());
    return 2;
}

// 0 parsed, else the exit status of a usage error.
int Parse(int argc, char** argv, PackArgs& args) {
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // The word after an option is its value, whatever it looks like.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "--video" || word == "--picture")) {
            const char* file = value();
            if (!file) return UsageError(word + " needs a file");
            args.media.push_back({word == "--video" ? ListKind::Video : ListKind::Picture, file});
        } else if (options && word == "--workdir") {
            const char* dir = value();
            if (!dir || !*dir) return UsageError("--workdir needs a folder");
            args.workDir = dir;
        } else if (options && word.rfind("--workdir=", 0) == 0) {
            args.workDir = word.substr(10);
            if (args.workDir.empty()) return UsageError("--workdir needs a folder");
        } else if (options && word == "--strict") {
            args.strict = true;
        } else if (options && word == "--verify") {
            args.verify = true;
        } else if (options && word == "--convert") {
            args.convert = true;
        } else if (options && ParseModeOption(word, args.mode)) {
        } else if (options && (word == "--quiet" || word == "-q")) {
            args.quiet = true;
        } else if (options && (word == "--help" || word == "-h")) {
            args.help = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            return UsageError("unknown option " + word);
        } else {
            const MediaPanel panel = PanelFor(word);
            if (panel == MediaPanel::Videos)
                args.media.push_back({ListKind::Video, word});
            else if (panel == MediaPanel::Pictures)
                args.media.push_back({ListKind::Picture, word});
            else
                return UsageError(word + ": not a video or picture file (name it with --video or --picture)");
        }
    }
    return 0;
}

// Rows hold full paths, whatever the current directory.
std::string FullPath(const std::string& path) {
    std::error_code error;
    fs::path full = fs::absolute(path, error);
    if (error) return path;
    return full.lexically_normal().string();
}

}  // namespace

const char* UsageText() {
    return "Usage: reelcrate                     open the window\n"
           "       reelcrate pack [--workdir DIR] [--strict] [--verify] [--video FILE]... [--picture FILE]... [FILE]...\n"
           "       reelcrate probe [--video FILE]... [--picture FILE]... [FILE]...\n"
           "       reelcrate verify [--quiet] [BUNDLE]\n"
           "       reelcrate convert [--fit|--fill|--rotate-left|--rotate-right] [--quality N] [--out DIR] FILE...\n"
           "       reelcrate convert --clear-cache\n"
           "       reelcrate --help | --version\n"
           "\n"
           "pack builds TavroUpdate.zip in the working folder (default: the current folder)\n"
           "from the listed media and prints its path. A bare FILE goes to the video or the\n"
           "picture list by its extension.\n"
           "  --workdir DIR   working folder (created when missing)\n"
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
           "Exit status: 0 built, 1 the build failed, 2 usage error; cancelled by a signal:\n"
           "128 + its number (130 SIGINT, 143 SIGTERM, 129 SIGHUP).\n"
           "\n"
           "probe prints what each file holds, one line per file, and exits 1 when a file\n"
           "is flagged (2 on a usage error).\n"
           "\n"
           "verify checks BUNDLE (default: ./TavroUpdate.zip) the way the devices read it\n"
           "and prints one line per fault, then a summary (--quiet: nothing else).\n"
           "Exit status: 0 good, 1 faults, 2 usage error or the file cannot be read.\n"
           "\n"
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
           "Exit status: 0 converted, 1 a file failed, 2 usage error; 128 + signal.\n";
}

namespace {

// Standard output carries the bundle's path and nothing else: whatever else the build
// prints there goes to standard error. Returns a descriptor of the real standard
// output (-1 when there is none).
int KeepStandardOutputForThePath() {
    std::fflush(stdout);
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (out >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return out;
}

// Why a folder that does not exist as a folder cannot be the working folder; empty when
// it can be used (it exists, or can be created).
std::string WorkDirProblem(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return dir + " is not a folder";
        return {};
    }
    struct stat target {};
    if (::stat(dir.c_str(), &target) == 0)
        return S_ISDIR(target.st_mode) ? std::string() : dir + " is a symbolic link to something that is not a folder";
    std::error_code error;
    const fs::path to = fs::read_symlink(dir, error);
    return dir + " is a symbolic link to " + (error ? std::string("a place") : to.string()) + ", which does not exist";
}

}  // namespace

int RunPackCommand(int argc, char** argv) {
    PackArgs args;
    if (int status = Parse(argc, argv, args)) return status;
    if (args.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (args.media.empty()) return UsageError("pack needs at least one media file");

    // Before any thread starts: the signals become a cancel request.
    CSignalCancel signals;
    const int out = KeepStandardOutputForThePath();
    struct OutCloser {
        int fd;
        ~OutCloser() {
            if (fd >= 0) ::close(fd);
        }
    } outCloser{out};

    std::optional<std::time_t> epoch;
    if (!SourceDateEpochFromEnvironment(epoch))
        return UsageError("SOURCE_DATE_EPOCH must be a number of seconds since 1970");

    CConsoleWindow window(!args.quiet && ::isatty(STDERR_FILENO));
    CPackagerDlg dlg(window);
    dlg.SetVerifyBundle(args.verify);
    // The handler goes before the dialog does.
    struct HandlerReset {
        CSignalCancel& signals;
        ~HandlerReset() { signals.OnSignal({}); }
    } handlerReset{signals};

    std::string dir;
    if (!args.workDir.empty()) {
        dir = FullPath(args.workDir);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        // Checked before anything is created: a folder too long is refused, never made.
        if (!dlg.SetWorkDir(dir)) return 2;
        const std::string problem = WorkDirProblem(dir);
        if (!problem.empty()) {
            std::fprintf(stderr, "reelcrate: cannot use %s: %s\n", dir.c_str(), problem.c_str());
            return 1;
        }
    }

    // Each list's files in one add, as a drop of many files: the handler looks at the
    // numbers in use once, not once per file.
    std::vector<std::string> videos, pictures;
    for (const auto& media : args.media)
        (media.list == ListKind::Video ? videos : pictures).push_back(FullPath(media.path));
    dlg.AddVideoFiles(videos);
    dlg.AddPictureFiles(pictures);
    // The add handler has said why it refused a file.
    if (dlg.VideoList().GetItemCount() != static_cast<int>(videos.size()) ||
        dlg.PictureList().GetItemCount() != static_cast<int>(pictures.size()))
        return 2;

    if (args.convert) {
        const int status = ConvertFlaggedRows(dlg, window, args.mode, signals);
        if (status > 128) window.ShowMessage(kPackCancelledMessage);
        if (status) return status;
    }
    // Findings, not refusals: flagged rows are packed unless --strict.
    const int flagged = WarnFlaggedRows(dlg, window);
    if (flagged && args.strict) {
        window.ShowMessage("有 " + std::to_string(flagged) + " 个媒体文件未通过检查，未生成媒体包 (--strict)");
        return 1;
    }
    // Created only for a build that goes ahead: a refusal leaves no trace.
    if (!dir.empty()) {
        std::error_code error;
        fs::create_directories(dir, error);
        if (error) {
            std::fprintf(stderr, "reelcrate: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
            return 1;
        }
    }

    if (signals.Caught()) return 128 + signals.Caught();
    signals.OnSignal([&dlg] { dlg.CancelJob(); });
    dlg.OnPack();
    // A signal taken while the job was being made reaches it now.
    if (signals.Caught()) dlg.CancelJob();
    dlg.WaitForJob();
    const JobResult result = dlg.LastResult();
    if (result.outcome == JobOutcome::Cancelled) {
        window.ShowMessage(kPackCancelledMessage);
        return 128 + (signals.Caught() ? signals.Caught() : SIGINT);
    }
    if (result.outcome != JobOutcome::Succeeded) return 1;
    const std::string line = dlg.WorkDir() + kBundleName + "\n";
    if (out >= 0 && !WriteFully(out, line.data(), line.size())) return 1;
    return 0;
}
