// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert_command.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "cli_texts.h"
#include "console_progress.h"
#include "convert/convert_cache.h"
#include "convert/convert_job.h"
#include "convert/convert_texts.h"
#include "convert/media_convert.h"
#include "job/job_runner.h"
#include "job/outcome_texts.h"
#include "lists/media_lists.h"
#include "lists/media_type.h"
#include "probe/probe_all.h"
#include "signal_cancel.h"
#include "usage_error.h"

namespace fs = std::filesystem;

namespace {

// The settings (mode, quality, output folder) are shared by every file; files keep the order
// given.
struct ConvertArgs {
    ConvertRequest settings;
    std::vector<ProbeRequest> files;
    bool quiet = false;
    bool clearCache = false;
    bool help = false;
};

// Returns 0 or UsageError's status; after "--" every word is a file, even one that starts with
// '-'.
int Parse(int argc, char** argv, const std::string& usage, ConvertArgs& args) {
    auto UsageError = [&usage](const std::string& what) { return ::UsageError(what, usage); };
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // Moves i past the option's argument so the loop goes on after it; null when the option is
        // the last word.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (options && word == "--") {
            options = false;
        } else if (options && ParseModeOption(word, args.settings.mode)) {
        } else if (options && (word == "--video" || word == "--picture")) {
            const char* file = value();
            if (!file) return UsageError(word + " needs a file");
            args.files.push_back({file, word == "--video" ? MediaKind::Video : MediaKind::Picture});
        } else if (options && word == "--out") {
            const char* dir = value();
            if (!dir || !*dir) return UsageError("--out needs a folder");
            args.settings.outDir = dir;
        } else if (options && word == "--quality") {
            const char* number = value();
            char* end = nullptr;
            // The whole word must be digits within 0..51: "20" is taken, "", "20x" and "52" are
            // refused.
            const long quality = number ? std::strtol(number, &end, 10) : -1;
            if (!number || !*number || *end || quality < 0 || quality > 51)
                return UsageError("--quality needs a number from 0 (best) to 51");
            args.settings.quality = static_cast<int>(quality);
        } else if (options && word == "--clear-cache") {
            args.clearCache = true;
        } else if (options && (word == "--quiet" || word == "-q")) {
            args.quiet = true;
        } else if (options && (word == "--help" || word == "-h")) {
            args.help = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            return UsageError("unknown option " + word);
        } else {
            const std::optional<MediaKind> kind = KindOf(word);
            if (!kind) return UsageError(word + ": not a video or picture file (name it with --video or --picture)");
            args.files.push_back({word, *kind});
        }
    }
    return 0;
}

// Absolute and normalized, so with the current folder /w, "a/../b.png" becomes "/w/b.png"; on an
// error the path is kept as given.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// Empties the user's cache folder and tells how many files went; a failure is told and gives 1.
int ClearTheCache() {
    const std::string dir = UserConvertCacheDir();
    auto removed = ClearCache(dir);
    if (!removed) {
        std::fprintf(stderr, "%s\n", ConvertFailureText(removed.error()).c_str());
        return 1;
    }
    std::fprintf(stderr, UiText(kCacheClearedFormat).c_str(), dir.c_str(), *removed);
    return 0;
}

// Runs the requests as one job of a runner, cancelled by the signals; the job's result.
JobResult RunJob(const std::vector<ConvertRequest>& requests, CConsoleProgress& console, CSignalCancel& signals) {
    // The signal handler cancels this runner; HandlerReset clears it on every return, so a later
    // signal cannot reach a runner that no longer exists.
    CJobRunner runner;
    signals.OnSignal([&runner] { runner.Cancel(); });
    struct HandlerReset {
        CSignalCancel& signals;
        ~HandlerReset() { signals.OnSignal({}); }
    } reset{signals};
    // A job that cannot start comes back as Refused with its text, so the caller counts it as a
    // failure.
    if (!runner.Start([requests](CJobContext& job) { return RunConvertJob(requests, job); }, console)) {
        JobResult refused;
        refused.outcome = JobOutcome::Refused;
        refused.failure.message = UiText(kConvertNotStarted);
        return refused;
    }
    // A signal caught before the handler was set, before or between jobs, cancels the job here.
    if (signals.Caught()) runner.Cancel();
    runner.Wait();
    // Clears the bar before the caller prints anything.
    console.SetPos(0);
    return console.Result();
}

}  // namespace

// True only for the four mode words; otherwise mode is left as it was.
bool ParseModeOption(const std::string& word, ConvertMode& mode) {
    if (word == "--fit")
        mode = ConvertMode::Fit;
    else if (word == "--fill")
        mode = ConvertMode::Fill;
    else if (word == "--rotate-left")
        mode = ConvertMode::RotateLeft;
    else if (word == "--rotate-right")
        mode = ConvertMode::RotateRight;
    else
        return false;
    return true;
}

int RunConvertCommand(int argc, char** argv, const std::string& usage) {
    ConvertArgs args;
    if (int status = Parse(argc, argv, usage, args)) return status;
    if (args.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    // --clear-cache alone empties the cache; with files it is a usage error.
    if (args.clearCache && args.files.empty()) return ClearTheCache();
    if (args.clearCache) return UsageError("--clear-cache takes no files", usage);
    if (args.files.empty()) return UsageError("convert needs a file", usage);
    if (!args.settings.outDir.empty()) {
        std::error_code error;
        if (!fs::is_directory(args.settings.outDir, error))
            return UsageError("--out " + args.settings.outDir + ": not a folder", usage);
        // Made absolute before any job runs.
        args.settings.outDir = FullPath(args.settings.outDir);
    }

    // Before any thread starts: the signals become a cancel request.
    CSignalCancel signals;
    // The bar is drawn only when not quiet and standard error is a terminal.
    CConsoleProgress console(!args.quiet && ::isatty(STDERR_FILENO));
    int failed = 0;
    // One job per file: a file that fails is told and the others still go.
    for (const ProbeRequest& file : args.files) {
        ConvertRequest request = args.settings;
        request.source = FullPath(file.path);
        request.kind = file.kind;
        const JobResult result = RunJob({request}, console, signals);
        if (result.outcome == JobOutcome::Cancelled || signals.Caught()) {
            console.Tell(UiText(kConvertCancelledText));
            // Exits with 128 plus the signal's number; a cancel with no signal caught counts as
            // SIGINT, giving 130.
            return 128 + (signals.Caught() ? signals.Caught() : SIGINT);
        }
        // Success needs at least one detail: details[0] is the path of the result.
        if (result.outcome != JobOutcome::Succeeded || result.details.empty()) {
            console.Tell(FailureText(result.failure));
            ++failed;
            continue;
        }
        // A result at the source's own path means the file was left unconverted.
        if (result.details[0] == request.source) console.Tell(UiText(kAlreadyPortraitLead) + request.source);
        // Each result goes to standard output and is flushed at once, so a reader of a pipe gets
        // it before the next file is done.
        std::printf("%s\n", result.details[0].c_str());
        std::fflush(stdout);
    }
    // 1 when any file failed, even though the others printed their results.
    return failed ? 1 : 0;
}

// Every row of both lists, videos first, is probed with column 1 as its path; found[i] belongs to
// rows[i] and sources[i]. Only flagged rows are converted, all in one job, and flagged[i],
// requests[i] and details[i] stay in the same order.
int ConvertFlaggedRows(CMediaLists& lists, CConsoleProgress& console, ConvertMode mode, CSignalCancel& signals) {
    struct Row {
        MediaKind kind;
        int row;
    };
    std::vector<Row> rows;
    std::vector<ProbeRequest> sources;
    for (MediaKind kind : {MediaKind::Video, MediaKind::Picture}) {
        const CMediaList& list = lists.List(kind);
        for (int row = 0; row < list.GetItemCount(); ++row) {
            rows.push_back({kind, row});
            sources.push_back({list.GetItemText(row, 1), kind});
        }
    }
    const std::vector<MediaFindings> found = ProbeAll(sources);
    std::vector<Row> flagged;
    std::vector<ConvertRequest> requests;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!found[i].Flagged()) continue;
        ConvertRequest request;
        request.source = sources[i].path;
        request.kind = sources[i].kind;
        request.mode = mode;
        requests.push_back(request);
        flagged.push_back(rows[i]);
    }
    // With nothing flagged no job runs and 0 is returned.
    if (requests.empty()) return 0;

    const JobResult result = RunJob(requests, console, signals);
    if (result.outcome == JobOutcome::Cancelled || signals.Caught())
        return 128 + (signals.Caught() ? signals.Caught() : SIGINT);
    // All or nothing: a failed job or a count of results different from the count of requests
    // gives 1, and no source is replaced.
    if (result.outcome != JobOutcome::Succeeded || result.details.size() != requests.size()) {
        console.Tell(FailureText(result.failure));
        console.Tell(UiText(kConvertFailedNoBundle));
        return 1;
    }
    for (std::size_t i = 0; i < flagged.size(); ++i) {
        // The row's source becomes the converted file, and each text ReplaceSource returns is told
        // before the converted line.
        for (const auto& text : lists.ReplaceSource(flagged[i].kind, flagged[i].row, result.details[i])) console.Tell(text);
        console.Tell(UiText(kConvertedLead) + requests[i].source + " -> " + result.details[i]);
    }
    return 0;
}
