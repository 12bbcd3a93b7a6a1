// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs side by side, stopped, and after one that died: the working folder is only ever
// changed by a job that holds it, and an earlier bundle survives every job that ends
// without a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "archive/zip_check.h"
#include "support/pack_driver.h"
#include "texts/texts.h"
#include "job/outcome_texts.h"
#include "job/pack_job.h"
#include "models/device_model.h"
#include "job/job_folder.h"
#include "support/gate.h"
#include "support/recording_window.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

constexpr const char* kSucceeded = "生成媒体包成功!";

// Stops the job at the first progress report of a step until the test lets it go.
class StepGate {
public:
    explicit StepGate(std::string step) : m_step(std::move(step)) {}
    void OnProgress(const JobProgress& p) {
        if (p.step == m_step) m_gate.Hold();
    }
    void WaitUntilHeld() { m_gate.WaitUntilHeld(); }
    void Open() { m_gate.Open(); }

private:
    std::string m_step;
    CGate m_gate;
};

class JobControl : public ::testing::Test {
protected:
    void SetUp() override {
        work = scratch.Path("work");
        fs::create_directory(work);
        WriteAll(work / "TavroUpdate.zip", "earlier");
        // Two chunks and a bit: every pass stops between chunks.
        std::string big(2 * 1024 * 1024 + 100, '\0');
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
        snapshot.videos = {{"TavroVideo0.mp4", scratch.Write("src/v.mp4", big)}};
        snapshot.pictures = {{"TavroPicture0.png", scratch.Write("src/p.png", "picture")}};
        snapshot.workDir = work.string() + "/";
        snapshot.models.assign(kDeviceModels.begin(), kDeviceModels.end());
    }
    Texts Listing() const {
        Texts names;
        for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempFolder scratch;
    fs::path work;
    JobSnapshot snapshot;
};

// A second job in a working folder another job holds, from another window or the same
// process, is refused at once and touches nothing; the first goes on to a whole bundle.
TEST_F(JobControl, SecondJobInTheSameFolderIsRefused) {
    StepGate gate(kStepPackages);
    CPackJob first(snapshot, [&](const JobProgress& p) { gate.OnProgress(p); });
    JobResult firstResult;
    std::thread runner([&] { firstResult = first.Run(); });
    gate.WaitUntilHeld();

    CRecordingWindow window;
    CPackDriver second(window);
    ASSERT_TRUE(second.SetWorkDir(work.string()));
    second.AddPictureFiles({scratch.Write("src/q.png", "other picture")});
    const Texts during = Listing();
    second.OnPack();
    second.WaitForJob();
    EXPECT_EQ(window.Messages(), Texts{"该工作目录中已有打包任务正在进行：" + work.string()});
    EXPECT_EQ(second.LastResult().outcome, JobOutcome::Refused);
    EXPECT_FALSE(second.JobSucceeded());
    EXPECT_EQ(Listing(), during);

    gate.Open();
    runner.join();
    EXPECT_EQ(firstResult.outcome, JobOutcome::Succeeded);
    EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
    EXPECT_TRUE(CheckZipArchive((work / "TavroUpdate.zip").string()).ok());

    // The folder is free again.
    window.Clear();
    second.OnPack();
    second.WaitForJob();
    EXPECT_EQ(window.Messages(), Texts{kSucceeded});
}

// Cancelled at any step: the job stops, says nothing, leaves the earlier bundle as it
// was and nothing of its own.
class JobCancel : public JobControl, public ::testing::WithParamInterface<const char*> {};

TEST_P(JobCancel, LeavesNothingAndKeepsTheEarlierBundle) {
    CPackJob* self = nullptr;
    CPackJob job(snapshot, [&](const JobProgress& p) {
        if (p.step == GetParam()) self->Cancel();
    });
    self = &job;
    const JobResult result = job.Run();
    EXPECT_EQ(result.outcome, JobOutcome::Cancelled);
    EXPECT_EQ(PackOutcomeTexts(result), Texts{"已取消生成媒体包"});  // nothing else to tell
    EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
    EXPECT_EQ(ReadAll(work / "TavroUpdate.zip"), "earlier");
}

INSTANTIATE_TEST_SUITE_P(Steps, JobCancel, ::testing::Values(kStepReadMedia, kStepPackages, kStepBundle),
                         [](const auto& info) { return "Step" + std::to_string(info.index); });

// Cancelled through the runner while the job is held in a step: it always ends as
// cancelled, says only that, and leaves the earlier bundle as it was.
TEST_F(JobControl, CancelThroughTheRunnerEndsTheJobAsCancelled) {
    CRecordingWindow window;
    CPackDriver dlg(window);
    ASSERT_TRUE(dlg.SetWorkDir(work.string()));
    dlg.AddVideoFiles({snapshot.videos[0].source});
    dlg.CancelJob();  // nothing running: nothing happens
    StepGate gate(kStepPackages);
    dlg.SetProgressHook([&gate](const JobProgress& p) { gate.OnProgress(p); });
    dlg.OnPack();
    gate.WaitUntilHeld();
    EXPECT_TRUE(dlg.IsBusy());
    dlg.CancelJob();
    gate.Open();
    dlg.WaitForJob();
    EXPECT_EQ(dlg.LastResult().outcome, JobOutcome::Cancelled);
    EXPECT_EQ(window.Messages(), Texts{"已取消生成媒体包"});
    EXPECT_EQ(ReadAll(work / "TavroUpdate.zip"), "earlier");
    EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
    EXPECT_FALSE(dlg.IsBusy());
}

// Folders that dead jobs left are removed by the next job; anything else of a like
// name stays.
TEST_F(JobControl, NextJobRemovesTheFoldersOfDeadJobsOnly) {
    const std::string prefix = CJobFolder::kPrefix;
    const fs::path dead = work / (prefix + "Ab3xYz");
    fs::create_directories(dead / "sub");
    WriteAll(dead / "TavroUpdate.zip", "half written");
    WriteAll(dead / "sub" / "x", "x");
    ::chmod(dead.c_str(), 0700);
    const fs::path emptyDead = work / (prefix + "000000");
    fs::create_directory(emptyDead);
    ::chmod(emptyDead.c_str(), 0700);

    // Not a job's: wrong length, a file, an open mode, a link to a folder elsewhere.
    const fs::path longer = work / (prefix + "operator");
    const fs::path file = work / (prefix + "file01");
    const fs::path open = work / (prefix + "open01");
    const fs::path link = work / (prefix + "link01");
    for (const auto& d : {longer, open}) {
        fs::create_directory(d);
        WriteAll(d / "keep", "keep");
    }
    ::chmod(longer.c_str(), 0700);
    ::chmod(open.c_str(), 0755);
    WriteAll(file, "keep");
    const std::string elsewhere = scratch.Write("elsewhere/keep", "keep");
    fs::create_directory_symlink(fs::path(elsewhere).parent_path(), link);

    CPackJob job(snapshot, nullptr);
    EXPECT_EQ(job.Run().outcome, JobOutcome::Succeeded);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(emptyDead));
    EXPECT_EQ(ReadAll(longer / "keep"), "keep");
    EXPECT_EQ(ReadAll(open / "keep"), "keep");
    EXPECT_EQ(ReadAll(file), "keep");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(elsewhere), "keep");
    Texts expected = {"TavroUpdate.zip", longer.filename(), file.filename(), open.filename(), link.filename()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
}

// A folder that cannot be locked for a reason other than "no locks here" is never
// built in unguarded: the build is refused with the system's reason, and nothing is
// made there.
struct UnlockableFolder {
    const char* name;
    mode_t mode;       // 0: the folder is not there at all
    const char* reason;
};

class LockRefusal : public JobControl, public ::testing::WithParamInterface<UnlockableFolder> {};

TEST_P(LockRefusal, RefusesWithTheReason) {
    const UnlockableFolder& folder = GetParam();
    if (folder.mode == 0) {
        fs::remove_all(work);
    } else {
        if (::geteuid() == 0) GTEST_SKIP() << "the folder's mode does not stop root";
        ::chmod(work.c_str(), folder.mode);
    }
    CPackJob job(snapshot, nullptr);
    const JobResult result = job.Run();
    if (folder.mode != 0) ::chmod(work.c_str(), 0700);
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    const std::string refusal = "无法锁定工作目录，未开始打包：" + work.string() + ": " + folder.reason;
    EXPECT_EQ(PackOutcomeTexts(result), (Texts{refusal, "生成媒体包失败!"}));
    if (folder.mode != 0) {
        EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, LockRefusal,
                         ::testing::Values(UnlockableFolder{"Missing", 0, "No such file or directory"},
                                           UnlockableFolder{"WriteOnly", 0300, "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The working folder renamed away while the job runs: the job fails, and its own
// folder goes from where the working folder went.
TEST_F(JobControl, JobFolderIsRemovedFromAWorkingFolderRenamedAway) {
    StepGate gate(kStepPackages);
    CPackJob job(snapshot, [&](const JobProgress& p) { gate.OnProgress(p); });
    JobResult result;
    std::thread runner([&] { result = job.Run(); });
    gate.WaitUntilHeld();
    const fs::path moved = scratch.Path("moved");
    fs::rename(work, moved);
    gate.Open();
    runner.join();
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    Texts left;
    for (const auto& e : fs::directory_iterator(moved)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, Texts{"TavroUpdate.zip"});
    EXPECT_EQ(ReadAll(moved / "TavroUpdate.zip"), "earlier");
}

}  // namespace
