// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/media_type.h"
#include "support/pack_driver.h"
#include "support/recording_window.h"

namespace {

struct TypeCase {
    const char* path;
    std::optional<MediaKind> panel;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.path; }

class MediaType : public ::testing::TestWithParam<TypeCase> {};

// The rule, and the file dialog's results following it: a chosen file is added to
// the panel whose filter names its extension, and refused by the other one.
TEST_P(MediaType, DecidesTheListAndTheDialogFollowsIt) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(KindOf(c.path), c.panel);
    EXPECT_EQ(BelongsToList(c.path, kVideoFilter), c.panel == MediaKind::Video);
    EXPECT_EQ(BelongsToList(c.path, kPictureFilter), c.panel == MediaKind::Picture);

    CRecordingWindow window;
    CPackDriver dlg(window);
    window.ScriptChoice({c.path});
    window.ScriptChoice({c.path});
    dlg.OnAddVideo();
    dlg.OnAddPicture();
    EXPECT_EQ(dlg.VideoList().GetItemCount(), c.panel == MediaKind::Video ? 1 : 0);
    EXPECT_EQ(dlg.PictureList().GetItemCount(), c.panel == MediaKind::Picture ? 1 : 0);
    EXPECT_EQ(window.Messages().size(), !c.panel ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MediaType,
    ::testing::Values(TypeCase{"/m/intro.mp4", MediaKind::Video},
                      TypeCase{"/m/LOOP.Mkv", MediaKind::Video},
                      TypeCase{"/m/trail.wmv.", MediaKind::Video},      // empty pieces dropped
                      TypeCase{"/m/x..flv", MediaKind::Video},
                      TypeCase{"/m/.mp4", std::nullopt},             // a name, no extension
                      TypeCase{"/m/clips.mp4/readme", std::nullopt}, // the folder's dot
                      TypeCase{"/m/intro.mp4.txt", std::nullopt},
                      TypeCase{"/m/logo.PNG", MediaKind::Picture},
                      TypeCase{"/m/scan.tif", MediaKind::Picture},
                      TypeCase{"/m/scan.tiff", std::nullopt},
                      TypeCase{"/m/noext", std::nullopt}));

TEST(MediaTypeMessages, DialogRefusalSaysWhichFileAndWhy) {
    CRecordingWindow window;
    CPackDriver dlg(window);
    window.ScriptChoice({"/m/a.png", "/m/.mp4", "/m/b.mp4"});
    dlg.OnAddVideo();
    EXPECT_EQ(dlg.VideoList().GetItemText(0, 0), "TavroVideo0.mp4");
    EXPECT_EQ(window.Messages(), (std::vector<std::string>{"文件不是所列类型，无法添加：/m/a.png",
                                                           "文件没有扩展名，无法添加：/m/.mp4"}));
    // A list named outright takes any extension (the command line's --video).
    dlg.AddVideoFiles({"/m/a.png"});
    EXPECT_EQ(dlg.VideoList().GetItemText(1, 0), "TavroVideo1.png");
}

}  // namespace
