#include "probe_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dialog/media_type.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"
#include "dialog/window_layer.h"
#include "pack_command.h"
#include "probe/probe_all.h"
#include "text/ui_text.h"

namespace {

// The command's own texts.
constexpr const char* kVideoKind = RC_TRANSLATE_NOOP("Reelcrate", "视频");
constexpr const char* kPictureKind = RC_TRANSLATE_NOOP("Reelcrate", "图片");
constexpr const char* kRotatedFormat = RC_TRANSLATE_NOOP("Reelcrate", " 旋转 %s°");
constexpr const char* kFlaggedLead = RC_TRANSLATE_NOOP("Reelcrate", " 警告: ");
constexpr const char* kWarningLead = RC_TRANSLATE_NOOP("Reelcrate", "警告: ");
constexpr const char* kReasonSeparator = RC_TRANSLATE_NOOP("Reelcrate", "，");

std::string KindText(MediaKind kind) { return UiText(kind == MediaKind::Video ? kVideoKind : kPictureKind); }

int UsageError(const std::string& what) {
    std::fprintf(stderr, "reelcrate: %s\n%s", what.c_str(), UsageText());
    return 2;
}

// 0 parsed, else the exit status of a usage error (or of --help).
int Parse(int argc, char** argv, std::vector<ProbeRequest>& files, bool& help) {
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "--video" || word == "--picture")) {
            if (i + 1 >= argc) return UsageError(word + " needs a file");
            files.push_back({argv[++i], word == "--video" ? MediaKind::Video : MediaKind::Picture});
        } else if (options && (word == "--help" || word == "-h")) {
            help = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            return UsageError("unknown option " + word);
        } else {
            // A bare file goes by its extension, as `pack` takes it.
            const MediaPanel panel = PanelFor(word);
            if (panel == MediaPanel::Videos)
                files.push_back({word, MediaKind::Video});
            else if (panel == MediaPanel::Pictures)
                files.push_back({word, MediaKind::Picture});
            else
                return UsageError(word + ": not a video or picture file (name it with --video or --picture)");
        }
    }
    if (!help && files.empty()) return UsageError("probe needs a file");
    return 0;
}

// Line breaks in a name would split one file's line in two.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// "1080×1920 H.264 00:30 25 fps 旋转 90° (mov,mp4,…)", or "(reason)" when it does not decode.
std::string Details(const MediaFindings& f) {
    if (!f.decodes) return f.problem.empty() ? std::string() : "(" + f.problem + ")";
    std::string text = Summary(f);
    if (!f.isPicture && f.frameRate > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, " %.4g fps", f.frameRate);
        text += rate;
    }
    if (f.rotation) text += FormatText(kRotatedFormat, std::to_string(f.rotation));
    return text + " (" + f.container + ")";
}

// "不是 1080×1920 竖屏 (640×480 H.264 00:01)", "无法解码 (Invalid data found ...)".
std::string Warning(const MediaFindings& f) {
    std::string text = Join(FlagReasons(f), UiText(kReasonSeparator));
    const std::string detail = f.decodes ? Summary(f) : f.problem;
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

}  // namespace

int RunProbeCommand(int argc, char** argv) {
    std::vector<ProbeRequest> files;
    bool help = false;
    if (int status = Parse(argc, argv, files, help)) return status;
    if (help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    const std::vector<MediaFindings> found = ProbeAll(files);
    int flagged = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ProbeRequest& file = files[i];
        const MediaFindings& findings = found[i];
        std::string line = OneLine(file.path) + ": " + KindText(file.kind);
        const std::string details = Details(findings);
        if (!details.empty()) line += " " + details;
        if (findings.Flagged()) {
            line += UiText(kFlaggedLead) + Join(FlagReasons(findings), UiText(kReasonSeparator));
            ++flagged;
        }
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    return flagged ? 1 : 0;
}

int WarnFlaggedRows(const CPackagerDlg& dlg, IWindowLayer& window) {
    std::vector<std::string> names;  // generated names, beside the sources
    std::vector<ProbeRequest> sources;
    for (const auto& [list, kind] : {std::pair{&dlg.VideoList(), MediaKind::Video},
                                     std::pair{&dlg.PictureList(), MediaKind::Picture}})
        for (int row = 0; row < list->GetItemCount(); ++row) {
            names.push_back(list->GetItemText(row, 0));
            sources.push_back({list->GetItemText(row, 1), kind});
        }
    const std::vector<MediaFindings> found = ProbeAll(sources);

    int flagged = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!found[i].Flagged()) continue;
        ++flagged;
        window.ShowMessage(UiText(kWarningLead) + KindText(sources[i].kind) + " " + sources[i].path + " (" +
                           names[i] + "): " + Warning(found[i]));
    }
    return flagged;
}
