// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_convert.h"

#include <cstring>
#include <filesystem>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/convert_cache.h"
#include "convert/media_input.h"
#include "convert/output_file.h"
#include "convert/picture_convert.h"
#include "probe/media_probe.h"
#include "convert/convert_texts.h"
#include "texts/texts.h"

namespace {

// The probe's usual budget is for a quick look; a conversion can wait for a busy disk.
const ProbeLimits kPatientProbe{.budget = std::chrono::seconds(30)};

// What goes into the cache name besides the source: everything that changes the output.
// The leading tag changes whenever the converter makes different bytes from the same input.
std::string SettingsText(const ConvertRequest& request) {
    // Example: a video request with quality 23 and preset "medium" gives "v1|video|<mode
    // text>|crf23|medium". A change to any of these fields gives a different cache name, so an
    // older output is not reused for new settings.
    return std::string("v1|") + (request.kind == MediaKind::Video ? "video" : "picture") + "|" +
           ModeText(request.mode) + "|crf" + std::to_string(request.quality) + "|" + request.preset;
}

// A source is kept only if it is unflagged, is H.264 video with no display rotation, and sits in a
// container whose demuxer name starts with "mov,". rfind with position 0 tests only for that
// prefix.
bool PlaysAsItIs(const MediaFindings& found) {
    return !found.Flagged() && found.kind == MediaKind::Video && found.codec == "H.264" && found.rotation == 0 &&
           found.container.rfind("mov,", 0) == 0;
}

// The flag reasons are joined with the operator's separator, and the probe's own problem text, if
// there is one, is added in parentheses.
std::string Reasons(const MediaFindings& found) {
    std::string text;
    for (const std::string& reason : FlagReasons(found)) text += (text.empty() ? std::string() : UiText(kReasonSeparator)) + reason;
    if (!found.problem.empty()) text += " (" + found.problem + ")";
    return text;
}

// create_directories also makes missing parent folders. A folder that already exists is not an
// error.
bool MakeFolder(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return !error;
}

}  // namespace

const char* ModeText(ConvertMode mode) {
    switch (mode) {
    case ConvertMode::Fit: return kModeFit;
    case ConvertMode::Fill: return kModeFill;
    case ConvertMode::RotateLeft: return kModeRotateLeft;
    case ConvertMode::RotateRight: return kModeRotateRight;
    }
    // This is reached only for a value outside the four named modes.
    return "";
}

// stem drops only the last extension, so "a.tar.gz" becomes "a.tar.1080x1920.mp4". The whole file
// name is used when the stem is empty.
std::string OutputName(const std::string& source, const std::string& extension) {
    const std::filesystem::path path(source);
    std::string stem = path.stem().string();
    if (stem.empty()) stem = path.filename().string();
    return stem + ".1080x1920." + extension;
}

// The path and the system's reason are added only when set. An errorNumber of 0 adds nothing.
std::string ConvertFailureText(const Failure& failure) {
    std::string text = failure.message;
    if (!failure.path.empty()) text += ": " + failure.path;
    if (failure.errorNumber) text += std::string(" (") + std::strerror(failure.errorNumber) + ")";
    return text;
}

Result<ConvertedMedia> ConvertMedia(const ConvertRequest& request, const std::atomic<bool>& cancel,
                                    const ConvertProgress& progress) {
    const std::string& source = request.source;
    struct stat st {};
    // The source must exist and be a regular file before the probe reads it.
    if (::stat(source.c_str(), &st) != 0) return FailureFromErrno(kConvertStep, source, UiText(kSourceUnreadable));
    if (!S_ISREG(st.st_mode)) return Failure{kConvertStep, source, UiText(kSourceNotRegular), 0};

    const MediaFindings found = ProbeMedia(source, request.kind, kPatientProbe);
    // Only a source that decodes and is of the requested kind goes on. For any other, the probe's
    // reasons are shown.
    if (!found.decodes || found.Has(ProbeFlag::NotVideo) || found.Has(ProbeFlag::NotPicture))
        return Failure{kConvertStep, source, FormatText(kSourceNotConvertibleFormat, Reasons(found)), 0};
    // Pictures always go on to ConvertPicture, which itself reports whether the source already
    // fits.
    if (request.kind == MediaKind::Video && PlaysAsItIs(found))
        return ConvertedMedia{source, true, false, found};

    // An empty outDir sends the output to the cache: request.cacheDir if given, otherwise the
    // user's cache folder.
    const bool toCache = request.outDir.empty();
    const std::string dir = toCache ? (request.cacheDir.empty() ? UserConvertCacheDir() : request.cacheDir)
                                    : request.outDir;
    if (dir.empty()) return Failure{kConvertStep, {}, UiText(kNoCacheDir), 0};
    const PictureFormat pictureFormat = PictureFormatFor(found.codec);
    // Videos always become mp4. Pictures keep JPEG or become PNG, following the source codec.
    const std::string extension = request.kind == MediaKind::Video ? "mp4" : ExtensionOf(pictureFormat);

    std::string finalPath;
    if (toCache) {
        auto name = CacheName(source, SettingsText(request), extension);
        if (!name) return std::move(name).error();
        finalPath = dir + "/" + *name;
        // An earlier conversion, checked again before it is used.
        if (::stat(finalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // A cached file is used only while it still probes unflagged. A flagged one is
            // converted again, and Commit with replace puts the new output over it.
            MediaFindings cached = ProbeMedia(finalPath, request.kind, kPatientProbe);
            if (!cached.Flagged()) {
                TouchCacheFile(finalPath);
                return ConvertedMedia{finalPath, false, true, cached};
            }
        }
        // The cache folder is created only on a miss, just before the part file is made inside it.
        if (!MakeFolder(dir)) return FailureFromErrno(kConvertStep, dir, UiText(kCacheCreateFailed));
    } else {
        // In an output folder the name is fixed, so an existing file is refused here. Commit
        // without replace refuses again if the name is taken in the meantime.
        finalPath = dir + "/" + OutputName(source, extension);
        if (::access(finalPath.c_str(), F_OK) == 0)
            return Failure{kConvertStep, finalPath, UiText(kOutputExists), EEXIST};
    }

    // The part file lives in the same folder as the final name. Its destructor removes it on every
    // return below that comes before Commit.
    COutputFile output;
    if (auto created = output.Create(dir); !created) return std::move(created).error();
    if (request.kind == MediaKind::Video) {
        auto converted = ConvertVideo(request, found.rotation, output.Path(), cancel, progress);
        if (!converted) return std::move(converted).error();
    } else {
        auto converted = ConvertPicture(request, pictureFormat, output.Path(), cancel);
        if (!converted) return std::move(converted).error();
        // false means the picture already fits. The source is handed back, and the empty part file
        // is dropped by the destructor.
        if (!*converted) return ConvertedMedia{source, true, false, found};
    }
    // Cancel is checked once more after a successful conversion, so a late cancel still leaves
    // nothing behind.
    if (cancel) return Failure{kConvertStep, source, UiText(kConvertCancelledText), 0};

    // Even a fresh output must probe unflagged before it gets its final name.
    MediaFindings made = ProbeMedia(output.Path(), request.kind, kPatientProbe);
    if (made.Flagged()) return Failure{kConvertStep, source, FormatText(kOutputFlaggedFormat, Reasons(made)), 0};
    // replace is set only for the cache. An output folder never has a file overwritten.
    if (auto committed = output.Commit(finalPath, toCache); !committed) return std::move(committed).error();
    // The cache is trimmed only after the new file is in place, and the trim is given that file's
    // path.
    if (toCache) TrimCache(dir, request.cacheLimit, finalPath);
    // As the returns above show, the second field marks a source handed back unchanged and the
    // third a cache hit. Both are false for a new output.
    return ConvertedMedia{finalPath, false, false, made};
}
