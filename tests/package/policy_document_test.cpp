// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pack_driver.h"
#include "support/recording_window.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

namespace {

class PolicyFixture {
protected:
    PolicyFixture() {
        fs::create_directory(scratch.Path("work"));
        dlg.SetWorkDir(scratch.Path("work"));
        work = dlg.WorkDir();
    }
    std::string Source(const std::string& name, const std::string& content) {
        return scratch.Write("src/" + name, content);
    }

    CTempFolder scratch;
    CRecordingWindow window;
    CPackDriver dlg{window};
    std::string work;
};

// Rows of each case; sources with digests known from RFC 1321's examples.
enum class Rows { TwoVideos, OnePicture, DeletedRow, OddExtension };

struct GoldenCase {
    const char* golden;  // under data/policy/
    Rows rows;
    int kind;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.golden; }

class PolicyGolden : public PolicyFixture, public ::testing::TestWithParam<GoldenCase> {
protected:
    void AddRows(Rows rows) {
        switch (rows) {
        case Rows::TwoVideos:
            dlg.AddVideoFiles({Source("intro.mp4", "abc"), Source("clip.avi", "")});
            break;
        case Rows::OnePicture:
            dlg.AddPictureFiles({Source("logo.jpg", "message digest")});
            break;
        case Rows::DeletedRow:
            // Ids stay consecutive; names keep the numbers they were given.
            dlg.AddVideoFiles({Source("a.mp4", "gone"), Source("b.avi", ""),
                               Source("c.mkv", "abcdefghijklmnopqrstuvwxyz")});
            dlg.VideoList().SetItemSelected(0, true);
            dlg.OnDeleteVideo();
            dlg.AddVideoFiles({Source("d.视频", "message digest")});
            break;
        case Rows::OddExtension:
            dlg.AddPictureFiles({Source("odd.a&b\"<c>'d", "abc")});
            break;
        }
    }
};

TEST_P(PolicyGolden, DocumentMatchesItsGoldenFileByteForByte) {
    const GoldenCase& c = GetParam();
    AddRows(c.rows);
    static const char* const kNames[] = {"Policy2.xml", "Policy1.xml", "media_policy.config",
                                         "picture_policy.config"};
    ASSERT_EQ(dlg.StageMedia(), 1);
    const std::string folder = dlg.JobFolder();
    EXPECT_EQ(dlg.WritePolicyDocument(c.kind), 1);
    EXPECT_EQ(ReadAll(folder + kNames[c.kind - 1]),
              ReadAll(std::string(RC_TEST_DATA_DIR) + "/policy/" + c.golden));
    EXPECT_TRUE(window.Messages().empty());

    // A second build with the same rows writes the same bytes.
    const std::string first = ReadAll(folder + kNames[c.kind - 1]);
    EXPECT_EQ(dlg.WritePolicyDocument(c.kind), 1);
    EXPECT_EQ(ReadAll(folder + kNames[c.kind - 1]), first);
    // Nothing of the job is left in the working folder once it is cleaned up.
    EXPECT_EQ(dlg.RemoveGeneratedFiles(), 1);
    EXPECT_TRUE(fs::is_empty(work));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PolicyGolden,
    ::testing::Values(GoldenCase{"two_videos.Policy2.xml", Rows::TwoVideos, 1},
                      GoldenCase{"two_videos.media_policy.config", Rows::TwoVideos, 3},
                      GoldenCase{"one_picture.Policy1.xml", Rows::OnePicture, 2},
                      GoldenCase{"one_picture.picture_policy.config", Rows::OnePicture, 4},
                      GoldenCase{"deleted_row.Policy2.xml", Rows::DeletedRow, 1},
                      GoldenCase{"odd_extension.picture_policy.config", Rows::OddExtension, 4}),
    [](const auto& info) {
        std::string name = info.param.golden;
        for (auto& ch : name) if (ch == '.') ch = '_';
        return name;
    });

class Policy : public PolicyFixture, public ::testing::Test {};

TEST_F(Policy, EmptyListWritesNothingAndReturnsZero) {
    dlg.AddVideoFiles({Source("a.mp4", "a")});
    ASSERT_EQ(dlg.StageMedia(), 1);
    EXPECT_EQ(dlg.WritePolicyDocument(2), 0);
    EXPECT_EQ(dlg.WritePolicyDocument(4), 0);
    EXPECT_EQ(dlg.WritePolicyDocument(1), 1);
    EXPECT_EQ(dlg.WritePolicyDocument(3), 1);
    EXPECT_FALSE(fs::exists(dlg.JobFolder() + "Policy1.xml"));
    EXPECT_FALSE(fs::exists(dlg.JobFolder() + "picture_policy.config"));
    EXPECT_TRUE(window.Messages().empty());
}

TEST_F(Policy, DocumentThatCannotBeSavedFails) {
    dlg.AddPictureFiles({Source("a.jpg", "a")});
    ASSERT_EQ(dlg.StageMedia(), 1);
    const std::string path = dlg.JobFolder() + "Policy1.xml";
    fs::create_directory(path);
    EXPECT_EQ(dlg.WritePolicyDocument(2), -1);
    EXPECT_EQ(window.Messages(), Texts{"Write " + path + " fail: Is a directory"});
}

TEST_F(Policy, DocumentsNeedTheSourcesDigestedFirst) {
    dlg.AddVideoFiles({Source("a.mp4", "abc")});
    EXPECT_EQ(dlg.WritePolicyDocument(1), -1);
    EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
