// SPDX-License-Identifier: GPL-3.0-or-later
#include "pack_command.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "cli_texts.h"
#include "console_progress.h"
#include "convert_command.h"
#include "texts/texts.h"
#include "job/job_runner.h"
#include "job/outcome_texts.h"
#include "job/pack_job.h"
#include "job/source_date_epoch.h"
#include "lists/media_lists.h"
#include "lists/media_type.h"
#include "lists/pack_snapshot.h"
#include "playlist/list_file.h"
#include "playlist/room_check.h"
#include "probe_command.h"
#include "signal_cancel.h"
#include "unique_fd.h"
#include "write_fully.h"
#include "usage_error.h"

namespace fs = std::filesystem;

namespace {

struct MediaArg {
    MediaKind list;
    std::string path;
};

struct PackArgs {
    std::string workDir;  // empty: the list file's, else the current directory
    std::string listFile;  // empty: none
    std::vector<MediaArg> media;
    bool quiet = false;
    bool strict = false;  // flagged media fail the build
    bool verify = false;  // the new bundle is checked before it is put in place
    bool convert = false;  // flagged media are converted before the build
    ConvertMode mode = ConvertMode::Fit;
    bool help = false;
};

// The operator's text, then the system's reason when there is one.
void PrintFailure(const Failure& failure) {
    std::string text = "reelcrate: " + failure.message;
    if (failure.errorNumber) text += std::string(": ") + std::strerror(failure.errorNumber);
    std::fprintf(stderr, "%s\n", text.c_str());
}

// 0 parsed, else the exit status of a usage error.
int Parse(int argc, char** argv, const std::string& usage, PackArgs& args) {
    auto UsageError = [&usage](const std::string& what) { return ::UsageError(what, usage); };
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
            args.media.push_back({word == "--video" ? MediaKind::Video : MediaKind::Picture, file});
        } else if (options && word == "--workdir") {
            const char* dir = value();
            if (!dir || !*dir) return UsageError("--workdir needs a folder");
            args.workDir = dir;
        } else if (options && word.rfind("--workdir=", 0) == 0) {
            args.workDir = word.substr(10);
            if (args.workDir.empty()) return UsageError("--workdir needs a folder");
        } else if (options && word == "--list") {
            const char* file = value();
            if (!file || !*file) return UsageError("--list needs a list file");
            args.listFile = file;
        } else if (options && word.rfind("--list=", 0) == 0) {
            args.listFile = word.substr(7);
            if (args.listFile.empty()) return UsageError("--list needs a list file");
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
            const std::optional<MediaKind> kind = KindOf(word);
            if (!kind) return UsageError(word + ": not a video or picture file (name it with --video or --picture)");
            args.media.push_back({*kind, word});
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

int RunPackCommand(int argc, char** argv, const std::string& usage) {
    PackArgs args;
    if (int status = Parse(argc, argv, usage, args)) return status;
    if (args.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    ListFile list;
    if (!args.listFile.empty()) {
        auto read = ReadListFile(FullPath(args.listFile));
        if (!read) {
            PrintFailure(read.error());
            return 2;
        }
        list = std::move(read).value();
        if (args.workDir.empty()) args.workDir = list.workDir;
    }
    if (args.media.empty() && list.videos.empty() && list.pictures.empty())
        return UsageError("pack needs at least one media file", usage);

    // Before any thread starts: the signals become a cancel request.
    CSignalCancel signals;
    const int out = KeepStandardOutputForThePath();
    const CUniqueFd outCloser(out);

    const auto epoch = SourceDateEpochFromEnvironment();
    if (!epoch)
        return UsageError("SOURCE_DATE_EPOCH must be a number of seconds since 1970", usage);

    CConsoleProgress console(!args.quiet && ::isatty(STDERR_FILENO));
    CMediaLists lists;
    CJobRunner runner;
    lists.SetBusyCheck([&runner] { return runner.Busy(); });
    // The handler goes before the runner does.
    struct HandlerReset {
        CSignalCancel& signals;
        ~HandlerReset() { signals.OnSignal({}); }
    } handlerReset{signals};

    std::string workDir = CurrentWorkDir();
    std::string dir;
    if (!args.workDir.empty()) {
        dir = FullPath(args.workDir);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        // Checked before anything is created: a folder too long is refused, never made.
        const Result<std::string> usable = WorkDirFor(dir);
        if (!usable) {
            console.Tell(usable.error().message);
            return 2;
        }
        workDir = *usable;
        const std::string problem = WorkDirProblem(dir);
        if (!problem.empty()) {
            std::fprintf(stderr, "reelcrate: cannot use %s: %s\n", dir.c_str(), problem.c_str());
            return 1;
        }
    }

    // A list file's rows keep their order and names, as the window would build them;
    // files named besides follow under new names.
    const auto insertRows = [](CMediaList& into, const std::vector<ListRow>& rows) {
        std::vector<CMediaList::Item> items;
        for (const auto& row : rows) items.push_back({row.name, row.source});
        into.SetItems(std::move(items));
    };
    insertRows(lists.Videos(), list.videos);
    insertRows(lists.Pictures(), list.pictures);

    // Each list's files in one add, as a drop of many files: the numbers in use are
    // looked at once, not once per file.
    std::vector<std::string> videos, pictures;
    for (const auto& media : args.media)
        (media.list == MediaKind::Video ? videos : pictures).push_back(FullPath(media.path));
    CMediaLists::Texts refused = lists.Add(MediaKind::Video, videos, false);
    for (auto& text : lists.Add(MediaKind::Picture, pictures, false)) refused.push_back(std::move(text));
    for (const auto& text : refused) console.Tell(text);
    if (!refused.empty()) return 2;

    if (args.convert) {
        const int status = ConvertFlaggedRows(lists, console, args.mode, signals);
        if (status > 128) console.Tell(kPackCancelledMessage);
        if (status) return status;
    }
    // Findings, not refusals: flagged rows are packed unless --strict.
    const std::vector<std::string> warnings = FlaggedRowWarnings(lists);
    for (const auto& text : warnings) console.Tell(text);
    if (!warnings.empty() && args.strict) {
        console.Tell(FormatText(kStrictRefusalFormat, std::to_string(warnings.size())));
        return 1;
    }
    // Room for the whole build, asked before anything is written.
    {
        std::vector<std::string> sources;
        for (const CMediaList* rows : {&lists.Videos(), &lists.Pictures()})
            for (auto& item : rows->GetItems()) sources.push_back(std::move(item.source));
        const auto room = CheckRoom(dir.empty() ? workDir : dir, SourceBytes(sources));
        if (!room) {
            PrintFailure(room.error());
            return 1;
        }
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
    signals.OnSignal([&runner] { runner.Cancel(); });
    // One copy of a long list: the job takes the snapshot over, and the list file's rows
    // are in the lists by now.
    list = ListFile();
    JobSnapshot snapshot = MakePackSnapshot(lists, workDir, *epoch, args.verify);
    auto work = [snapshot = std::move(snapshot)](CJobContext& job) mutable {
        return PackBundle(std::move(snapshot), job.CancelFlag(), job.ProgressSink());
    };
    if (!runner.Start(std::move(work), console)) {
        console.Tell(UiText(kBusyMessage));
        return 1;
    }
    // A signal taken while the job was being started reaches it now.
    if (signals.Caught()) runner.Cancel();
    runner.Wait();
    const JobResult result = console.Result();
    for (const auto& text : PackOutcomeTexts(result)) console.Tell(text);
    if (result.outcome == JobOutcome::Cancelled) return 128 + (signals.Caught() ? signals.Caught() : SIGINT);
    if (result.outcome != JobOutcome::Succeeded) return 1;
    const std::string line = result.outputPath + "\n";
    if (out >= 0 && !WriteFully(out, line.data(), line.size())) return 1;
    return 0;
}
