// SPDX-License-Identifier: GPL-3.0-or-later
#include "probe_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli_texts.h"
#include "lists/media_lists.h"
#include "lists/media_type.h"
#include "probe/probe_all.h"
#include "texts/texts.h"
#include "usage_error.h"

namespace {

// Probes the named files with a single ProbeAll call and prints one line per file: the path, its
// kind, Details of the findings, and the flag reasons when flagged. found is indexed in step with
// files, so each finding is matched to its request by position. FlaggedRowWarnings does the same
// for every row of both media lists. It reads column 0 as the generated name and column 1 as the
// source, and returns warning texts for flagged rows only.
std::string KindText(MediaKind kind) { return UiText(kind == MediaKind::Video ? kVideoKindText : kPictureKindText); }

// 0 parsed, else the exit status of a usage error (or of --help).
int Parse(int argc, char** argv, const std::string& usage, std::vector<ProbeRequest>& files, bool& help) {
    auto UsageError = [&usage](const std::string& what) { return ::UsageError(what, usage); };
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "--video" || word == "--picture")) {
            // Only a missing following word is refused; unlike pack and copy, an empty word after
            // --video or --picture is accepted as a file.
            if (i + 1 >= argc) return UsageError(word + " needs a file");
            files.push_back({argv[++i], word == "--video" ? MediaKind::Video : MediaKind::Picture});
        } else if (options && (word == "--help" || word == "-h")) {
            help = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            return UsageError("unknown option " + word);
        } else {
            // A bare file goes by its extension, as `pack` takes it.
            const std::optional<MediaKind> kind = KindOf(word);
            if (!kind) return UsageError(word + ": not a video or picture file (name it with --video or --picture)");
            files.push_back({word, *kind});
        }
    }
    // --help alone is accepted; otherwise at least one file is required.
    if (!help && files.empty()) return UsageError("probe needs a file");
    return 0;
}

// Line breaks in a name would split one file's line in two.
std::string OneLine(std::string text) {
    // Each CR or LF becomes a space, for example "a\nb.mp4" becomes "a b.mp4".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    // The separator goes only between parts: {"a","b"} with ", " gives "a, b", and an empty vector
    // gives "".
    for (const auto& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// "1080×1920 H.264 00:30 25 fps 旋转 90° (mov,mp4,…)", or "(reason)" when it does not decode.
std::string Details(const MediaFindings& f) {
    // A file that does not decode and has no problem text gives an empty string, so the caller
    // adds nothing after the kind.
    if (!f.decodes) return f.problem.empty() ? std::string() : "(" + f.problem + ")";
    std::string text = Summary(f);
    // %.4g keeps four significant digits: 25 prints as "25" and 23.976 as "23.98"; pictures and a
    // zero rate print no rate.
    if (!f.isPicture && f.frameRate > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, " %.4g fps", f.frameRate);
        text += rate;
    }
    if (f.rotation) text += FormatText(kRotationFormat, std::to_string(f.rotation));
    return text + " (" + f.container + ")";
}

// "不是 1080×1920 竖屏 (640×480 H.264 00:01)", "无法解码 (Invalid data found ...)".
std::string Warning(const MediaFindings& f) {
    std::string text = Join(FlagReasons(f), UiText(kReasonSeparator));
    // The detail is the summary when the file decodes, else the decoder's problem text; an empty
    // detail adds no parentheses.
    const std::string detail = f.decodes ? Summary(f) : f.problem;
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

}  // namespace

int RunProbeCommand(int argc, char** argv, const std::string& usage) {
    std::vector<ProbeRequest> files;
    bool help = false;
    if (int status = Parse(argc, argv, usage, files, help)) return status;
    if (help) {
        std::fputs(usage.c_str(), stdout);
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
        // Each flagged file adds its reasons to its line, and any flagged file makes the exit
        // status 1.
        if (findings.Flagged()) {
            line += UiText(kProbeWarningLead) + Join(FlagReasons(findings), UiText(kReasonSeparator));
            ++flagged;
        }
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    return flagged ? 1 : 0;
}

std::vector<std::string> FlaggedRowWarnings(const CMediaLists& lists) {
    std::vector<std::string> names;  // generated names, beside the sources
    std::vector<ProbeRequest> sources;
    // Videos are gathered before pictures, so the warnings follow row order across both lists.
    for (const auto& [list, kind] : {std::pair{&lists.Videos(), MediaKind::Video},
                                     std::pair{&lists.Pictures(), MediaKind::Picture}})
        for (int row = 0; row < list->GetItemCount(); ++row) {
            names.push_back(list->GetItemText(row, 0));
            sources.push_back({list->GetItemText(row, 1), kind});
        }
    // A single ProbeAll call covers the rows of both lists.
    const std::vector<MediaFindings> found = ProbeAll(sources);

    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!found[i].Flagged()) continue;
        // Each warning gives the kind, the source path, the row's generated name in parentheses,
        // then the reasons and detail from Warning.
        warnings.push_back(UiText(kFlaggedWarningLead) + KindText(sources[i].kind) + " " + sources[i].path + " (" +
                           names[i] + "): " + Warning(found[i]));
    }
    return warnings;
}
