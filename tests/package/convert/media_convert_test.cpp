// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "convert/convert_batch.h"
#include "convert/convert_cache.h"
#include "convert/filter_chain.h"
#include "convert/output_file.h"
#include "convert/media_convert.h"
#include "md5.h"
#include "probe/media_probe.h"
#include "support/temp_folder.h"
#include "texts/ui_text.h"

namespace fs = std::filesystem;

namespace {

// V and P shorten the media kind passed to Request and to the BadCase table, where most rows are
// videos.
constexpr MediaKind V = MediaKind::Video;
constexpr MediaKind P = MediaKind::Picture;

// The media of tests/media/make-convert-media.sh: made once by ctest's fixture
// (RC_CONVERT_MEDIA names the folder), or here when the tests run on their own.
class MediaFolder : public ::testing::Environment {
public:
    // Path joins the shared folder with a file name; dir stays empty until SetUp has run, so it
    // must not be called before the environment is set up.
    static std::string Path(const std::string& name) { return dir + "/" + name; }
    // A folder named by RC_CONVERT_MEDIA is reused only once its ".done" marker exists, so a
    // half-made folder is never taken. Otherwise the media are made into a private temporary
    // folder, and a nonzero exit from the script fails SetUp with the command in the message.
    void SetUp() override {
        const char* made = std::getenv("RC_CONVERT_MEDIA");
        if (made && fs::exists(std::string(made) + "/.done")) {
            dir = made;
            return;
        }
        own = std::make_unique<CTempFolder>();
        dir = own->Path("media");
        // The folder is wrapped in single quotes so a path with spaces reaches the script as one
        // argument.
        const std::string command = std::string(RC_MAKE_CONVERT_MEDIA) + " '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command << " failed (is ffmpeg installed?)";
    }
    // Releasing the owned folder here ends its lifetime after the last test; a reused
    // RC_CONVERT_MEDIA folder is not owned and is left alone.
    void TearDown() override { own.reset(); }
    static inline std::string dir;
    static inline std::unique_ptr<CTempFolder> own;
};
// Registering at namespace scope makes gtest run SetUp before any test in this binary; gtest owns
// the environment, and the pointer is kept only so the call happens.
[[maybe_unused]] const auto* const kMedia = ::testing::AddGlobalTestEnvironment(new MediaFolder);

// Runs the command through the shell and returns everything it wrote to standard output; standard
// error is not captured. A failed popen gives an empty string, and the pclose deleter waits for
// the command to end.
std::string Run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// "key=value" lines of ffprobe for the first stream of a kind ('v' or 'a').
std::map<std::string, std::string> StreamFacts(const std::string& file, char kind) {
    // With "default=nw=1" ffprobe prints bare "key=value" lines. A file without a stream of that
    // kind prints nothing, giving an empty map.
    const std::string out = Run("ffprobe -v error -select_streams " + std::string(1, kind) +
                                ":0 -show_entries stream=codec_name,width,height,pix_fmt,duration,profile"
                                " -of default=nw=1 '" + file + "'");
    std::map<std::string, std::string> facts;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        // The key ends at the first '=', so a value may itself hold '='; lines without '=' are
        // skipped, and a repeated key keeps its last value.
        if (const auto eq = line.find('='); eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
        // When the last line has no newline, end is out.size() and start becomes one past it,
        // which ends the loop.
        start = end + 1;
    }
    return facts;
}

// Mean brightness (0..255) of one row of the first frame, shrunk to 108x192.
double RowBrightness(const std::string& file, int row) {
    // 108x192 is the 1080x1920 output shrunk tenfold; "gray" gives one byte per pixel, so a good
    // frame is exactly 20736 bytes. Any other size, including an empty result when ffmpeg fails,
    // returns -1, which callers reject with ASSERT_GE.
    const std::string pixels = Run("ffmpeg -v error -i '" + file +
                                   "' -frames:v 1 -vf scale=108:192,format=gray -f rawvideo - 2>/dev/null");
    if (pixels.size() != 108u * 192u) return -1;
    double sum = 0;
    // Row r starts at byte r*108, so r must lie in 0..191. Row 2 lies in a top bar when one
    // exists; row 96 is the middle of the screen.
    for (int x = 0; x < 108; ++x) sum += static_cast<unsigned char>(pixels[row * 108 + x]);
    return sum / 108;
}

// Only names are returned, in directory order, so comparisons are made against a single name, a
// count, or a sorted list.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

// The source is always taken from the shared media folder; outDir may be empty when the caller
// sends the output to a cache folder instead.
ConvertRequest Request(const std::string& file, MediaKind kind, const std::string& outDir,
                       ConvertMode mode = ConvertMode::Fit) {
    ConvertRequest request;
    request.source = MediaFolder::Path(file);
    request.kind = kind;
    request.mode = mode;
    // Fast, but with the tools (CABAC, 8x8 transforms) that make the stream High profile.
    request.preset = "veryfast";
    request.outDir = outDir;
    return request;
}

// Never set, so each conversion given it as its cancel flag runs to the end.
const std::atomic<bool> kGoOn{false};

// For its lifetime, every text shown through the translation hook has each run of
// non-ASCII characters turned into '~' (placeholders stay): a text that skipped the
// hook is left in Chinese.
class CStandInTranslation {
public:
    // Each run of non-ASCII bytes collapses to one '~' because a '~' is added only when the text
    // does not already end in one; for example "文件 %s" becomes "~ %s". ASCII characters,
    // placeholders included, pass unchanged.
    CStandInTranslation() {
        SetUiTextTranslator([](const char* source) {
            std::string text;
            for (const char* c = source; *c; ++c) {
                if (static_cast<unsigned char>(*c) < 0x80) text += *c;
                else if (text.empty() || text.back() != '~') text += '~';
            }
            return text;
        });
    }
    ~CStandInTranslation() { SetUiTextTranslator({}); }
};

// True for an empty string; any byte of 0x80 or more, as UTF-8 Chinese text has, makes it false.
bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Filter chains: what turns a source upright and onto the screen.
struct ChainCase {
    const char* name;
    // In the table, braced as width, height, then optionally a rotation tag in degrees, an EXIF
    // orientation and two numbers for the pixel shape (16, 11 in the wide-pixel case).
    ChainInput input;
    ConvertMode mode;
    std::vector<const char*> present;  // filters expected, in order
    std::vector<const char*> absent;
};
// Lets gtest print a case by its name instead of a byte dump of the struct.
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class FilterChainTable : public ::testing::TestWithParam<ChainCase> {};

// The present filters must appear in their listed order: each search starts one past the previous
// match. The absent filters are looked for anywhere in the chain.
TEST_P(FilterChainTable, HoldsTheTurnsAndTheShape) {
    const ChainCase& c = GetParam();
    // "yuv420p" and "30/1" are passed through, and the chain must end by setting that rate and
    // then that pixel format.
    const std::string chain = FilterChain(c.input, c.mode, "yuv420p", "30/1");
    std::size_t at = 0;
    for (const char* filter : c.present) {
        const std::size_t found = chain.find(filter, at);
        ASSERT_NE(found, std::string::npos) << filter << " in " << chain;
        at = found + 1;
    }
    for (const char* filter : c.absent) EXPECT_EQ(chain.find(filter), std::string::npos) << filter << " in " << chain;
    EXPECT_TRUE(chain.ends_with("fps=30/1,format=yuv420p")) << chain;
}

// Fit shrinks and pads to 1080:1920, Fill enlarges and crops. A tag of 90 or EXIF 6 turns
// clockwise, EXIF 8 counterclockwise, and 180 flips both ways. The Rotate modes turn only sources
// that are wide once shown upright.
INSTANTIATE_TEST_SUITE_P(
    Chains, FilterChainTable,
    ::testing::Values(
        ChainCase{"fit pads", {1920, 1080}, ConvertMode::Fit, {"decrease", "pad=1080:1920"}, {"transpose", "crop"}},
        ChainCase{"fill crops", {1920, 1080}, ConvertMode::Fill, {"increase", "crop=1080:1920"}, {"pad", "transpose"}},
        ChainCase{"rotation tag", {1920, 1080, 90}, ConvertMode::Fit, {"transpose=clock,", "pad"}, {"cclock"}},
        ChainCase{"upside down", {1920, 1080, 180}, ConvertMode::Fit, {"hflip,vflip", "pad"}, {"transpose"}},
        ChainCase{"exif 6", {640, 480, 0, 6}, ConvertMode::Fit, {"transpose=clock,", "pad"}, {}},
        ChainCase{"exif 8", {640, 480, 0, 8}, ConvertMode::Fit, {"transpose=cclock,", "pad"}, {}},
        ChainCase{"turn landscape left", {1920, 1080}, ConvertMode::RotateLeft, {"transpose=cclock", "pad"}, {}},
        ChainCase{"turn landscape right", {1920, 1080}, ConvertMode::RotateRight, {"transpose=clock", "pad"}, {"cclock"}},
        // A portrait source is not turned sideways.
        ChainCase{"portrait not turned", {1080, 1920}, ConvertMode::RotateLeft, {"pad"}, {"transpose"}},
        // Shown upright it is portrait already: the tag's turn, no second one.
        ChainCase{"tagged portrait not turned", {1920, 1080, 90}, ConvertMode::RotateLeft, {"transpose=clock,"}, {"cclock"}},
        ChainCase{"wide pixels made square", {720, 576, 0, 1, 16, 11}, ConvertMode::Fit,
                  {"scale=trunc(iw*sar/2)*2:ih,setsar=1", "pad"}, {}}));

// Videos: each output as ffprobe and our probe see it.
struct VideoCase {
    const char* file;
    ConvertMode mode;
    // Whether the output must carry an AAC stream; when false, no audio stream may be there at
    // all.
    bool audio;
    // Sets the duration tolerance to one source frame: 1/10 + 0.001 = 0.101 s at 10 fps, 0.201 s
    // at 5 fps.
    double fps;          // of the source
    bool barsAtTheTop;   // fitted with black above and below
};
// Adds the mode's text so one clip under two modes prints as two distinct cases.
void PrintTo(const VideoCase& c, std::ostream* out) { *out << c.file << " " << ModeText(c.mode); }

class VideoConversion : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoConversion, GivesPortraitH264ThatPlays) {
    const VideoCase& c = GetParam();
    CTempFolder out;
    const ConvertRequest request = Request(c.file, V, out.Path(), c.mode);
    // The source's MD5 is taken first to prove the conversion only reads it.
    const std::string before = MD5File(request.source);
    std::vector<int> percents;
    auto converted = ConvertMedia(request, kGoOn, [&](const JobProgress& p) { percents.push_back(p.percent); });
    ASSERT_TRUE(converted.ok()) << ConvertFailureText(converted.error());
    EXPECT_FALSE(converted->unchanged);
    EXPECT_FALSE(converted->findings.Flagged());
    EXPECT_EQ(fs::path(converted->path).parent_path(), fs::path(out.Path()));
    // The folder must hold the output alone, so no temporary or partial file may remain after
    // success.
    EXPECT_EQ(Listing(out.Path()), std::vector<std::string>{fs::path(converted->path).filename().string()});
    EXPECT_EQ(MD5File(request.source), before) << "the source changed";
    ASSERT_FALSE(percents.empty());
    // The last report must say 100, whatever the earlier ones were.
    EXPECT_EQ(percents.back(), 100);

    auto video = StreamFacts(converted->path, 'v');
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["profile"], "High");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["width"], "1080");
    EXPECT_EQ(video["height"], "1920");
    // Both durations come from ffprobe's first video stream, so the source and the output are
    // measured the same way.
    const double sourceLength = std::stod(StreamFacts(request.source, 'v')["duration"]);
    EXPECT_NEAR(std::stod(video["duration"]), sourceLength, 1.0 / c.fps + 1e-3);
    auto audio = StreamFacts(converted->path, 'a');
    // When the output has no audio stream the map lacks "codec_name", and the empty string is
    // compared with "" for clips without audio.
    EXPECT_EQ(audio.count("codec_name") ? audio["codec_name"] : "", c.audio ? "aac" : "");
    if (c.audio) {
        // Audio may differ from the video length by at most 0.05 s, much less than one frame.
        EXPECT_NEAR(std::stod(audio["duration"]), sourceLength, 0.05);
    }

    // Bars where the picture does not reach, picture where it does.
    const double top = RowBrightness(converted->path, 2);
    // A row mean under 20 of 255 counts as black bar, above 20 as picture; -1 would mean the frame
    // could not be read.
    ASSERT_GE(top, 0);
    if (c.barsAtTheTop)
        EXPECT_LT(top, 20);
    else
        EXPECT_GT(top, 20);
    // The middle row is picture in every mode, so a black or unreadable output fails here.
    EXPECT_GT(RowBrightness(converted->path, 96), 20);
}

// Bars at the top are expected only when a wide source is fitted; a 1920x1080 source turned
// sideways becomes 1080x1920 and fills the screen, like a portrait one.
INSTANTIATE_TEST_SUITE_P(
    Clips, VideoConversion,
    ::testing::Values(VideoCase{"wide_audio.mp4", ConvertMode::Fit, true, 10, true},
                      VideoCase{"wide_audio.mp4", ConvertMode::Fill, true, 10, false},
                      VideoCase{"wide.mp4", ConvertMode::RotateLeft, false, 5, false},
                      // Coded wide with a quarter-turn tag: upright it fills the screen.
                      VideoCase{"rotated.mp4", ConvertMode::Fit, false, 5, false},
                      VideoCase{"landscape.mp4", ConvertMode::Fit, false, 5, true},
                      VideoCase{"portrait.mkv", ConvertMode::Fit, false, 5, false}));

// A source already portrait H.264 in MP4 comes back as the source path itself, and nothing is
// written to the output folder.
TEST(VideoConversion, PortraitH264InMp4IsLeftAsItIs) {
    CTempFolder out;
    auto converted = ConvertMedia(Request("portrait.mp4", V, out.Path()), kGoOn);
    ASSERT_TRUE(converted.ok()) << ConvertFailureText(converted.error());
    EXPECT_TRUE(converted->unchanged);
    EXPECT_EQ(converted->path, MediaFolder::Path("portrait.mp4"));
    EXPECT_TRUE(Listing(out.Path()).empty());
}

// Pictures: upright by EXIF, brought to the screen, in the source's kind of format.
struct PictureCase {
    const char* file;
    const char* codec;      // of the output, as ffprobe names it
    // Without the dot; the test adds "." before comparing with the output's extension.
    const char* extension;
    int pictureRow;         // a row (of 192) where the picture must be, not a bar
};
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.file; }

class PictureConversion : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureConversion, GivesAnUprightPortraitPicture) {
    const PictureCase& c = GetParam();
    CTempFolder out;
    auto converted = ConvertMedia(Request(c.file, P, out.Path()), kGoOn);
    ASSERT_TRUE(converted.ok()) << ConvertFailureText(converted.error());
    EXPECT_FALSE(converted->findings.Flagged());
    EXPECT_EQ(fs::path(converted->path).extension(), std::string(".") + c.extension);
    auto facts = StreamFacts(converted->path, 'v');
    EXPECT_EQ(facts["codec_name"], c.codec);
    EXPECT_EQ(facts["width"], "1080");
    EXPECT_EQ(facts["height"], "1920");
    // A new file like any other: the umask, not the converter, says who may read it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(converted->path.c_str(), &st), 0);
    // The umask is read by setting it to 0 and restoring it at once; with a mask of 022 the file
    // must be 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    // Every picture here is wider than 1080:1920, so fitting leaves a black bar at the top.
    EXPECT_LT(RowBrightness(converted->path, 2), 20);  // fitted: bars above
    EXPECT_GT(RowBrightness(converted->path, c.pictureRow), 20);
}

// A BMP source comes out as PNG, while JPEG stays JPEG, which ffprobe reports as "mjpeg".
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureConversion,
    ::testing::Values(PictureCase{"landscape.png", "png", "png", 96},
                      PictureCase{"landscape.bmp", "png", "png", 96},
                      // Stored 640x480, shown 480x640: fitted, the picture starts at row 24 of
                      // 192; stored the wrong way round it would start at row 56 (row 45 black).
                      PictureCase{"exif6.jpg", "mjpeg", "jpg", 45}));

// Like the portrait video case: an upright portrait picture is handed back unchanged and the
// output folder stays empty.
TEST(PictureConversion, UprightPortraitPictureIsLeftAsItIs) {
    CTempFolder out;
    auto converted = ConvertMedia(Request("portrait.png", P, out.Path()), kGoOn);
    ASSERT_TRUE(converted.ok()) << ConvertFailureText(converted.error());
    EXPECT_TRUE(converted->unchanged);
    EXPECT_EQ(converted->path, MediaFolder::Path("portrait.png"));
    EXPECT_TRUE(Listing(out.Path()).empty());
}

// Sources that cannot be converted: a clear failure naming the file, in the operator's
// language, and nothing left.
struct BadCase {
    const char* file;
    MediaKind kind;
};
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.file; }

class BrokenSource : public ::testing::TestWithParam<BadCase> {};

TEST_P(BrokenSource, FailsNamingTheFileAndLeavesNothing) {
    CTempFolder out;
    const CStandInTranslation translated;
    auto converted = ConvertMedia(Request(GetParam().file, GetParam().kind, out.Path()), kGoOn);
    ASSERT_FALSE(converted.ok());
    EXPECT_TRUE(IsAscii(converted.error().message)) << converted.error().message;
    EXPECT_EQ(converted.error().path, MediaFolder::Path(GetParam().file));
    EXPECT_NE(ConvertFailureText(converted.error()).find(GetParam().file), std::string::npos);
    EXPECT_TRUE(Listing(out.Path()).empty());
}

// The last row shows that a valid picture sent as a video is refused as a broken source.
INSTANTIATE_TEST_SUITE_P(Files, BrokenSource,
                         ::testing::Values(BadCase{"truncated.mp4", V}, BadCase{"random.mp4", V},
                                           BadCase{"random.png", P}, BadCase{"empty.mp4", V},
                                           BadCase{"missing.mp4", V}, BadCase{"pipe.mp4", V},
                                           // The wrong list: a picture is no video.
                                           BadCase{"landscape.png", V}));

// Cancel is raised inside the second progress report, so exactly two reports prove the conversion
// stops reporting once it sees the flag. No translation is installed, so the message is compared
// with kConvertCancelledText directly.
TEST(ConvertCancel, MidwayLeavesNothing) {
    CTempFolder out;
    std::atomic<bool> cancel{false};
    int reports = 0;
    auto converted = ConvertMedia(Request("wide_audio.mp4", V, out.Path()), cancel, [&](const JobProgress&) {
        if (++reports == 2) cancel = true;
    });
    ASSERT_FALSE(converted.ok());
    EXPECT_EQ(converted.error().message, kConvertCancelledText);
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(Listing(out.Path()).empty());
}

// A file already holding the output name makes the conversion fail with that file's path, keeping
// its content "mine" and adding no second file.
TEST(ConvertOutput, AnExistingFileIsNotOverwritten) {
    CTempFolder out;
    const std::string taken = out.Write(OutputName("landscape.png", "png"), "mine");
    const CStandInTranslation translated;
    auto converted = ConvertMedia(Request("landscape.png", P, out.Path()), kGoOn);
    ASSERT_FALSE(converted.ok());
    EXPECT_TRUE(IsAscii(converted.error().message)) << converted.error().message;
    EXPECT_EQ(converted.error().path, taken);
    std::ifstream in(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
    EXPECT_EQ(Listing(out.Path()).size(), 1u);
}

// The cache: a second conversion of the same file with the same settings reuses the first.
TEST(ConvertCache, ReusesAnOutputUntilTheSourceOrTheSettingsChange) {
    CTempFolder cache, sources;
    const std::string source = sources.Path("clip.png");
    // A private copy lets the test change its modification time without touching the shared media.
    fs::copy_file(MediaFolder::Path("landscape.png"), source);
    // outDir is empty here; with cacheDir set, the output is written into the cache.
    ConvertRequest request = Request("landscape.png", P, "");
    request.source = source;
    request.cacheDir = cache.Path("converted");

    auto first = ConvertMedia(request, kGoOn);
    ASSERT_TRUE(first.ok()) << ConvertFailureText(first.error());
    EXPECT_FALSE(first->reused);
    EXPECT_TRUE(IsCacheFileName(fs::path(first->path).filename().string())) << first->path;
    auto again = ConvertMedia(request, kGoOn);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->reused);
    EXPECT_EQ(again->path, first->path);

    // Changing only the mode must give a different cache entry, not the Fit one.
    request.mode = ConvertMode::Fill;
    auto filled = ConvertMedia(request, kGoOn);
    ASSERT_TRUE(filled.ok());
    EXPECT_NE(filled->path, first->path);

    // A new modification time is a new source.
    request.mode = ConvertMode::Fit;
    // Access and modification times are both set to one fixed value differing from the copy's.
    const timeval later[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimes(source.c_str(), later), 0);
    auto touched = ConvertMedia(request, kGoOn);
    ASSERT_TRUE(touched.ok());
    EXPECT_FALSE(touched->reused);
    EXPECT_NE(touched->path, first->path);
    // Three entries remain: the first Fit output, the Fill output and the Fit output after the
    // touch, so the stale entry is not removed by this call.
    EXPECT_EQ(Listing(request.cacheDir).size(), 3u);

    // A damaged cached file is made again, not used.
    {
        // The damaged file keeps its name, so the same request must detect it, convert again into
        // that same path, and leave a file that probes cleanly.
        std::ofstream(touched->path, std::ios::trunc) << "broken";
        auto remade = ConvertMedia(request, kGoOn);
        ASSERT_TRUE(remade.ok());
        EXPECT_FALSE(remade->reused);
        EXPECT_EQ(remade->path, touched->path);
        EXPECT_FALSE(ProbeMedia(remade->path, P).Flagged());
    }
}

// Several files: one measure over all of them, stopping at the first that fails.
TEST(ConvertBatch, OneMeasureOverAllFilesAndStopsAtAFailure) {
    // Two pictures and a video, so one progress measure spans files of both kinds.
    CTempFolder out;
    std::vector<ConvertRequest> requests{Request("landscape.png", P, out.Path()),
                                         Request("wide_audio.mp4", V, out.Path()),
                                         Request("exif6.jpg", P, out.Path())};
    std::vector<JobProgress> seen;
    auto all = ConvertBatch(requests, kGoOn, [&](const JobProgress& p) { seen.push_back(p); });
    ASSERT_TRUE(all.ok()) << ConvertFailureText(all.error());
    ASSERT_EQ(all->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE((*all)[i].findings.Flagged()) << i;
    ASSERT_FALSE(seen.empty());
    // Percent and done never go back between reports, and total stays the same from the first
    // report to the last.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].percent, seen[i - 1].percent);
        EXPECT_GE(seen[i].done, seen[i - 1].done);
        EXPECT_EQ(seen[i].total, seen[0].total);
    }
    EXPECT_EQ(seen.back().percent, 100);
    EXPECT_EQ(seen.back().done, seen.back().total);

    CTempFolder second;
    requests = {Request("landscape.png", P, second.Path()), Request("random.mp4", V, second.Path()),
                Request("exif6.jpg", P, second.Path())};
    // No progress callback is given; the batch must still run and fail.
    auto failed = ConvertBatch(requests, kGoOn, {});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().path, MediaFolder::Path("random.mp4"));
    // The first file's output remains, the failing file leaves nothing, and the third is never
    // converted.
    EXPECT_EQ(Listing(second.Path()), std::vector<std::string>{OutputName("landscape.png", "png")});
}

// Names of 32 repeated characters, which TrimCache treats as its own files while it leaves
// "notes.txt" alone.
std::string Hex32(char c) { return std::string(32, c); }

// The temporary stream is closed at the end of its statement, before utimes, so no later flush
// moves the modification time past when.
void WriteAged(const std::string& path, std::size_t size, time_t when) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    const timeval times[2] = {{when, 0}, {when, 0}};
    ::utimes(path.c_str(), times);
}

// The four cache files hold 4000 bytes against a limit of 2500. d is spared as just written, so
// the oldest, a, then b are removed: 3000 is still over, 2000 is not. The part file of an ended
// process goes; this process's part file stays.
TEST(ConvertCache, TrimRemovesTheLeastRecentlyUsedFirstAndOnlyItsOwnFiles) {
    CTempFolder cache;
    const std::string dir = cache.Path();
    WriteAged(dir + "/" + Hex32('a') + ".mp4", 1000, 1000);  // oldest
    WriteAged(dir + "/" + Hex32('b') + ".jpg", 1000, 2000);
    WriteAged(dir + "/" + Hex32('c') + ".png", 1000, 3000);
    WriteAged(dir + "/" + Hex32('d') + ".mp4", 1000, 500);   // oldest of all, but just written
    WriteAged(dir + "/notes.txt", 5000, 100);                 // not the cache's
    // Unfinished: of a process that has ended (none has pid 2^22+1) and of this one.
    WriteAged(dir + "/" + kPartPrefix + "4194305-abcdef", 10, 100);
    WriteAged(dir + "/" + kPartPrefix + std::to_string(::getpid()) + "-abcdef", 10, 100);

    TrimCache(dir, 2500, dir + "/" + Hex32('d') + ".mp4");
    auto names = Listing(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{std::string(kPartPrefix) + std::to_string(::getpid()) + "-abcdef",
                                               Hex32('c') + ".png", Hex32('d') + ".mp4", "notes.txt"}));

    // ClearCache removes the two cache files c and d and leaves this process's part file and
    // "notes.txt". A folder that does not exist gives success with 0.
    auto cleared = ClearCache(dir);
    ASSERT_TRUE(cleared.ok());
    EXPECT_EQ(*cleared, 2);
    EXPECT_EQ(Listing(dir).size(), 2u);
    auto none = ClearCache(dir + "/missing");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, 0);
}

TEST(ConvertCache, FolderFollowsXdgCacheHome) {
    // The old value is copied into keep because later setenv calls may invalidate the pointer
    // getenv returned.
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/var/tmp/somewhere", 1);
    EXPECT_EQ(UserConvertCacheDir(), "/var/tmp/somewhere/reelcrate/converted");
    ::setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored
    // A relative XDG_CACHE_HOME is ignored, and the folder falls back to .cache under HOME.
    EXPECT_EQ(UserConvertCacheDir(), std::string(std::getenv("HOME")) + "/.cache/reelcrate/converted");
    // The variable is put back, or unset, as it was, so later tests see the user's own setting.
    if (saved)
        ::setenv("XDG_CACHE_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
