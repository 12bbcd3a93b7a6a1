/*
 * Tests how the packaging dialog copies each video and picture row into the working folder under a
 * generated name, and how it later removes generated files. The Staging fixture makes a scratch
 * folder with a "work" subfolder and points the dialog at it. Sources are written under "src/",
 * and a recording window captures the messages and progress positions the operator would see.
 * Parameterized suites check two things: each copy failure reports an "Open … fail" then "Copy …
 * fail" pair and returns 0, and the clean-up deletes fixed names according to which lists have
 * rows. Each test stages before it cleans up.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dialog/packager_dlg.h"
#include "support/recording_window.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

namespace {

class Staging : public ::testing::Test {
protected:
    // Runs before every test. The work folder is created here, and the tests that need a missing
    // folder point the dialog elsewhere themselves.
    void SetUp() override {
        fs::create_directory(scratch.Path("work"));
        ASSERT_TRUE(dlg.SetWorkDir(scratch.Path("work")));
        // Takes the dialog's own spelling of the folder, which ends in '/' (see the current-path
        // check below), so tests can append bare file names to it.
        work = dlg.m_szWorkDir;
    }
    // Returns the path scratch.Write gives back, so tests can add it to a list and compare it with
    // messages.
    std::string Source(const std::string& name, const std::string& content) {
        return scratch.Write("src/" + name, content);
    }
    // symlink_status does not follow links, so a symlink or a dangling entry still counts as
    // present.
    bool InWork(const std::string& name) const { return fs::exists(fs::symlink_status(work + name)); }

    CTempFolder scratch;
    CRecordingWindow window;
    // Declared after window because members are built in declaration order and the dialog keeps a
    // reference to the window.
    CPackagerDlg dlg{window};
    std::string work;
};

// Each list numbers its rows from 0 separately, and the generated name keeps the source's
// extension exactly as written, as with ".AVI".
TEST_F(Staging, CopiesEveryRowUnderItsGeneratedName) {
    // 3 MiB plus 7 bytes leaves a remainder of 7 for any power-of-two chunk size of 8 or more, so
    // the final write is partial.
    const std::string big(3 * 1024 * 1024 + 7, 'x');
    const std::string block(10240, 'b');
    dlg.AddVideoFiles({Source("empty.mp4", ""), Source("block.AVI", block), Source("big.mkv", big)});
    dlg.AddPictureFiles({Source("a.jpg", "jpeg bytes")});

    // StageMedia returns 1 when every row was copied.
    EXPECT_EQ(dlg.StageMedia(), 1);
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_EQ(ReadAll(work + "TavroVideo0.mp4"), "");
    EXPECT_EQ(ReadAll(work + "TavroVideo1.AVI"), block);
    EXPECT_EQ(ReadAll(work + "TavroVideo2.mkv"), big);
    EXPECT_EQ(ReadAll(work + "TavroPicture0.jpg"), "jpeg bytes");
    EXPECT_EQ(fs::current_path().string() + '/', work);  // later steps use bare names
    EXPECT_TRUE(dlg.m_jobFiles.Contains(work + "TavroVideo2.mkv"));
    // The source of a staged row is recorded as protected, while its copy is recorded as a job
    // file.
    EXPECT_TRUE(dlg.m_jobFiles.IsProtected(scratch.Path("src/big.mkv")));
}

// Files under /proc report a size of 0, so a copy that trusts the reported size would write
// nothing; reading until end of file is required.
TEST_F(Staging, CopiesFilesTheKernelCannotCopyDirectly) {
    // procfs reports no size; the copy must still carry the content.
    EXPECT_EQ(dlg.CopyMediaFile("/proc/self/mountinfo", work + "copy.bin"), 1);
    EXPECT_GT(ReadAll(work + "copy.bin").size(), 0u);
}

TEST_F(Staging, BothListsEmptyTouchesNothing) {
    const fs::path before = fs::current_path();
    // With no rows the dialog returns before any progress report and before it changes the current
    // directory.
    EXPECT_EQ(dlg.StageMedia(), 0);
    EXPECT_EQ(window.Messages(), Texts{"请选择媒体文件"});
    EXPECT_TRUE(window.Progress().empty());
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(Staging, RefusesToRunWithoutAUsableWorkingFolder) {
    dlg.AddVideoFiles({Source("a.mp4", "a")});
    dlg.m_szWorkDir.clear();  // what a refused, too long current directory leaves
    EXPECT_EQ(dlg.StageMedia(), 0);
    EXPECT_EQ(window.Messages(), Texts{"没有可用的工作文件夹，无法生成媒体包"});
    // A clean-up with nothing to delete still reports success.
    EXPECT_EQ(dlg.RemoveGeneratedFiles(), 1);
}

// For three rows the expected positions 1, 7, 13, 20 match 1 + 19·k/3 rounded down after k rows.
// With 25 rows there are more rows than the 19 steps from 1 to 20, yet values must rise strictly,
// so some rows must leave the position unreported.
TEST_F(Staging, ProgressRisesFromOneToTwentyWithTheRows) {
    for (int total : {1, 2, 3, 25}) {
        // A fresh window and dialog per count shadow the fixture's members, so progress records
        // from one count don't mix with the next.
        CRecordingWindow window;
        CPackagerDlg dlg(window);
        ASSERT_TRUE(dlg.SetWorkDir(scratch.Path("work")));
        for (int i = 0; i < total; ++i) {
            auto path = Source("p" + std::to_string(i) + ".png", "x");
            // Even-numbered files go to videos and odd ones to pictures, so both lists feed the
            // same progress bar.
            if (i % 2) dlg.AddPictureFiles({path}); else dlg.AddVideoFiles({path});
        }
        ASSERT_EQ(dlg.StageMedia(), 1);
        auto progress = window.Progress();
        ASSERT_GE(progress.size(), 2u) << total;
        EXPECT_EQ(progress.front(), 1) << total;
        EXPECT_EQ(progress.back(), 20) << total;
        for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]) << total;
        if (total == 3) {
            EXPECT_EQ(progress, (std::vector<int>{1, 7, 13, 20}));
        }
        // Removes this count's copies before the next count stages over the same generated names.
        dlg.RemoveGeneratedFiles();
    }
}

// The source path is textually identical to its own generated destination, so staging must leave
// it untouched and the clean-up must treat it as a source.
TEST_F(Staging, SourceThatIsItsOwnCopyByTextStaysAndSurvivesTheCleanUp) {
    scratch.Write("work/TavroVideo0.mp4", "in place");
    dlg.AddVideoFiles({work + "TavroVideo0.mp4", Source("b.mp4", "b")});
    EXPECT_EQ(dlg.StageMedia(), 1);
    EXPECT_TRUE(window.Messages().empty());
    dlg.RemoveGeneratedFiles();
    EXPECT_EQ(ReadAll(work + "TavroVideo0.mp4"), "in place");
    // The second row's copy was generated by the job, so the clean-up deletes it.
    EXPECT_FALSE(InWork("TavroVideo1.mp4"));
}

// The source is the destination spelled otherwise: it must fail, not truncate itself.
class SameFileOtherSpelling : public Staging, public ::testing::WithParamInterface<const char*> {};

TEST_P(SameFileOtherSpelling, FailsWithBothMessagesAndIsNeverTruncatedOrDeleted) {
    const std::string how = GetParam();
    const std::string target = scratch.Write("work/TavroVideo0.mp4", "operator's own file");
    std::string source;
    // Every spelling below resolves to target. Because work already ends in '/', "double slash"
    // yields "//".
    if (how == "dot") source = work + "./TavroVideo0.mp4";
    if (how == "double slash") source = work + "/TavroVideo0.mp4";
    // The assignment inside the call sets source to the link's own path, while the link points at
    // target.
    if (how == "symlink") fs::create_symlink(target, source = scratch.Path("src-link.mp4"));
    if (how == "hard link") fs::create_hard_link(target, source = scratch.Path("hard.mp4"));

    dlg.AddVideoFiles({source});
    // The generated name does not depend on how the source is spelled, so it collides with target.
    ASSERT_EQ(dlg.m_listVideo.GetItemText(0, 0), "TavroVideo0.mp4");
    EXPECT_EQ(dlg.StageMedia(), 0);
    // The failure is reported while opening the destination, followed by the copy message that
    // names the source as the operator gave it.
    EXPECT_EQ(window.Messages(), (Texts{"Open " + work + "TavroVideo0.mp4 fail", "Copy " + source + " fail"}));
    dlg.RemoveGeneratedFiles();
    EXPECT_EQ(ReadAll(target), "operator's own file");
}

INSTANTIATE_TEST_SUITE_P(Spellings, SameFileOtherSpelling,
                         ::testing::Values("dot", "double slash", "symlink", "hard link"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // gtest only accepts letters, digits and underscores in parameter
                             // names.
                             for (auto& c : name) if (c == ' ') c = '_';
                             return name;
                         });

// Row 0's source sits exactly where row 1's copy must go, so staging row 1 would destroy it.
TEST_F(Staging, AnotherRowsSourceIsNeverOverwritten) {
    const std::string theirs = scratch.Write("work/TavroVideo1.mp4", "row 0's source");
    const std::string b = Source("b.mp4", "b");
    // The comment after this call gives the generated name of each row.
    dlg.AddVideoFiles({theirs, b});  // row 0 TavroVideo0.mp4, row 1 TavroVideo1.mp4
    EXPECT_EQ(dlg.StageMedia(), 0);
    EXPECT_EQ(window.Messages(), (Texts{"Open " + theirs + " fail", "Copy " + b + " fail"}));
    // Row 0 was copied before row 1 failed.
    EXPECT_EQ(ReadAll(work + "TavroVideo0.mp4"), "row 0's source");
    dlg.RemoveGeneratedFiles();
    // The clean-up deletes row 0's copy but keeps the file that is still a row's source.
    EXPECT_FALSE(InWork("TavroVideo0.mp4"));
    EXPECT_EQ(ReadAll(theirs), "row 0's source");
}

// Deleting a row does not renumber the rows that remain.
TEST_F(Staging, SecondRowWithTheSameNameFailsAndKeepsTheFirstCopy) {
    dlg.AddVideoFiles({Source("a.mp4", "a"), Source("b.mp4", "b"), Source("c.mp4", "c")});
    dlg.m_listVideo.SetItemSelected(0, true);
    dlg.OnDeleteVideo();
    const std::string d = Source("d.mp4", "d");
    // Two rows remain, and the new row takes number 2, which c already holds.
    dlg.AddVideoFiles({d});  // TavroVideo2.mp4 a second time
    dlg.AddPictureFiles({Source("e.png", "e")});

    EXPECT_EQ(dlg.StageMedia(), 0);
    EXPECT_EQ(window.Messages(), (Texts{"Open " + work + "TavroVideo2.mp4 fail", "Copy " + d + " fail"}));
    EXPECT_EQ(ReadAll(work + "TavroVideo2.mp4"), "c");
    EXPECT_FALSE(InWork("TavroPicture0.png"));  // rows after the failure are not staged
    dlg.RemoveGeneratedFiles();
    // Every file this job created is gone, including the first copy of TavroVideo2.mp4.
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(Staging, LeftoverOfAnEarlierJobIsReplacedAndASecondJobRuns) {
    scratch.Write("work/TavroVideo0.mp4", "left by a crashed job");
    dlg.AddVideoFiles({Source("a.mp4", "fresh")});
    EXPECT_EQ(dlg.StageMedia(), 1);
    EXPECT_EQ(ReadAll(work + "TavroVideo0.mp4"), "fresh");
    // Staging a second time in the same dialog is not blocked by the first job's record.
    EXPECT_EQ(dlg.StageMedia(), 1);  // the next job starts a new record
    EXPECT_TRUE(window.Messages().empty());
}

struct FailureCase {
    const char* name;
    // Chooses which path the expected "Open" message names: bad itself, or the generated
    // destination of row 1.
    bool openFailsOnSource;  // else on the destination
    std::string (*prepare)(CTempFolder& scratch);  // returns the source path to add
};
// Lets gtest print a case by its name instead of raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StagingFailure : public Staging, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StagingFailure, ReportsOpenThenCopyAndStops) {
    const FailureCase& c = GetParam();
    const std::string good = Source("good.mp4", "good");
    // The bad row sits between two good ones, so the test sees both what comes before the failure
    // and what comes after it.
    const std::string bad = c.prepare(scratch);
    const std::string after = Source("after.mp4", "after");
    dlg.AddVideoFiles({good, bad, after});
    // Row 1's generated name, joined to the work folder, is the destination that may fail to open.
    const std::string destination = work + dlg.m_listVideo.GetItemText(1, 0);

    EXPECT_EQ(dlg.StageMedia(), 0);
    EXPECT_EQ(window.Messages(),
              (Texts{"Open " + (c.openFailsOnSource ? bad : destination) + " fail", "Copy " + bad + " fail"}));
    EXPECT_EQ(ReadAll(work + "TavroVideo0.mp4"), "good");
    // Row 2 is never staged once row 1 fails.
    EXPECT_FALSE(InWork("TavroVideo2.mp4"));
    dlg.RemoveGeneratedFiles();
    EXPECT_FALSE(InWork("TavroVideo0.mp4"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StagingFailure,
    ::testing::Values(
        FailureCase{"MissingSource", true, [](CTempFolder& s) { return s.Path("src/gone.mp4"); }},
        FailureCase{"SourceIsAFolder", true,
                    [](CTempFolder& s) {
                        // A folder with a media-like name passes the extension check but cannot be
                        // read as a file.
                        fs::create_directories(s.Path("src/folder.mp4"));
                        return s.Path("src/folder.mp4");
                    }},
        FailureCase{"SourceIsAFifo", true,
                    [](CTempFolder& s) {
                        ::mkfifo(s.Path("fifo.mp4").c_str(), 0600);
                        // Opening a FIFO for reading would block waiting for a writer, so the copy
                        // must refuse it instead.
                        return s.Path("fifo.mp4");
                    }},
        FailureCase{"DestinationIsAFolder", false,
                    [](CTempFolder& s) {
                        // Takes row 1's destination name (the source is b.avi) with a folder, so
                        // the source opens but the destination does not.
                        fs::create_directories(s.Path("work/TavroVideo1.avi"));
                        return s.Write("src/b.avi", "b");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Staging, MissingWorkingFolderFailsOnTheDestination) {
    const std::string a = Source("a.mp4", "a");
    dlg.AddVideoFiles({a});
    // SetWorkDir accepts a folder that doesn't exist, so the failure only appears when the first
    // destination is opened.
    ASSERT_TRUE(dlg.SetWorkDir(scratch.Path("no-such-folder")));
    EXPECT_EQ(dlg.StageMedia(), 0);
    EXPECT_EQ(window.Messages(),
              (Texts{"Open " + scratch.Path("no-such-folder") + "/TavroVideo0.mp4 fail", "Copy " + a + " fail"}));
}

TEST_F(Staging, CopyFailingHalfWayReturnsZeroAndTheCleanUpRemovesThePart) {
    const std::string a = Source("a.mp4", std::string(512 * 1024, 'a'));
    dlg.AddVideoFiles({a});
    // A file size limit makes writes fail part-way, as a full disk would.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 64 KiB is below the 512 KiB source, so the copy opens both files and then fails partway
    // through.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limits are restored right after staging so later writes by the test are not cut short.
    const int staged = dlg.StageMedia();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(staged, 0);
    // Both files opened, so only the copy message appears.
    EXPECT_EQ(window.Messages(), Texts{"Copy " + a + " fail"});
    // The partial copy stays until the clean-up removes it.
    EXPECT_TRUE(InWork("TavroVideo0.mp4"));
    dlg.RemoveGeneratedFiles();
    EXPECT_FALSE(InWork("TavroVideo0.mp4"));
}

// Which generated files the clean-up removes, by what the lists hold.
struct CleanUpCase {
    const char* name;
    bool videos;
    bool pictures;
    // The names the case expects the clean-up to delete; every other name in the folder must
    // survive.
    Texts removed;
};
void PrintTo(const CleanUpCase& c, std::ostream* os) { *os << c.name; }

class CleanUp : public Staging, public ::testing::WithParamInterface<CleanUpCase> {};

TEST_P(CleanUp, RemovesExactlyTheFilesOfTheListsThatHaveRows) {
    const CleanUpCase& c = GetParam();
    // Package.xml, TavroUpdate.zip and operator.txt are in no expected set, so every case checks
    // that they are kept.
    const Texts all = {"TavroVideo0.mp4", "TavroPicture0.jpg", "Policy2.xml", "media_policy.config",
                       "Policy1.xml", "picture_policy.config", "dqk1800s2.0aupdate1.0.0.zip",
                       "dqk1800s2.0a.config", "dqk1800s2.0bupdate1.0.0.zip", "dqk1800s2.0b.config",
                       "dqk2600qsx3.0update1.0.0.zip", "dqk2600qsx3.0.config", "Package.xml",
                       "TavroUpdate.zip", "operator.txt"};
    // None of them written by this job: the clean-up goes by name.
    for (const auto& name : all) scratch.Write("work/" + name, name);
    if (c.videos) dlg.AddVideoFiles({Source("v.mp4", "v")});
    if (c.pictures) dlg.AddPictureFiles({Source("p.jpg", "p")});

    dlg.RemoveGeneratedFiles();
    for (const auto& name : all) {
        bool gone = std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
        // Each name must exist exactly when it is not in the expected set.
        EXPECT_EQ(InWork(name), !gone) << name;
    }
    EXPECT_TRUE(window.Messages().empty());
}

// Deleted whenever either list has a row, as both the video and the picture cases show.
const Texts kModelFiles = {"dqk1800s2.0aupdate1.0.0.zip", "dqk1800s2.0a.config",
                           "dqk1800s2.0bupdate1.0.0.zip", "dqk1800s2.0b.config",
                           "dqk2600qsx3.0update1.0.0.zip", "dqk2600qsx3.0.config"};

// Takes a by value so it can append to that copy and return it.
Texts Plus(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CleanUp,
    ::testing::Values(
        CleanUpCase{"Empty", false, false, {}},
        CleanUpCase{"VideosOnly", true, false,
                    Plus({"TavroVideo0.mp4", "Policy2.xml", "media_policy.config"}, kModelFiles)},
        CleanUpCase{"PicturesOnly", false, true,
                    Plus({"TavroPicture0.jpg", "Policy1.xml", "picture_policy.config"}, kModelFiles)},
        CleanUpCase{"Both", true, true,
                    Plus({"TavroVideo0.mp4", "TavroPicture0.jpg", "Policy2.xml", "media_policy.config",
                          "Policy1.xml", "picture_policy.config"},
                         kModelFiles)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Staging, CleanUpResultIsTheLastStagedOrPolicyDeletion) {
    // Returns 1 when there was nothing to attempt.
    EXPECT_EQ(dlg.RemoveGeneratedFiles(), 1);  // nothing attempted
    dlg.AddVideoFiles({Source("v.mp4", "v")});
    // Only a policy file exists; no copies were staged, so the result comes from deleting it.
    scratch.Write("work/media_policy.config", "x");
    EXPECT_EQ(dlg.RemoveGeneratedFiles(), 1);
    EXPECT_EQ(dlg.RemoveGeneratedFiles(), 0);  // nothing left to delete
}

}  // namespace
