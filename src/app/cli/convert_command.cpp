#include "convert_command.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "console_window.h"
#include "convert/convert_cache.h"
#include "convert/media_convert.h"
#include "convert/media_input.h"
#include "dialog/media_type.h"
#include "dialog/packager_dlg.h"
#include "pack_command.h"
#include "probe/probe_all.h"
#include "signal_cancel.h"

namespace fs = std::filesystem;

namespace {

struct ConvertArgs {
    ConvertRequest settings;
    std::vector<ProbeRequest> files;
    bool quiet = false;
    bool clearCache = false;
    bool help = false;
};

int UsageError(const std::string& what) {
    std::fprintf(stderr, "reelcrate: %s\n%s", what.c_str(), UsageText());
    return 2;
}

int Parse(int argc, char** argv, ConvertArgs& args) {
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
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
            const long quality = number ? std::strtol(number, &end, 10) : -1;
            if (!number || *end || quality < 0 || quality > 51)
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
            const MediaPanel panel = PanelFor(word);
            if (panel == MediaPanel::None)
                return UsageError(word + ": not a video or picture file (name it with --video or --picture)");
            args.files.push_back({word, panel == MediaPanel::Videos ? MediaKind::Video : MediaKind::Picture});
        }
    }
    return 0;
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

int ClearTheCache() {
    const std::string dir = UserConvertCacheDir();
    auto removed = ClearCache(dir);
    if (!removed) {
        std::fprintf(stderr, "%s\n", ConvertFailureText(removed.error()).c_str());
        return 1;
    }
    std::fprintf(stderr, "已清空转换缓存 %s (%d 个文件)\n", dir.c_str(), *removed);
    return 0;
}

}  // namespace

bool ParseModeOption(const std::string& word, ConvertMode& mode) {
    if (word == "--fit") mode = ConvertMode::Fit;
    else if (word == "--fill") mode = ConvertMode::Fill;
    else if (word == "--rotate-left") mode = ConvertMode::RotateLeft;
    else if (word == "--rotate-right") mode = ConvertMode::RotateRight;
    else return false;
    return true;
}

int RunConvertCommand(int argc, char** argv) {
    ConvertArgs args;
    if (int status = Parse(argc, argv, args)) return status;
    if (args.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (args.clearCache && args.files.empty()) return ClearTheCache();
    if (args.clearCache) return UsageError("--clear-cache takes no files");
    if (args.files.empty()) return UsageError("convert needs a file");
    if (!args.settings.outDir.empty()) {
        std::error_code error;
        if (!fs::is_directory(args.settings.outDir, error))
            return UsageError("--out " + args.settings.outDir + ": not a folder");
        args.settings.outDir = FullPath(args.settings.outDir);
    }

    CSignalCancel signals;
    std::atomic<bool> cancel{false};
    signals.OnSignal([&cancel] { cancel = true; });
    CConsoleWindow window(!args.quiet && ::isatty(STDERR_FILENO));
    int failed = 0;
    for (const ProbeRequest& file : args.files) {
        ConvertRequest request = args.settings;
        request.source = FullPath(file.path);
        request.kind = file.kind;
        auto converted = ConvertMedia(request, cancel, [&window](const JobProgress& p) { window.ReportProgress(p); });
        window.SetProgressPos(0);
        if (cancel) {
            window.ShowMessage(kConvertCancelledText);
            return 128 + signals.Caught();
        }
        if (!converted) {
            window.ShowMessage(ConvertFailureText(converted.error()));
            ++failed;
            continue;
        }
        if (converted->unchanged) window.ShowMessage("已是 1080×1920 竖屏，无需转换: " + request.source);
        std::printf("%s\n", converted->path.c_str());
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}

int ConvertFlaggedRows(CPackagerDlg& dlg, CConsoleWindow& window, ConvertMode mode, CSignalCancel& signals) {
    struct Row {
        CMediaList* list;
        int row;
        MediaKind kind;
    };
    std::vector<Row> rows;
    std::vector<ProbeRequest> sources;
    for (const auto& [list, kind] : {std::pair{&dlg.VideoList(), MediaKind::Video},
                                     std::pair{&dlg.PictureList(), MediaKind::Picture}})
        for (int row = 0; row < list->GetItemCount(); ++row) {
            rows.push_back({list, row, kind});
            sources.push_back({list->GetItemText(row, 1), kind});
        }
    const std::vector<MediaFindings> found = ProbeAll(sources);

    std::atomic<bool> cancel{false};
    signals.OnSignal([&cancel] { cancel = true; });
    struct HandlerReset {
        CSignalCancel& signals;
        ~HandlerReset() { signals.OnSignal({}); }
    } reset{signals};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!found[i].Flagged()) continue;
        ConvertRequest request;
        request.source = sources[i].path;
        request.kind = sources[i].kind;
        request.mode = mode;
        auto converted = ConvertMedia(request, cancel, [&window](const JobProgress& p) { window.ReportProgress(p); });
        window.SetProgressPos(0);
        if (cancel) return 128 + signals.Caught();
        if (!converted) {
            window.ShowMessage(ConvertFailureText(converted.error()));
            window.ShowMessage("转换失败，未生成媒体包");
            return 1;
        }
        rows[i].list->SetItemText(rows[i].row, 1, converted->path);
        window.ShowMessage("已转换: " + request.source + " -> " + converted->path);
    }
    return 0;
}
