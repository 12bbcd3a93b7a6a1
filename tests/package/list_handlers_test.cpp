#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/pack_driver.h"
#include "support/gate.h"
#include "support/recording_window.h"
#include "support/temp_folder.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

Rows RowsOf(const CMediaList& list) {
    Rows rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.emplace_back(list.GetItemText(i, 0), list.GetItemText(i, 1));
    return rows;
}

class ListHandlers : public ::testing::Test {
protected:
    CRecordingWindow window;
    CPackDriver dlg{window};
};

TEST_F(ListHandlers, AddVideoNamesRowsByCountAndFileNameExtension) {
    window.ScriptChoice({"/clips/intro.mp4"});
    window.ScriptChoice({"/clips.2021/a.b.MKV", "/media/x..avi", "/m/trail.wmv.", "/m/intro.mp4"});
    dlg.OnAddVideo();
    dlg.OnAddVideo();
    EXPECT_EQ(RowsOf(dlg.VideoList()), (Rows{{"TavroVideo0.mp4", "/clips/intro.mp4"},
                                             {"TavroVideo1.MKV", "/clips.2021/a.b.MKV"},
                                             {"TavroVideo2.avi", "/media/x..avi"},
                                             {"TavroVideo3.wmv", "/m/trail.wmv."},
                                             {"TavroVideo4.mp4", "/m/intro.mp4"}}));
    EXPECT_EQ(window.Filters(), (std::vector<std::string>{kVideoFilter,
                                                          kVideoFilter}));
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_EQ(dlg.PictureList().GetItemCount(), 0);
}

TEST_F(ListHandlers, AddPictureUsesItsOwnFilterAndFormat) {
    window.ScriptChoice({"/p/Logo.PNG", "/p/a.jpg"});
    dlg.OnAddPicture();
    EXPECT_EQ(RowsOf(dlg.PictureList()),
              (Rows{{"TavroPicture0.PNG", "/p/Logo.PNG"}, {"TavroPicture1.jpg", "/p/a.jpg"}}));
    EXPECT_EQ(window.Filters(), std::vector<std::string>{kPictureFilter});
    EXPECT_EQ(dlg.VideoList().GetItemCount(), 0);
}

TEST_F(ListHandlers, FileWithoutExtensionIsRefusedByNameAndOthersAreAdded) {
    // A dot in a folder name is no extension: it would point the name into a folder.
    window.ScriptChoice({"/media/clips.2021/intro", "", "/m/.hidden", "/m/ok.flv", "/m/..."});
    dlg.OnAddVideo();
    EXPECT_EQ(RowsOf(dlg.VideoList()), (Rows{{"TavroVideo0.flv", "/m/ok.flv"}}));
    EXPECT_EQ(window.Messages(), (std::vector<std::string>{
                                     "文件没有扩展名，无法添加：/media/clips.2021/intro",
                                     "文件没有扩展名，无法添加：/m/.hidden",
                                     "文件没有扩展名，无法添加：/m/..."}));
}

TEST_F(ListHandlers, CancelledDialogAddsNothing) {
    dlg.OnAddVideo();
    dlg.OnAddPicture();
    EXPECT_EQ(dlg.VideoList().GetItemCount() + dlg.PictureList().GetItemCount(), 0);
    EXPECT_TRUE(window.Messages().empty());
}

TEST_F(ListHandlers, NewRowsNeverRepeatANameStillListed) {
    // Three videos, delete the first, add one: the count (2) is taken, so the next
    // free number. The same file twice is still two rows with names of their own.
    dlg.AddVideoFiles({"/v/a.mp4", "/v/a.mp4", "/v/c.mp4"});
    dlg.VideoList().SetItemSelected(0, true);
    dlg.OnDeleteVideo();
    dlg.AddVideoFiles({"/v/d.mp4", "/v/e.avi"});
    EXPECT_EQ(RowsOf(dlg.VideoList()), (Rows{{"TavroVideo1.mp4", "/v/a.mp4"},
                                             {"TavroVideo2.mp4", "/v/c.mp4"},
                                             {"TavroVideo3.mp4", "/v/d.mp4"},
                                             {"TavroVideo4.avi", "/v/e.avi"}}));

    // A number is taken whatever the extension; gaps below the count are not refilled.
    dlg.AddPictureFiles({"/p/0.png", "/p/1.jpg", "/p/2.gif", "/p/3.bmp"});
    for (int row : {0, 1, 3}) dlg.PictureList().SetItemSelected(row, true);
    dlg.OnDeletePicture();
    dlg.AddPictureFiles({"/p/x.jpg", "/p/y.png"});
    EXPECT_EQ(RowsOf(dlg.PictureList()), (Rows{{"TavroPicture2.gif", "/p/2.gif"},
                                               {"TavroPicture1.jpg", "/p/x.jpg"},
                                               {"TavroPicture3.png", "/p/y.png"}}));
}

TEST(ListHandlersPack, DeleteThenAddPacksWithUniqueEntries) {
    CTempFolder scratch;
    CRecordingWindow window;
    CPackDriver dlg(window);
    ASSERT_TRUE(dlg.SetWorkDir(scratch.Path()));
    dlg.AddVideoFiles({scratch.Write("a.mp4", "aaa"), scratch.Write("b.mp4", "bbbb"),
                       scratch.Write("c.mp4", "ccccc")});
    dlg.VideoList().SetItemSelected(0, true);
    dlg.OnDeleteVideo();
    dlg.AddVideoFiles({scratch.Write("d.mp4", "dddddd")});
    dlg.OnPack();
    dlg.WaitForJob();
    EXPECT_TRUE(dlg.JobSucceeded());
    EXPECT_EQ(window.Messages(), std::vector<std::string>{"生成媒体包成功!"});
}

TEST_F(ListHandlers, DeleteRemovesEverySelectedRowAndKeepsTheOthersNames) {
    dlg.AddPictureFiles({"/p/0.jpg", "/p/1.gif", "/p/2.png", "/p/3.bmp", "/p/4.ico"});
    std::vector<int> removed;
    dlg.PictureList().SetObserver([&](CMediaList::Change change, int row) {
        if (change == CMediaList::Change::Removed) removed.push_back(row);
    });
    dlg.PictureList().SetItemSelected(1, true);
    dlg.PictureList().SetItemSelected(3, true);
    dlg.OnDeletePicture();
    EXPECT_EQ(removed, (std::vector<int>{1, 2}));  // top to bottom, searched from the top
    EXPECT_EQ(RowsOf(dlg.PictureList()), (Rows{{"TavroPicture0.jpg", "/p/0.jpg"},
                                               {"TavroPicture2.png", "/p/2.png"},
                                               {"TavroPicture4.ico", "/p/4.ico"}}));
    EXPECT_EQ(dlg.PictureList().GetSelectedCount(), 0);
    EXPECT_TRUE(window.Messages().empty());
}

TEST_F(ListHandlers, DeleteWithoutSelectionNamesThePanel) {
    dlg.AddVideoFiles({"/v/a.mp4"});
    dlg.AddPictureFiles({"/p/a.jpg"});
    dlg.OnDeleteVideo();
    dlg.OnDeletePicture();
    EXPECT_EQ(window.Messages(), (std::vector<std::string>{"请选中要删除的视频信息......",
                                                           "请选中要删除的图片信息......"}));
    EXPECT_EQ(dlg.VideoList().GetItemCount() + dlg.PictureList().GetItemCount(), 2);
}

TEST_F(ListHandlers, DeleteAllEmptiesOnlyItsListAndIsSilentWhenEmpty) {
    dlg.AddVideoFiles({"/v/a.mp4", "/v/b.avi"});
    dlg.AddPictureFiles({"/p/a.jpg"});
    dlg.OnDeleteAllVideos();
    EXPECT_EQ(dlg.VideoList().GetItemCount(), 0);
    EXPECT_EQ(dlg.PictureList().GetItemCount(), 1);
    dlg.OnDeleteAllVideos();
    dlg.OnDeleteAllPictures();
    dlg.OnDeleteAllPictures();
    EXPECT_EQ(dlg.PictureList().GetItemCount(), 0);
    EXPECT_TRUE(window.Messages().empty());
}

struct BusyCase {
    const char* name;
    std::function<void(CPackDriver&)> press;
};
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class BusyRefusal : public ::testing::TestWithParam<BusyCase> {};

TEST_P(BusyRefusal, EveryHandlerRefusesWhileBuilding) {
    CRecordingWindow window;
    CPackDriver dlg(window);
    dlg.AddVideoFiles({"/v/a.mp4", "/v/b.mp4"});
    dlg.AddPictureFiles({"/p/a.jpg"});
    dlg.VideoList().SetItemSelected(0, true);
    dlg.PictureList().SetItemSelected(0, true);
    window.ScriptChoice({"/v/c.mp4"});
    // A build under way: a job on the runner that waits until the test lets it go.
    CGate gate;
    CQuietObserver quiet;
    ASSERT_TRUE(dlg.Runner().Start([&gate](CJobContext&) { gate.Hold(); return JobResult{}; }, quiet));
    GetParam().press(dlg);
    gate.Open();
    dlg.WaitForJob();
    EXPECT_EQ(window.Messages(), std::vector<std::string>{"正在生成媒体包，请等待......"});
    EXPECT_TRUE(window.Filters().empty());  // no file dialog opened
    EXPECT_EQ(dlg.VideoList().GetItemCount(), 2);
    EXPECT_EQ(dlg.PictureList().GetItemCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, BusyRefusal,
    ::testing::Values(BusyCase{"AddVideo", [](CPackDriver& d) { d.OnAddVideo(); }},
                      BusyCase{"DeleteVideo", [](CPackDriver& d) { d.OnDeleteVideo(); }},
                      BusyCase{"DeleteAllVideos", [](CPackDriver& d) { d.OnDeleteAllVideos(); }},
                      BusyCase{"AddPicture", [](CPackDriver& d) { d.OnAddPicture(); }},
                      BusyCase{"DeletePicture", [](CPackDriver& d) { d.OnDeletePicture(); }},
                      BusyCase{"DeleteAllPictures", [](CPackDriver& d) { d.OnDeleteAllPictures(); }},
                      BusyCase{"DroppedVideos", [](CPackDriver& d) { d.AddVideoFiles({"/v/d.mp4"}); }},
                      BusyCase{"DroppedPictures", [](CPackDriver& d) { d.AddPictureFiles({"/p/d.png"}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkDir, StartsAsCurrentDirectoryPlusSlashAndRefusesTooLongFolders) {
    CRecordingWindow window;
    CPackDriver dlg(window);
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(dlg.WorkDir(), cwd + '/');

    const std::string fits(510, 'a'), tooLong(511, 'a');
    EXPECT_TRUE(dlg.SetWorkDir("/" + fits.substr(1)));
    EXPECT_EQ(dlg.WorkDir().size(), 511u);
    EXPECT_TRUE(dlg.SetWorkDir("/"));  // the root keeps its doubled separator
    EXPECT_EQ(dlg.WorkDir(), "//");
    EXPECT_FALSE(dlg.SetWorkDir("/" + tooLong.substr(1)));
    EXPECT_EQ(dlg.WorkDir(), "//");
    EXPECT_EQ(window.Messages(),
              std::vector<std::string>{"工作文件夹路径超过511字节，无法使用：/" + tooLong.substr(1)});
}

TEST(WorkDir, CurrentDirectoryTooLongIsNotCutAndStagingRefuses) {
    CTempFolder scratch;
    std::filesystem::path deep = scratch.Path();
    while (deep.string().size() < 520) deep /= std::string(100, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);  // put back by the scratch folder
    CRecordingWindow window;
    CPackDriver dlg(window);
    EXPECT_EQ(dlg.WorkDir(), "");
    dlg.AddVideoFiles({scratch.Write("a.mp4", "a")});
    EXPECT_EQ(dlg.StageMedia(), 0);
    EXPECT_EQ(window.Messages(), std::vector<std::string>{"没有可用的工作文件夹，无法生成媒体包"});
}

}  // namespace
