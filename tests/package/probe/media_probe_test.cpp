// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "probe/media_probe.h"
#include "probe/probe_all.h"
#include "support/temp_folder.h"

namespace {

using Flags = std::vector<ProbeFlag>;
// V and P keep each table row short; PrintTo below spells the kind out again so rows for the same
// file stay apart in test names.
constexpr MediaKind V = MediaKind::Video;
constexpr MediaKind P = MediaKind::Picture;

// Generous: the findings must not depend on how busy the machine is.
const ProbeLimits kPatient{.budget = std::chrono::seconds(20)};

// The media of tests/media/make-media.sh: made once by ctest's fixture (RC_PROBE_MEDIA
// names the folder), or here when the tests run on their own.
class MediaFolder : public ::testing::Environment {
public:
    // Only meaningful once SetUp has chosen dir; gtest runs global environments before any test,
    // so every test below can call it.
    static std::string Path(const std::string& name) { return dir + "/" + name; }
    // A folder from RC_PROBE_MEDIA is reused only when its ".done" marker exists, so a half-made
    // folder is never taken; otherwise the media are made afresh in a temporary folder owned here.
    void SetUp() override {
        const char* made = std::getenv("RC_PROBE_MEDIA");
        if (made && std::filesystem::exists(std::string(made) + "/.done")) {
            dir = made;
            return;
        }
        // own keeps the temporary folder alive until TearDown; dir points inside it.
        own = std::make_unique<CTempFolder>();
        dir = own->Path("media");
        // The folder is single-quoted so a path with spaces reaches the script as one argument.
        const std::string command = std::string(RC_MAKE_MEDIA) + " '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command << " failed (is ffmpeg installed?)";
    }
    // When the media came from RC_PROBE_MEDIA, own is null and the reset does nothing, so the
    // shared folder is left in place.
    void TearDown() override { own.reset(); }
    static inline std::string dir;
    static inline std::unique_ptr<CTempFolder> own;
};
// Registered during static initialisation, before any test runs; gtest takes ownership of the
// pointer, and kMedia itself is never read.
[[maybe_unused]] const auto* const kMedia = ::testing::AddGlobalTestEnvironment(new MediaFolder);

// One row: a file, the list it is probed for, and what the probe must find.
struct Case {
    const char* file;
    MediaKind kind;
    Flags flags;
    int width, height;    // as displayed; 0 when it does not decode
    const char* summary;  // the list column's text
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.file << (c.kind == V ? " as video" : " as picture"); }

class ProbeTable : public ::testing::TestWithParam<Case> {};

// Flags compare as an ordered vector, so order matters: landscape.mp4 as a picture must give
// NotPicture before WrongSize.
TEST_P(ProbeTable, FindsSizeCodecAndFlags) {
    const Case& c = GetParam();
    const MediaFindings f = ProbeMedia(MediaFolder::Path(c.file), c.kind, kPatient);
    EXPECT_EQ(f.flags, c.flags) << f.problem;
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(Summary(f), c.summary);
    // Every row with width 0 is one that does not decode, so the expected width also gives the
    // expected decodes.
    EXPECT_EQ(f.decodes, c.width > 0);
    // A reason whenever it does not decode, none when it does.
    EXPECT_EQ(f.problem.empty(), f.decodes) << f.problem;
}

// An empty flag list: the file suits the list it is in.
const Flags kNone{};
INSTANTIATE_TEST_SUITE_P(
    Media, ProbeTable,
    ::testing::Values(
        Case{"portrait.mp4", V, kNone, 1080, 1920, "1080×1920 H.264 00:01"},
        Case{"portrait.mkv", V, kNone, 1080, 1920, "1080×1920 H.264 00:01"},
        Case{"landscape.mp4", V, {ProbeFlag::WrongSize}, 640, 480, "640×480 H.264 00:01"},
        Case{"wide.mp4", V, {ProbeFlag::WrongSize}, 1920, 1080, "1920×1080 H.264 00:01"},
        // Coded wide, shown upright, and the other way round.
        Case{"rotated.mp4", V, kNone, 1080, 1920, "1080×1920 H.264 00:01"},
        Case{"rotated_portrait.mp4", V, {ProbeFlag::WrongSize}, 1920, 1080, "1920×1080 H.264 00:01"},
        Case{"portrait.png", P, kNone, 1080, 1920, "1080×1920 PNG"},
        Case{"landscape.png", P, {ProbeFlag::WrongSize}, 640, 480, "640×480 PNG"},
        Case{"portrait.bmp", P, kNone, 1080, 1920, "1080×1920 BMP"},
        Case{"landscape.bmp", P, {ProbeFlag::WrongSize}, 640, 480, "640×480 BMP"},
        Case{"portrait.jpg", P, kNone, 1080, 1920, "1080×1920 JPEG"},
        // In the other list: it decodes, but not as that list's kind.
        Case{"portrait.png", V, {ProbeFlag::NotVideo}, 1080, 1920, "1080×1920 PNG"},
        Case{"landscape.mp4", P, {ProbeFlag::NotPicture, ProbeFlag::WrongSize}, 640, 480, "640×480 H.264 00:01"},
        Case{"truncated.mp4", V, {ProbeFlag::NotDecodable}, 0, 0, "无法解码"},
        Case{"random.mp4", V, {ProbeFlag::NotDecodable}, 0, 0, "无法解码"},
        Case{"random.png", P, {ProbeFlag::NotDecodable}, 0, 0, "无法解码"},
        Case{"empty.mp4", V, {ProbeFlag::NotDecodable}, 0, 0, "无法解码"},
        Case{"missing.mp4", V, {ProbeFlag::Unreadable}, 0, 0, "无法读取"},
        Case{"pipe.mp4", V, {ProbeFlag::Unreadable}, 0, 0, "无法读取"}));

TEST(MediaProbe, VideoDetails) {
    const MediaFindings f = ProbeMedia(MediaFolder::Path("rotated.mp4"), V, kPatient);
    EXPECT_EQ(f.codec, "H.264");
    EXPECT_NE(f.container.find("mp4"), std::string::npos) << f.container;
    // The remainder 90 accepts a rotation of 90 or 270, but not -90, whose remainder in C++ is
    // -90.
    EXPECT_EQ(f.rotation % 180, 90) << f.rotation;
    EXPECT_NEAR(f.frameRate, 5.0, 0.01);
    EXPECT_NEAR(f.duration, 1.0, 0.05);
    EXPECT_FALSE(f.isPicture);
    const MediaFindings picture = ProbeMedia(MediaFolder::Path("portrait.png"), P, kPatient);
    EXPECT_TRUE(picture.isPicture);
    EXPECT_EQ(picture.duration, 0);
    EXPECT_EQ(picture.rotation, 0);
}

TEST(MediaProbe, ReasonTextsFollowTheFlags) {
    const MediaFindings f = ProbeMedia(MediaFolder::Path("landscape.mp4"), P, kPatient);
    // The reasons follow the flags in order: NotPicture's text first, then WrongSize's.
    EXPECT_EQ(FlagReasons(f), (std::vector<std::string>{"不是图片", "不是 1080×1920 竖屏"}));
    EXPECT_TRUE(FlagReasons(ProbeMedia(MediaFolder::Path("portrait.jpg"), P, kPatient)).empty());
}

TEST(MediaProbe, GivesUpAtItsDeadline) {
    // With a zero budget the deadline has already passed, so TimedOut is the only flag, not
    // NotDecodable.
    const MediaFindings f = ProbeMedia(MediaFolder::Path("portrait.mp4"), V, {.budget = std::chrono::milliseconds(0)});
    EXPECT_TRUE(f.timedOut);
    EXPECT_EQ(f.flags, Flags{ProbeFlag::TimedOut});
    EXPECT_EQ(Summary(f), "读取超时");
}

TEST(MediaProbe, OversizedFramesAreNotDecoded) {
    ProbeLimits small = kPatient;
    // 1080×1920 is 2,073,600 pixels, above the 1,000,000 allowed, so both files are refused;
    // portrait.png, probed as video here, must not also be flagged NotVideo.
    small.maxPixels = 1000 * 1000;
    for (const char* file : {"portrait.mp4", "portrait.png"}) {
        const MediaFindings f = ProbeMedia(MediaFolder::Path(file), V, small);
        EXPECT_EQ(f.flags, Flags{ProbeFlag::NotDecodable}) << file;
    }
}

TEST(MediaProbe, ThreadsProbingAtOnceFindWhatOneThreadFinds) {
    std::vector<ProbeRequest> requests;
    // Three rounds of six files make 18 requests for 4 threads, so the same path is probed by
    // several threads at once.
    for (int round = 0; round < 3; ++round)
        for (const auto& [file, kind] : {std::pair{"portrait.mp4", V}, {"rotated.mp4", V}, {"landscape.png", P},
                                         {"random.mp4", V}, {"portrait.jpg", P}, {"missing.mp4", V}})
            requests.push_back({MediaFolder::Path(file), kind});
    const std::vector<MediaFindings> found = ProbeAll(requests, 4, kPatient);
    ASSERT_EQ(found.size(), requests.size());
    // Results are compared by index: ProbeAll must return them in request order.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const MediaFindings alone = ProbeMedia(requests[i].path, requests[i].kind, kPatient);
        EXPECT_EQ(Summary(found[i]), Summary(alone)) << requests[i].path;
        EXPECT_EQ(found[i].flags, alone.flags) << requests[i].path;
    }
    // No requests with zero threads gives an empty result rather than blocking.
    EXPECT_TRUE(ProbeAll({}, 0).empty());
}

TEST(MediaFindingsText, DurationRoundsToSecondsAndShowsHoursPastOne) {
    EXPECT_EQ(DurationText(0), "00:00");
    // Seconds are rounded, not cut: 0.96 shows as 00:01 and 61.4 as 01:01; 3723 is 1 h 2 min 3 s,
    // where the hour field appears without a leading zero.
    EXPECT_EQ(DurationText(0.96), "00:01");
    EXPECT_EQ(DurationText(30), "00:30");
    EXPECT_EQ(DurationText(61.4), "01:01");
    EXPECT_EQ(DurationText(3723), "1:02:03");
    // A negative duration shows as zero.
    EXPECT_EQ(DurationText(-5), "00:00");
}

}  // namespace

namespace {

struct ThumbnailCase {
    const char* file;
    MediaKind kind;
    int width, height;  // 0: no thumbnail
};

void PrintTo(const ThumbnailCase& c, std::ostream* out) { *out << c.file; }

class ThumbnailTable : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(ThumbnailTable, FitsTheSquareAsDisplayed) {
    const ThumbnailCase& c = GetParam();
    Thumbnail thumbnail;
    ProbeMedia(MediaFolder::Path(c.file), c.kind, kPatient, thumbnail);
    EXPECT_EQ(thumbnail.width, c.width);
    EXPECT_EQ(thumbnail.height, c.height);
    // Four bytes per pixel; for the rows with 0×0 the buffer must be empty.
    ASSERT_EQ(thumbnail.rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4);
    // Every fourth byte, starting at index 3, is alpha and must be fully opaque.
    for (std::size_t i = 3; i < thumbnail.rgba.size(); i += 4) ASSERT_EQ(thumbnail.rgba[i], 255) << "opaque";
}

// The longer side becomes 128: 1080×1920 gives 72×128 (1080·128/1920 = 72), 640×480 gives 128×96.
INSTANTIATE_TEST_SUITE_P(
    Media, ThumbnailTable,
    ::testing::Values(ThumbnailCase{"portrait.mp4", V, 72, 128}, ThumbnailCase{"wide.mp4", V, 128, 72},
                      ThumbnailCase{"rotated.mp4", V, 72, 128}, ThumbnailCase{"portrait.png", P, 72, 128},
                      ThumbnailCase{"landscape.bmp", P, 128, 96}, ThumbnailCase{"portrait.jpg", P, 72, 128},
                      ThumbnailCase{"truncated.mp4", V, 0, 0}, ThumbnailCase{"random.png", P, 0, 0},
                      ThumbnailCase{"missing.mp4", V, 0, 0}));

// The rotated clip is the wide one with a display matrix (a quarter turn
// anticlockwise, as ffmpeg shows it): its thumbnail is the wide one's turned so, pixel
// for pixel.
TEST(Thumbnail, RotationTurnsThePixels) {
    Thumbnail wide, rotated;
    ProbeMedia(MediaFolder::Path("wide.mp4"), V, kPatient, wide);
    ProbeMedia(MediaFolder::Path("rotated.mp4"), V, kPatient, rotated);
    ASSERT_EQ(rotated.width, wide.height);
    ASSERT_EQ(rotated.height, wide.width);
    // Wide pixel (x, y) must sit at row wide.width-1-x, column y of the turned one: the top-left
    // (0, 0) of a 128×72 thumbnail lands at row 127, column 0, the bottom-left of the 72×128 one.
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(rotated.rgba[((static_cast<std::size_t>(wide.width - 1 - x) * rotated.width) + y) * 4 + c],
                          wide.rgba[((static_cast<std::size_t>(y) * wide.width) + x) * 4 + c])
                    << x << "," << y;
}

// The test source is not one colour: a thumbnail that kept only the first row, or
// came out blank, would be.
TEST(Thumbnail, HoldsThePicture) {
    Thumbnail thumbnail;
    ProbeMedia(MediaFolder::Path("portrait.png"), P, kPatient, thumbnail);
    ASSERT_FALSE(thumbnail.Empty());
    std::set<std::uint32_t> colours;
    // Red, green and blue are packed into one 24-bit value; alpha is left out.
    for (std::size_t i = 0; i + 4 <= thumbnail.rgba.size(); i += 4)
        colours.insert(thumbnail.rgba[i] << 16 | thumbnail.rgba[i + 1] << 8 | thumbnail.rgba[i + 2]);
    EXPECT_GT(colours.size(), 20u);
    // The colour bars at the top and the circle in the middle: rows differ down the picture.
    const auto row = [&](int y) {
        // Row y is the width×4 bytes starting at y×width×4.
        return std::vector<std::uint8_t>(thumbnail.rgba.begin() + static_cast<std::ptrdiff_t>(y) * thumbnail.width * 4,
                                         thumbnail.rgba.begin() + static_cast<std::ptrdiff_t>(y + 1) * thumbnail.width * 4);
    };
    // Row 2 lies in the colour bars, the middle row in the circle.
    EXPECT_NE(row(2), row(thumbnail.height / 2));
}

}  // namespace
