// SPDX-License-Identifier: GPL-3.0-or-later
// The copy on an ordinary folder: what needs no mounted medium.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy/copy_bundle.h"
#include "copy/copy_format.h"
#include "copy/copy_job.h"
#include "copy/copy_texts.h"
#include "copy_kit.h"
#include "sha256.h"
#include "support/gate.h"
#include "support/temp_folder.h"

namespace {

class CopyToFolder : public ::testing::Test {
protected:
    Result<CopyOutcome> Copy(const std::string& bundle, const std::string& folder) {
        return CopyBundle({bundle, folder, {}}, cancel, [this](const JobProgress& p) { seen.push_back(p); });
    }
    CTempFolder source, target;
    std::atomic<bool> cancel{false};
    std::vector<JobProgress> seen;
};

TEST_F(CopyToFolder, CopiesReadsBackAndReportsTheDigest) {
    const std::string bytes = CopyTestBundle(3 << 20);
    const auto copied = Copy(source.Write("TavroUpdate.zip", bytes), target.Path());
    ASSERT_TRUE(copied) << copied.error().message;
    EXPECT_EQ(copied->path, target.Path("TavroUpdate.zip"));
    EXPECT_EQ(copied->size, bytes.size());
    EXPECT_EQ(copied->sha256, Sha256Hex(bytes.data(), bytes.size()));
    EXPECT_EQ(ReadAll(copied->path), bytes);
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"TavroUpdate.zip"});
    // Progress runs through writing, reading back and checking to the end, never back.
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].done, seen[i - 1].done);
    EXPECT_EQ(seen.back().done, seen.back().total);
    EXPECT_EQ(seen.back().total, 3 * bytes.size());
}

// A source that is not a whole bundle never replaces the earlier one.
TEST_F(CopyToFolder, ABundleWithFaultsIsNotPutInPlace) {
    std::string bytes = CopyTestBundle(4096);
    bytes[bytes.size() / 2] ^= 0x20;
    target.Write("TavroUpdate.zip", "earlier");
    const auto copied = Copy(source.Write("TavroUpdate.zip", bytes), target.Path());
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().step, kStepVerifyCopy);
    EXPECT_EQ(ReadAll(target.Path("TavroUpdate.zip")), "earlier");
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"TavroUpdate.zip"});
}

struct Refusal {
    const char* name;
    std::function<std::pair<std::string, std::string>(CTempFolder& source, CTempFolder& target)> paths;  // bundle, folder
    int errorNumber;
};

class CopyRefused : public CopyToFolder, public ::testing::WithParamInterface<Refusal> {};

// Refused with the system's reason before anything is written.
TEST_P(CopyRefused, BeforeWritingWithTheReason) {
    const auto [bundle, folder] = GetParam().paths(source, target);
    const auto copied = Copy(bundle, folder);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().errorNumber, GetParam().errorNumber) << copied.error().message;
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRefused,
    ::testing::Values(
        Refusal{"MissingFolder",
                [](CTempFolder& s, CTempFolder& t) { return std::pair{s.Write("TavroUpdate.zip", "x"), t.Path("gone")}; },
                ENOENT},
        Refusal{"FolderIsAFile",
                [](CTempFolder& s, CTempFolder&) {
                    return std::pair{s.Write("TavroUpdate.zip", "x"), s.Write("file", "x")};
                },
                ENOTDIR},
        Refusal{"MissingBundle", [](CTempFolder& s, CTempFolder& t) { return std::pair{s.Path("none.zip"), t.Path()}; },
                ENOENT},
        Refusal{"BundleIsAFolder", [](CTempFolder& s, CTempFolder& t) { return std::pair{s.Path(), t.Path()}; }, EINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

// Copying a bundle onto itself would leave nothing to compare it with.
TEST_F(CopyToFolder, TheBundleItselfIsNotItsTarget) {
    const std::string path = source.Write("TavroUpdate.zip", CopyTestBundle(1000));
    const auto copied = Copy(path, source.Path());
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message.rfind(kTargetIsSource, 0), 0u) << copied.error().message;
    EXPECT_EQ(Names(source.Path()), std::vector<std::string>{"TavroUpdate.zip"});
}

// Writes past a size fail (EFBIG) for the lifetime of the limit, as on a full medium.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = SIG_DFL;
};

struct LateFault {
    const char* name;
    const char* text;  // the operator text the failure tells
    int errorNumber;
    bool full;         // the write runs out of room
    std::function<void(const std::string&)> afterWrite;  // given the written copy
};

void PrintTo(const LateFault& fault, std::ostream* out) { *out << fault.name; }

class CopyFailsLate : public CopyToFolder, public ::testing::WithParamInterface<LateFault> {};

// A copy that fails once it is being written names TavroUpdate.zip in the target folder,
// the file the operator knows, not the hidden name it is written under; the earlier
// bundle stays and nothing else is left.
TEST_P(CopyFailsLate, NamesTheTargetAndKeepsTheEarlierBundle) {
    const std::string bundle = source.Write("TavroUpdate.zip", CopyTestBundle(3 << 20));
    target.Write("TavroUpdate.zip", "earlier");
    std::optional<CFileSizeLimit> limit;
    if (GetParam().full) limit.emplace(1 << 20);
    const auto copied = CopyBundle({bundle, target.Path(), GetParam().afterWrite}, cancel, {});
    limit.reset();
    ASSERT_FALSE(copied);
    const std::string finalPath = target.Path("TavroUpdate.zip");
    EXPECT_EQ(copied.error().path, finalPath);
    EXPECT_EQ(copied.error().message, AtPath(GetParam().text, finalPath));
    EXPECT_EQ(copied.error().errorNumber, GetParam().errorNumber);
    EXPECT_EQ(ReadAll(finalPath), "earlier");
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"TavroUpdate.zip"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFailsLate,
    ::testing::Values(LateFault{"WriteRunsOutOfRoom", kWriteFailed, EFBIG, true, {}},
                      LateFault{"CopyShortenedBeforeTheReadBack", kReadBackLength, 0, false,
                                [](const std::string& copy) { ASSERT_EQ(::truncate(copy.c_str(), 1000), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

class Recorder : public IJobObserver {
public:
    void JobProgressed(const JobProgress&) override { ++reports; }
    void JobFinished(const JobResult& finished) override { result = finished; }
    std::atomic<int> reports{0};
    JobResult result;
};

// Through the runner: progress reaches its observer, the result carries the copy, its
// digest and the verified line; a cancel from the runner stops it and cleans up.
TEST_F(CopyToFolder, RunsAsAJobOfTheRunner) {
    const std::string bytes = CopyTestBundle(1 << 20);
    const std::string bundle = source.Write("TavroUpdate.zip", bytes);
    CJobRunner runner;
    Recorder done;
    ASSERT_TRUE(runner.Start([&](CJobContext& job) { return RunCopyJob({bundle, target.Path(), {}}, job); }, done));
    runner.Wait();
    ASSERT_EQ(done.result.outcome, JobOutcome::Succeeded) << done.result.failure.message;
    EXPECT_EQ(done.result.outputPath, target.Path("TavroUpdate.zip"));
    EXPECT_EQ(done.result.outputSize, bytes.size());
    ASSERT_FALSE(done.result.details.empty());
    EXPECT_EQ(done.result.details[0], kShaDetailLead + Sha256Hex(bytes.data(), bytes.size()));
    ASSERT_EQ(done.result.messages.size(), 1u);
    EXPECT_NE(done.result.messages[0].find(target.Path("TavroUpdate.zip")), std::string::npos);
    EXPECT_GT(done.reports.load(), 0);

    WriteAll(target.Path("TavroUpdate.zip"), "earlier");
    CGate gate;
    Recorder cancelled;
    CopyRequest held{bundle, target.Path(), [&gate](const std::string&) { gate.Hold(); }};
    ASSERT_TRUE(runner.Start([&](CJobContext& job) { return RunCopyJob(held, job); }, cancelled));
    gate.WaitUntilHeld();
    runner.Cancel();
    gate.Open();
    runner.Wait();
    EXPECT_EQ(cancelled.result.outcome, JobOutcome::Cancelled);
    EXPECT_EQ(ReadAll(target.Path("TavroUpdate.zip")), "earlier");
    EXPECT_EQ(Names(target.Path()), std::vector<std::string>{"TavroUpdate.zip"});
}

}  // namespace
