#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/media_type.h"
#include "dialog/packager_dlg.h"
#include "support/recording_window.h"

namespace {

struct TypeCase {
    const char* path;
    MediaPanel panel;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.path; }

class MediaType : public ::testing::TestWithParam<TypeCase> {};

// The rule, and the file dialog's results following it: a chosen file is added to
// the panel whose filter names its extension, and refused by the other one.
TEST_P(MediaType, DecidesTheListAndTheDialogFollowsIt) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(PanelFor(c.path), c.panel);
    EXPECT_EQ(BelongsToList(c.path, CPackagerDlg::kVideoFilter), c.panel == MediaPanel::Videos);
    EXPECT_EQ(BelongsToList(c.path, CPackagerDlg::kPictureFilter), c.panel == MediaPanel::Pictures);

    CRecordingWindow window;
    CPackagerDlg dlg(window);
    window.ScriptChoice({c.path});
    window.ScriptChoice({c.path});
    dlg.OnAddVideo();
    dlg.OnAddPicture();
    EXPECT_EQ(dlg.VideoList().GetItemCount(), c.panel == MediaPanel::Videos ? 1 : 0);
    EXPECT_EQ(dlg.PictureList().GetItemCount(), c.panel == MediaPanel::Pictures ? 1 : 0);
    EXPECT_EQ(window.Messages().size(), c.panel == MediaPanel::None ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MediaType,
    ::testing::Values(TypeCase{"/m/intro.mp4", MediaPanel::Videos},
                      TypeCase{"/m/LOOP.Mkv", MediaPanel::Videos},
                      TypeCase{"/m/trail.wmv.", MediaPanel::Videos},      // empty pieces dropped
                      TypeCase{"/m/x..flv", MediaPanel::Videos},
                      TypeCase{"/m/.mp4", MediaPanel::None},             // a name, no extension
                      TypeCase{"/m/clips.mp4/readme", MediaPanel::None}, // the folder's dot
                      TypeCase{"/m/intro.mp4.txt", MediaPanel::None},
                      TypeCase{"/m/logo.PNG", MediaPanel::Pictures},
                      TypeCase{"/m/scan.tif", MediaPanel::Pictures},
                      TypeCase{"/m/scan.tiff", MediaPanel::None},
                      TypeCase{"/m/noext", MediaPanel::None}));

TEST(MediaTypeMessages, DialogRefusalSaysWhichFileAndWhy) {
    CRecordingWindow window;
    CPackagerDlg dlg(window);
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
