// SPDX-License-Identifier: GPL-3.0-or-later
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

// Column 0 holds the generated name and column 1 the source path, in row order.
Rows RowsOf(const CMediaList& list) {
    Rows rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.emplace_back(list.GetItemText(i, 0), list.GetItemText(i, 1));
    return rows;
}

// The recording window records messages and file-dialog filters and replays scripted file choices,
// so handlers can run without a real interface.
class ListHandlers : public ::testing::Test {
protected:
    CRecordingWindow window;
    CPackDriver dlg{window};
};

TEST_F(ListHandlers, AddVideoNamesRowsByCountAndFileNameExtension) {
    // Each scripted choice answers one file dialog, in order: the first OnAddVideo gets one file
    // and the second gets four.
    window.ScriptChoice({"/clips/intro.mp4"});
    window.ScriptChoice({"/clips.2021/a.b.MKV", "/media/x..avi", "/m/trail.wmv.", "/m/intro.mp4"});
    dlg.OnAddVideo();
    dlg.OnAddVideo();
    // Numbering continues across the two calls, 0 to 4; the extension comes from the file name
    // only and keeps its letter case, e.g. a.b.MKV gives MKV and x..avi gives avi; trail.wmv.
    // still gives wmv, and the same source added twice gets a second row.
    EXPECT_EQ(RowsOf(dlg.VideoList()), (Rows{{"TavroVideo0.mp4", "/clips/intro.mp4"},
                                             {"TavroVideo1.MKV", "/clips.2021/a.b.MKV"},
                                             {"TavroVideo2.avi", "/media/x..avi"},
                                             {"TavroVideo3.wmv", "/m/trail.wmv."},
                                             {"TavroVideo4.mp4", "/m/intro.mp4"}}));
    // One dialog was opened per call, each with the video filter.
    EXPECT_EQ(window.Filters(), (std::vector<std::string>{kVideoFilter,
                                                          kVideoFilter}));
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_EQ(dlg.PictureList().GetItemCount(), 0);
}

TEST_F(ListHandlers, AddPictureUsesItsOwnFilterAndFormat) {
    window.ScriptChoice({"/p/Logo.PNG", "/p/a.jpg"});
    dlg.OnAddPicture();
    // Pictures use their own prefix and numbering, and the extension again keeps its case.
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
    // Only three messages: the empty path is dropped with no row and no message, while the good
    // file is still added and numbered 0.
    EXPECT_EQ(window.Messages(), (std::vector<std::string>{
                                     "文件没有扩展名，无法添加：/media/clips.2021/intro",
                                     "文件没有扩展名，无法添加：/m/.hidden",
                                     "文件没有扩展名，无法添加：/m/..."}));
}

TEST_F(ListHandlers, CancelledDialogAddsNothing) {
    // Nothing is scripted, so both dialogs act as cancelled.
    dlg.OnAddVideo();
    dlg.OnAddPicture();
    EXPECT_EQ(dlg.VideoList().GetItemCount() + dlg.PictureList().GetItemCount(), 0);
    EXPECT_TRUE(window.Messages().empty());
}

// Adds, deletes, adds again: a new row is numbered by the row count unless a row still
// carries that very name (letter case ignored); only then the next free number.
struct NamingCase {
    const char* label;
    std::vector<std::string> first;   // added to an empty video list
    std::vector<int> deleted;         // rows then selected and deleted
    std::vector<std::string> second;  // added after that, in one call
    std::vector<std::string> names;   // column 0 at the end
};
void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.label; }

class GeneratedNames : public ListHandlers, public ::testing::WithParamInterface<NamingCase> {};

// Adds the first files, selects and deletes the given rows, then adds the second files in one
// call, and checks column 0 in row order.
TEST_P(GeneratedNames, TakeTheRowCountUnlessThatNameIsListed) {
    const NamingCase& c = GetParam();
    dlg.AddVideoFiles(c.first);
    for (int row : c.deleted) dlg.VideoList().SetItemSelected(row, true);
    if (!c.deleted.empty()) dlg.OnDeleteVideo();
    dlg.AddVideoFiles(c.second);
    std::vector<std::string> names;
    for (const auto& row : RowsOf(dlg.VideoList())) names.push_back(row.first);
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(window.Messages().empty());
}

// A traced case, DeleteThenAddSameType: a, a, c become 0, 1, 2; deleting row 0 leaves
// TavroVideo1.mp4 and TavroVideo2.mp4, so the count is 2; d.mp4 would be TavroVideo2.mp4, which is
// listed, so it takes 3; e.avi then has count 3 and TavroVideo3.avi does not clash with
// TavroVideo3.mp4. In GapsBelowTheCountStay, x.jpg takes 1 because only TavroVideo2.gif is left.
INSTANTIATE_TEST_SUITE_P(
    ListHandlers, GeneratedNames,
    ::testing::Values(
        NamingCase{"OneThenTwoMore", {"D:\\clips\\intro.mp4"}, {}, {"/c/b.mp4", "/c/c.mp4"},
                   {"TavroVideo0.mp4", "TavroVideo1.mp4", "TavroVideo2.mp4"}},
        NamingCase{"ExtensionKeepsItsCase", {"/clips.2021/a.b.MKV"}, {}, {}, {"TavroVideo0.MKV"}},
        // The count repeats a number still listed, but under another extension: no clash.
        NamingCase{"DeleteThenAddOtherType", {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"}, {0}, {"/v/x.avi"},
                   {"TavroVideo1.mp4", "TavroVideo2.mp4", "TavroVideo2.avi"}},
        NamingCase{"DeleteThenAddSameType", {"/v/a.mp4", "/v/a.mp4", "/v/c.mp4"}, {0}, {"/v/d.mp4", "/v/e.avi"},
                   {"TavroVideo1.mp4", "TavroVideo2.mp4", "TavroVideo3.mp4", "TavroVideo3.avi"}},
        NamingCase{"ClashIgnoresLetterCase", {"/v/a.mp4", "/v/b.mp4", "/v/c.MP4"}, {0}, {"/v/d.mp4"},
                   {"TavroVideo1.mp4", "TavroVideo2.MP4", "TavroVideo3.mp4"}},
        // The next number may be listed as well; gaps below the count are not refilled.
        NamingCase{"NextNumberTakenToo", {"/v/0.mp4", "/v/1.mp4", "/v/2.mp4", "/v/3.mp4"}, {0, 1},
                   {"/v/x.mp4", "/v/y.mp4"},
                   {"TavroVideo2.mp4", "TavroVideo3.mp4", "TavroVideo4.mp4", "TavroVideo5.mp4"}},
        NamingCase{"GapsBelowTheCountStay", {"/v/0.gif", "/v/1.jpg", "/v/2.gif", "/v/3.bmp"}, {0, 1, 3},
                   {"/v/x.jpg", "/v/y.png"}, {"TavroVideo2.gif", "TavroVideo1.jpg", "TavroVideo2.png"}}),
    [](const auto& info) { return std::string(info.param.label); });

// After the delete and the add, the names are TavroVideo1.mp4, TavroVideo2.mp4 and
// TavroVideo3.mp4, because the count 2 was still listed; a real pack over them must succeed with
// the one success message.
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
    // The observer records the index of each row as it is removed.
    dlg.PictureList().SetObserver([&](CMediaList::Change change, int row) {
        if (change == CMediaList::Change::Removed) removed.push_back(row);
    });
    dlg.PictureList().SetItemSelected(1, true);
    dlg.PictureList().SetItemSelected(3, true);
    dlg.OnDeletePicture();
    // Rows 1 and 3 are selected; once row 1 is removed the old row 3 moves to index 2, so the
    // reports are 1 then 2.
    EXPECT_EQ(removed, (std::vector<int>{1, 2}));  // top to bottom, searched from the top
    // The rows that remain keep their names; nothing is renumbered after a delete.
    EXPECT_EQ(RowsOf(dlg.PictureList()), (Rows{{"TavroPicture0.jpg", "/p/0.jpg"},
                                               {"TavroPicture2.png", "/p/2.png"},
                                               {"TavroPicture4.ico", "/p/4.ico"}}));
    // No selection remains after the delete.
    EXPECT_EQ(dlg.PictureList().GetSelectedCount(), 0);
    EXPECT_TRUE(window.Messages().empty());
}

TEST_F(ListHandlers, DeleteWithoutSelectionNamesThePanel) {
    dlg.AddVideoFiles({"/v/a.mp4"});
    dlg.AddPictureFiles({"/p/a.jpg"});
    dlg.OnDeleteVideo();
    dlg.OnDeletePicture();
    // One message per panel, naming that panel, and no row is removed.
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
    // Emptying an already empty list, video or picture, must give no message.
    dlg.OnDeleteAllVideos();
    dlg.OnDeleteAllPictures();
    dlg.OnDeleteAllPictures();
    EXPECT_EQ(dlg.PictureList().GetItemCount(), 0);
    EXPECT_TRUE(window.Messages().empty());
}

struct BusyCase {
    const char* name;
    // The action under test, performed on the driver while a job holds the runner.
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
    // A choice is queued so that an opened dialog would have a file to return; Filters staying
    // empty then shows that no dialog was opened.
    window.ScriptChoice({"/v/c.mp4"});
    // A build under way: a job on the runner that waits until the test lets it go.
    CGate gate;
    CQuietObserver quiet;
    // The job is started straight on the driver's runner with a silent observer, so the driver is
    // busy without a real pack; the worker blocks in the gate until the test opens it.
    ASSERT_TRUE(dlg.Runner().Start([&gate](CJobContext&) { gate.Hold(); return JobResult{}; }, quiet));
    GetParam().press(dlg);
    gate.Open();
    dlg.WaitForJob();
    // Each handler, including dropped files, gives the same single busy message and changes
    // neither list.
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
    // With no folder set, the working folder is the current directory with a slash appended.
    EXPECT_EQ(dlg.WorkDir(), cwd + '/');

    // The limit is 511 bytes with the added slash: "/" plus 509 letters is 510 bytes and becomes
    // 511, which is accepted; "/" plus 510 letters would become 512 and is refused.
    const std::string fits(510, 'a'), tooLong(511, 'a');
    EXPECT_TRUE(dlg.SetWorkDir("/" + fits.substr(1)));
    EXPECT_EQ(dlg.WorkDir().size(), 511u);
    // "/" gets the slash appended like any other folder, giving "//".
    EXPECT_TRUE(dlg.SetWorkDir("/"));  // the root keeps its doubled separator
    EXPECT_EQ(dlg.WorkDir(), "//");
    EXPECT_FALSE(dlg.SetWorkDir("/" + tooLong.substr(1)));
    // A refused folder keeps the one set before.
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
    // The current directory is too long, so the working folder is left empty instead of being cut
    // short.
    EXPECT_EQ(dlg.WorkDir(), "");
    dlg.AddVideoFiles({scratch.Write("a.mp4", "a")});
    dlg.OnPack();
    dlg.WaitForJob();
    EXPECT_EQ(dlg.LastResult().outcome, JobOutcome::Refused);
    // Packing with no working folder is refused before anything runs, with only the no-folder
    // message.
    EXPECT_EQ(window.Messages(), std::vector<std::string>{"没有可用的工作文件夹，无法生成媒体包"});
}

}  // namespace
