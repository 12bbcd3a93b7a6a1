// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <minizip/unzip.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/pack_driver.h"
#include "job/outcome_texts.h"
#include "job/pack_job.h"
#include "models/device_model.h"
#include "support/gate.h"
#include "support/recording_window.h"
#include "support/temp_folder.h"
#include "support/zip_entries.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// Both texts are compared exactly against the recorded messages, and GatedWindow recognises
// success by kSucceeded alone.
constexpr const char* kSucceeded = "生成媒体包成功!";
constexpr const char* kFailed = "生成媒体包失败!";

// Lists entry names in the order the archive stores them. An archive that cannot be opened gives
// an empty list, and a failure to read one entry's header ends the listing there.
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
    // The message is recorded before the hold, so a test can see the success text while the worker
    // is still blocked. Every test here that lets a job succeed through this window calls Release
    // first.
    void ShowMessage(const std::string& text) override {
        CRecordingWindow::ShowMessage(text);
        if (text == kSucceeded) m_gate.Hold();
    }
    void WaitUntilHeld() { m_gate.WaitUntilHeld(); }
    void Release() { m_gate.Open(); }

private:
    CGate m_gate;
};

class PackJob : public ::testing::Test {
protected:
    // Each test gets an empty work folder inside the scratch folder, and the driver must accept it
    // as the working directory before anything is packed.
    void SetUp() override {
        work = scratch.Path("work");
        fs::create_directory(work);
        ASSERT_TRUE(dlg.SetWorkDir(work.string()));
    }
    // Waits for any running worker, so it cannot outlive the window, driver and folders it uses
    // while the fixture is torn down.
    void TearDown() override { dlg.WaitForJob(); }

    std::string Source(const std::string& name, const std::string& bytes) {
        return scratch.Write("src/" + name, bytes);
    }
    // Starts the job and blocks until it ends, so the checks that follow see its final messages,
    // progress and files.
    void RunJob() {
        dlg.OnPack();
        dlg.WaitForJob();
    }
    // Top-level names only, sorted so that comparisons do not depend on directory iteration order.
    Texts Listing() const {
        Texts names;
        for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declaration order matters: dlg is built after window, which it refers to, and is destroyed
    // before it.
    CTempFolder scratch;
    fs::path work;
    GatedWindow window;
    CPackDriver dlg{window};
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
    // A file of the operator's own that the job must leave in place.
    WriteAll(work / "notes.txt", "the operator's own file");
    for (int i = 0; i < GetParam().videos; ++i) dlg.AddVideoFiles({Source("v" + std::to_string(i) + ".mp4", "video")});
    for (int i = 0; i < GetParam().pictures; ++i) dlg.AddPictureFiles({Source("p" + std::to_string(i) + ".png", "pic")});
    RunJob();

    EXPECT_TRUE(dlg.JobSucceeded());
    EXPECT_FALSE(dlg.IsBusy());
    EXPECT_EQ(window.Messages(), Texts{kSucceeded});
    // One measure from 1 to 100 that never goes back, hidden at the end.
    const auto progress = window.Progress();
    // At least 1, 100 and the closing 0 are needed; the sortedness check leaves out the last value
    // because the closing 0 drops below 100.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
    EXPECT_EQ(std::vector<int>(progress.end() - 2, progress.end()), (std::vector<int>{100, 0}));
    EXPECT_EQ(Listing(), (Texts{"TavroUpdate.zip", "notes.txt"}));
    Texts bundle;
    // For each model in kDeviceModels order, the bundle holds its package then its descriptor.
    // EntryNames keeps archive order, so the order is checked too.
    for (const auto& m : kDeviceModels) {
        bundle.push_back(PackageNameFor(m.name));
        bundle.push_back(DescriptorNameFor(m.name));
    }
    EXPECT_EQ(EntryNames(work / "TavroUpdate.zip"), bundle);
    const JobResult result = dlg.LastResult();
    EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
    EXPECT_EQ(result.outputPath, (work / "TavroUpdate.zip").string());
    EXPECT_EQ(result.outputSize, fs::file_size(work / "TavroUpdate.zip"));
}

// The name generator turns {2, 1} into 2Videos1Pictures.
INSTANTIATE_TEST_SUITE_P(Lists, PackJobShapes, ::testing::Values(ListShape{2, 1}, ListShape{1, 0}, ListShape{0, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.videos) + "Videos" +
                                    std::to_string(info.param.pictures) + "Pictures";
                         });

// With empty lists there is only the hint and no progress at all, and an earlier bundle in the
// folder stays as it was.
TEST_F(PackJob, EmptyListsShowOnlyTheHintAndTouchNothing) {
    WriteAll(work / "TavroUpdate.zip", "earlier");
    RunJob();
    EXPECT_EQ(window.Messages(), Texts{"请选择媒体文件"});
    EXPECT_TRUE(window.Progress().empty());
    EXPECT_FALSE(dlg.JobSucceeded());
    EXPECT_FALSE(dlg.IsBusy());
    EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
}

// Files the operator keeps in the working folder under the names the build uses on the
// way are never read, changed or deleted; only the bundle is added. Some are media too.
TEST_F(PackJob, OperatorsFilesWithTheBuildsNamesSurviveByteIdentical) {
    window.Release();
    Texts names = {"Package.xml", "Policy1.xml", "Policy2.xml", "media_policy.config", "picture_policy.config",
                   "TavroVideo0.mp4", "TavroVideo1.mp4", "TavroPicture0.png", "TavroUpdate.zip.tmp"};
    for (const auto& m : kDeviceModels) {
        names.push_back(PackageNameFor(m.name));
        names.push_back(DescriptorNameFor(m.name));
    }
    for (const auto& name : names) WriteAll(work / name, "the operator's " + name);
    // Two of the operator's files are sources themselves, so the job reads them where they are yet
    // must not write over them.
    dlg.AddVideoFiles({Source("v.mp4", "video"), (work / "Package.xml").string()});
    dlg.AddPictureFiles({(work / "TavroPicture0.png").string()});
    RunJob();

    EXPECT_EQ(window.Messages(), Texts{kSucceeded});
    for (const auto& name : names) EXPECT_EQ(ReadAll(work / name), "the operator's " + name) << name;
    Texts expected = names;
    expected.push_back("TavroUpdate.zip");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
}

// A failed step fails the whole job: its message, the summary, no bundle, an earlier
// bundle untouched, nothing of the job left in the working folder.
TEST_F(PackJob, FailureKeepsTheEarlierBundleAndLeavesNothing) {
    // Each case has a label for the trace, the setup it runs, and the exact messages expected in
    // order.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Texts messages;
    };
    const std::string missing = scratch.Path("src/gone.mp4");
    const std::string bundle = (work / "TavroUpdate.zip").string();
    // A missing file reports the open error with its reason, then the failed copy. A folder opens
    // with Invalid argument. The bundle used as a source gives an opening error and then the
    // summary.
    const Case cases[] = {
        {"source missing",
         [&] { dlg.AddVideoFiles({Source("v.mp4", "video"), missing}); },
         {"Open " + missing + " fail: No such file or directory", "Copy " + missing + " fail", kFailed}},
        {"source is a folder",
         [&] {
             fs::create_directories(scratch.Path("src/dir.mp4"));
             dlg.AddVideoFiles({scratch.Path("src/dir.mp4")});
         },
         {"Open " + scratch.Path("src/dir.mp4") + " fail: Invalid argument",
          "Copy " + scratch.Path("src/dir.mp4") + " fail", kFailed}},
        {"the bundle itself is a source",
         [&] { dlg.AddVideoFiles({bundle}); },
         {"error opening " + bundle, kFailed}},
    };
    // Every case starts over: gate opened, messages cleared, video list emptied, and a fresh work
    // folder holding only the earlier bundle. One case's leftovers therefore cannot decide the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.Release();
        window.Clear();
        dlg.VideoList().DeleteAllItems();
        fs::remove_all(work);
        fs::create_directories(work);
        WriteAll(bundle, "earlier");
        c.arrange();
        RunJob();
        EXPECT_EQ(window.Messages(), c.messages);
        EXPECT_FALSE(dlg.JobSucceeded());
        EXPECT_FALSE(dlg.IsBusy());
        EXPECT_EQ(dlg.LastResult().outcome, JobOutcome::Failed);
        EXPECT_EQ(ReadAll(bundle), "earlier");
        EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
    }
}

// A time as the zip format stores it: DOS date in the high half, time in the low.
unsigned long DosStamp(std::time_t when, bool utc) {
    std::tm t{};
    // With an epoch the job's stamps are expected in UTC; otherwise they are expected in local
    // time.
    if (utc)
        gmtime_r(&when, &t);
    else
        localtime_r(&when, &t);
    // tm_year counts from 1900 and DOS years from 1980, hence the minus 80. Months become 1-based,
    // and seconds are halved because DOS time stores two-second steps. With tm_year 81, tm_mon 2
    // and tm_mday 4, the date half is (1 << 9) | (3 << 5) | 4 = 612.
    const unsigned long date = static_cast<unsigned long>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    return date << 16 | static_cast<unsigned long>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// Sets both the access and the modification time, then reads the modification time back, so a file
// system that cannot hold such a time fails here.
void SetFileTime(const std::string& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_mtime, when) << path;
}

struct EntryTimeCase {
    const char* label;
    std::optional<std::time_t> epoch;
};
void PrintTo(const EntryTimeCase& c, std::ostream* out) { *out << c.label; }

class MediaEntryTimes : public PackJob, public ::testing::WithParamInterface<EntryTimeCase> {};

// Media entries bear the time the job writes them, like every other entry, whatever
// the sources' own times (long past, far future, just now); with an epoch, the epoch.
TEST_P(MediaEntryTimes, AreTheBuildsTimeNeverTheSources) {
    // Sources dated far before and far after the build, plus one just written, so an entry that
    // copied its source's time would fall outside the allowed range.
    const std::string old = Source("old.mp4", "made in 1975"), future = Source("future.avi", "dated 2150"),
                      current = Source("now.png", "just written");
    SetFileTime(old, 173000000);       // 1975-06-25
    SetFileTime(future, 5680281600);   // 2150-01-01
    JobSnapshot snapshot;
    snapshot.videos = {{"TavroVideo0.mp4", old}, {"TavroVideo1.avi", future}};
    snapshot.pictures = {{"TavroPicture0.png", current}};
    snapshot.workDir = work.string() + "/";
    snapshot.models.assign(kDeviceModels.begin(), kDeviceModels.end());
    snapshot.epoch = GetParam().epoch;
    const std::time_t start = std::time(nullptr);
    // Runs the job directly on the test thread, without the dialog.
    const JobResult result = CPackJob(snapshot, nullptr).Run();
    const std::time_t end = std::time(nullptr);
    ASSERT_EQ(result.outcome, JobOutcome::Succeeded) << FailureText(result.failure);

    // Without an epoch, the allowed range is the wall-clock span around Run. With one, both ends
    // are the epoch, so the match must be exact.
    const bool utc = snapshot.epoch.has_value();
    const unsigned long from = DosStamp(utc ? *snapshot.epoch : start, utc);
    const unsigned long to = DosStamp(utc ? *snapshot.epoch : end, utc);
    std::vector<ZipEntryInfo> entries;
    ASSERT_TRUE(ReadZipEntries((work / "TavroUpdate.zip").string(), entries));
    for (const auto& m : kDeviceModels) {
        // Each package is a zip of its own, so it is copied out to the scratch folder and its
        // entries are read the same way.
        const std::string package = scratch.Write(PackageNameFor(m.name), ZipEntryBytes((work / "TavroUpdate.zip").string(), PackageNameFor(m.name)));
        std::vector<ZipEntryInfo> inner;
        ASSERT_TRUE(ReadZipEntries(package, inner)) << m.name;
        ASSERT_EQ(inner.size(), 6u) << m.name;  // two documents, three media, the manifest
        entries.insert(entries.end(), inner.begin(), inner.end());
    }
    // The outer bundle entries and every inner package entry must all fall inside the range.
    for (const auto& e : entries) {
        EXPECT_GE(e.dosDate, from) << e.name;
        EXPECT_LE(e.dosDate, to) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(PackJob, MediaEntryTimes,
                         ::testing::Values(EntryTimeCase{"BuildTime", std::nullopt},
                                           EntryTimeCase{"SourceDateEpoch", std::time_t{1700000000}}),
                         [](const auto& info) { return std::string(info.param.label); });

// A source that changes between its digest and its packing would ship a policy and a
// manifest digest that do not match its entry: the build fails and says which file.
TEST_F(PackJob, SourceChangedBetweenItsTwoReadsFailsTheBuild) {
    const std::string source = Source("v.mp4", "original bytes");
    WriteAll(work / "TavroUpdate.zip", "earlier");
    JobSnapshot snapshot;
    snapshot.videos = {{"TavroVideo0.mp4", source}};
    snapshot.workDir = work.string() + "/";
    snapshot.models.assign(kDeviceModels.begin(), kDeviceModels.end());
    // The packing step reads the clock before it reads the sources again.
    snapshot.clock = [&] {
        WriteAll(source, "replaced bytes");
        return std::time_t{1700000000};
    };
    CPackJob job(snapshot, nullptr);
    const JobResult result = job.Run();
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(result.failure.path, source);
    // The specific message names the changed file and is followed by the general failure summary.
    EXPECT_EQ(PackOutcomeTexts(result), (Texts{"文件在打包过程中被修改，请重新打包：" + source, kFailed}));
    EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
    EXPECT_EQ(ReadAll(work / "TavroUpdate.zip"), "earlier");
}

// With the check asked for, a bundle that does not read as the devices read it never
// takes the earlier bundle's place; a sound one does.
TEST_F(PackJob, CheckedBundleReplacesTheEarlierOneOnlyWhenSound) {
    const std::string source = Source("v.mp4", std::string(200000, 'v'));
    for (const bool damage : {true, false}) {
        SCOPED_TRACE(damage ? "damaged" : "sound");
        WriteAll(work / "TavroUpdate.zip", "earlier");
        JobSnapshot snapshot;
        snapshot.videos = {{"TavroVideo0.mp4", source}};
        snapshot.workDir = work.string() + "/";
        snapshot.models.assign(kDeviceModels.begin(), kDeviceModels.end());
        snapshot.verify = true;
        // Called with the finished bundle's path before the check; flipping one bit there
        // simulates damage that the check must catch.
        snapshot.beforeVerify = [damage](const std::string& bundle) {
            if (!damage) return;
            // One byte in the middle of the first package's encrypted data.
            std::string bytes = ReadAll(bundle);
            bytes[bytes.size() / 6] = static_cast<char>(bytes[bytes.size() / 6] ^ 0x20);
            WriteAll(bundle, bytes);
        };
        CPackJob job(snapshot, nullptr);
        const JobResult result = job.Run();
        // Whether the check passes or not, only the bundle's name remains in the work folder.
        EXPECT_EQ(Listing(), Texts{"TavroUpdate.zip"});
        if (damage) {
            EXPECT_EQ(result.outcome, JobOutcome::Failed);
            const auto shown = PackOutcomeTexts(result);
            ASSERT_GE(shown.size(), 3u);
            EXPECT_NE(shown[0].find("dqk1800s2.0a"), std::string::npos) << shown[0];
            // The first text must carry the model string searched for, the second-to-last must
            // begin with the check's failure line, and the last must be the failure summary.
            EXPECT_EQ(shown[shown.size() - 2].rfind("媒体包校验未通过：", 0), 0u) << shown[shown.size() - 2];
            EXPECT_EQ(shown.back(), kFailed);
            EXPECT_EQ(ReadAll(work / "TavroUpdate.zip"), "earlier");
        } else {
            EXPECT_EQ(result.outcome, JobOutcome::Succeeded);
            EXPECT_EQ(PackOutcomeTexts(result), Texts{kSucceeded});
            EXPECT_NE(ReadAll(work / "TavroUpdate.zip"), "earlier");
        }
    }
}

TEST_F(PackJob, TwoRowsWithOneGeneratedNameStopBeforeAnythingIsPacked) {
    window.Release();
    // The add handlers never repeat a listed name; rows put into the list another way can.
    const std::string b = Source("b.mp4", "B"), c = Source("c.mp4", "C"), d = Source("d.mp4", "D");
    const std::string name = "TavroVideo2.mp4";
    const std::pair<std::string, std::string> rows[] = {{"TavroVideo1.mp4", b}, {name, c}, {name, d}};
    for (const auto& [rowName, source] : rows) {
        // Rows inserted straight into the list bypass the add handlers, so the generated name
        // TavroVideo2.mp4 appears twice.
        const int row = dlg.VideoList().InsertItem(dlg.VideoList().GetItemCount(), rowName);
        dlg.VideoList().SetItemText(row, 1, source);
    }
    RunJob();
    // The second row under the same name fails with File exists, and nothing is left in the work
    // folder, not even a bundle.
    EXPECT_EQ(window.Messages(), (Texts{"Open " + name + " fail: File exists", "Copy " + d + " fail", kFailed}));
    EXPECT_FALSE(dlg.JobSucceeded());
    EXPECT_FALSE(dlg.IsBusy());
    EXPECT_TRUE(Listing().empty());
}

TEST_F(PackJob, PackPressedWhileAJobRunsIsRefused) {
    window.Release();
    dlg.AddPictureFiles({Source("p.gif", "gif")});
    CGate held;
    // Blocks the worker when it reports the bundle step, which keeps the job busy while the test
    // presses Pack again.
    dlg.SetProgressHook([&held](const JobProgress& p) {
        if (p.step == kStepBundle) held.Hold();
    });
    dlg.OnPack();
    held.WaitUntilHeld();  // the job sits in its last step, still busy
    EXPECT_TRUE(dlg.IsBusy());
    // Refused with kBusyMessage, which is recorded before the running job's success.
    dlg.OnPack();
    held.Open();
    dlg.WaitForJob();
    EXPECT_EQ(window.Messages(), (Texts{kBusyMessage, kSucceeded}));
    EXPECT_FALSE(dlg.IsBusy());
    // The finished worker is collected and a new job runs.
    window.Clear();
    // A second run after the first has finished must be accepted and must succeed.
    RunJob();
    EXPECT_EQ(window.Messages(), Texts{kSucceeded});
    EXPECT_TRUE(dlg.JobSucceeded());
}


}  // namespace
