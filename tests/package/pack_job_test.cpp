#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <minizip/unzip.h>
#include <mutex>
#include <string>
#include <vector>

#include "dialog/packager_dlg.h"
#include "models/device_model.h"
#include "support/recording_window.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

constexpr const char* kSucceeded = "生成媒体包成功!";
constexpr const char* kFailed = "生成媒体包失败!";

Texts EntryNames(const fs::path& zip) {
    Texts names;
    unzFile uf = unzOpen64(zip.c_str());
    if (!uf) return names;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        names.emplace_back(name);
    }
    unzClose(uf);
    return names;
}

// Holds the worker at the success message until the test lets it go.
class GatedWindow : public CRecordingWindow {
public:
    void ShowMessage(const std::string& text) override {
        CRecordingWindow::ShowMessage(text);
        if (text != kSucceeded) return;
        std::unique_lock lock(m_gate);
        m_waiting = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void WaitUntilHeld() {
        std::unique_lock lock(m_gate);
        m_changed.wait(lock, [this] { return m_waiting; });
    }
    void Release() {
        std::lock_guard lock(m_gate);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_waiting = false;
    bool m_open = false;
};

class PackJob : public ::testing::Test {
protected:
    void SetUp() override {
        work = scratch.Path("work");
        fs::create_directory(work);
        ASSERT_TRUE(dlg.SetWorkDir(work.string()));
    }
    void TearDown() override { dlg.WaitForJob(); }

    std::string Source(const std::string& name, const std::string& bytes) {
        return scratch.Write("src/" + name, bytes);
    }
    void RunJob() {
        dlg.OnPack();
        dlg.WaitForJob();
    }
    Texts Listing() const {
        Texts names;
        for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempFolder scratch;
    fs::path work;
    GatedWindow window;
    CPackagerDlg dlg{window};
};

struct ListShape {
    int videos, pictures;
};
void PrintTo(const ListShape& shape, std::ostream* out) {
    *out << shape.videos << " videos, " << shape.pictures << " pictures";
}

class PackJobShapes : public PackJob, public ::testing::WithParamInterface<ListShape> {};

TEST_P(PackJobShapes, SucceedsWithProgressAndLeavesOnlyTheBundle) {
    window.Release();
    WriteAll(work / "notes.txt", "the operator's own file");
    for (int i = 0; i < GetParam().videos; ++i) dlg.AddVideoFiles({Source("v" + std::to_string(i) + ".mp4", "video")});
    for (int i = 0; i < GetParam().pictures; ++i) dlg.AddPictureFiles({Source("p" + std::to_string(i) + ".png", "pic")});
    RunJob();

    EXPECT_TRUE(dlg.JobSucceeded());
    EXPECT_FALSE(dlg.IsBusy());
    EXPECT_EQ(window.Messages(), Texts{kSucceeded});
    const auto progress = window.Progress();
    ASSERT_GE(progress.size(), 6u);
    EXPECT_EQ(progress.front(), 1);
    EXPECT_EQ(std::vector<int>(progress.end() - 6, progress.end()), (std::vector<int>{20, 40, 60, 80, 100, 0}));
    EXPECT_EQ(Listing(), (Texts{"TavroUpdate.zip", "notes.txt"}));
    Texts bundle;
    for (const auto& m : kDeviceModels) {
        bundle.push_back(PackageNameFor(m.name));
        bundle.push_back(DescriptorNameFor(m.name));
    }
    EXPECT_EQ(EntryNames(work / "TavroUpdate.zip"), bundle);
}

INSTANTIATE_TEST_SUITE_P(Lists, PackJobShapes, ::testing::Values(ListShape{2, 1}, ListShape{1, 0}, ListShape{0, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.videos) + "Videos" +
                                    std::to_string(info.param.pictures) + "Pictures";
                         });

TEST_F(PackJob, EmptyListsShowOnlyTheHintAndTouchNothing) {
    WriteAll(work / "TavroUpdate.zip", "earlier");
    RunJob();
    EXPECT_EQ(window.Messages(), Texts{"请选择媒体文件"});
    EXPECT_TRUE(window.Progress().empty());
    EXPECT_FALSE(dlg.JobSucceeded());
    EXPECT_FALSE(dlg.IsBusy());
    EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
}

// A file the build cannot write, or may not overwrite, fails the whole job: its step's
// message, the summary, no bundle, an earlier bundle untouched, the folder clean.
TEST_F(PackJob, AnyStepThatFailsFailsTheJob) {
    struct Case {
        const char* blocker;   // made a folder in the working folder
        bool asSource;         // or: a media source of that name instead
        int progressLeft;
    };
    const Case cases[] = {
        {"Policy2.xml", false, 20},
        {"dqk1800s2.0aupdate1.0.0.zip", false, 20},
        {"dqk1800s2.0b.config", false, 40},
        {"TavroUpdate.zip.tmp", false, 80},
        {"dqk2600qsx3.0update1.0.0.zip", true, 60},
        {"Package.xml", true, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocker);
        window.Release();
        window.Clear();
        dlg.VideoList().DeleteAllItems();
        fs::remove_all(work);
        fs::create_directories(work);
        WriteAll(work / "TavroUpdate.zip", "earlier");
        dlg.AddVideoFiles({Source("v.mp4", "video")});
        if (c.asSource) {
            WriteAll(work / c.blocker, "precious");
            dlg.AddVideoFiles({(work / c.blocker).string()});
        } else {
            fs::create_directory(work / c.blocker);
        }
        RunJob();

        const auto messages = window.Messages();
        ASSERT_GE(messages.size(), c.asSource ? 2u : 1u);
        EXPECT_EQ(messages.back(), kFailed);
        if (messages.size() > 1) {
            EXPECT_NE(messages.front().find(c.blocker), std::string::npos) << messages.front();
        }
        ASSERT_FALSE(window.Progress().empty());
        EXPECT_EQ(window.Progress().back(), c.progressLeft);
        EXPECT_FALSE(dlg.JobSucceeded());
        EXPECT_FALSE(dlg.IsBusy());
        EXPECT_EQ(ReadAll(work / "TavroUpdate.zip"), "earlier");
        Texts expected{"TavroUpdate.zip", c.blocker};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Listing(), expected);
        if (c.asSource) {
            EXPECT_EQ(ReadAll(work / c.blocker), "precious");
        }
    }
}

TEST_F(PackJob, TwoRowsWithOneGeneratedNameStopInStaging) {
    window.Release();
    const std::string a = Source("a.mp4", "A"), b = Source("b.mp4", "B"), c = Source("c.mp4", "C");
    dlg.AddVideoFiles({a, b, c});
    dlg.VideoList().SetItemSelected(0, true);
    dlg.OnDeleteVideo();
    const std::string d = Source("d.mp4", "D");
    dlg.AddVideoFiles({d});
    ASSERT_EQ(dlg.VideoList().GetItemText(2, 0), dlg.VideoList().GetItemText(1, 0));
    RunJob();
    const std::string staged = (work / dlg.VideoList().GetItemText(2, 0)).string();
    EXPECT_EQ(window.Messages(), (Texts{"Open " + staged + " fail", "Copy " + d + " fail"}));
    EXPECT_FALSE(dlg.JobSucceeded());
    EXPECT_FALSE(dlg.IsBusy());
    EXPECT_TRUE(Listing().empty());
}

TEST_F(PackJob, PackPressedWhileAJobRunsIsRefused) {
    dlg.AddPictureFiles({Source("p.gif", "gif")});
    dlg.OnPack();
    window.WaitUntilHeld();  // the job sits at its success message, still busy
    EXPECT_TRUE(dlg.IsBusy());
    dlg.OnPack();
    window.Release();
    dlg.WaitForJob();
    EXPECT_EQ(window.Messages(), (Texts{kSucceeded, CPackagerDlg::kBusyMessage}));
    EXPECT_FALSE(dlg.IsBusy());
    // The finished worker is collected and a new job runs.
    window.Clear();
    RunJob();
    EXPECT_EQ(window.Messages(), Texts{kSucceeded});
    EXPECT_TRUE(dlg.JobSucceeded());
}

TEST(PackThreadProc, WithoutADialogEndsWithMinusOne) { EXPECT_EQ(CPackagerDlg::PackThreadProc(nullptr), -1); }

}  // namespace
