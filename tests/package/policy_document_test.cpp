// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/xml_save.h"
#include "job/outcome_texts.h"
#include "md5.h"
#include "models/device_model.h"
#include "policy/policy_document.h"
#include "policy/policy_kind.h"
#include "support/pack_driver.h"
#include "support/recording_window.h"
#include "support/temp_folder.h"
#include "support/zip_entries.h"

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
enum class GoldenRows { TwoVideos, OnePicture, DeletedRow, OddExtension };

struct GoldenCase {
    const char* golden;  // under data/policy/
    GoldenRows rows;
    int kind;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.golden; }

class PolicyGolden : public PolicyFixture, public ::testing::TestWithParam<GoldenCase> {
protected:
    void AddRows(GoldenRows rows) {
        switch (rows) {
        case GoldenRows::TwoVideos:
            dlg.AddVideoFiles({Source("intro.mp4", "abc"), Source("clip.avi", "")});
            break;
        case GoldenRows::OnePicture:
            dlg.AddPictureFiles({Source("logo.jpg", "message digest")});
            break;
        case GoldenRows::DeletedRow:
            // Ids stay consecutive; names keep the numbers they were given.
            dlg.AddVideoFiles({Source("a.mp4", "gone"), Source("b.avi", ""),
                               Source("c.mkv", "abcdefghijklmnopqrstuvwxyz")});
            dlg.VideoList().SetItemSelected(0, true);
            dlg.OnDeleteVideo();
            dlg.AddVideoFiles({Source("d.视频", "message digest")});
            break;
        case GoldenRows::OddExtension:
            dlg.AddPictureFiles({Source("odd.a&b\"<c>'d", "abc")});
            break;
        }
    }
};

// The rows as the lists name them, their digests as the job computes them, saved by
// the policy layer.
TEST_P(PolicyGolden, DocumentMatchesItsGoldenFileByteForByte) {
    const GoldenCase& c = GetParam();
    AddRows(c.rows);
    EXPECT_TRUE(window.Messages().empty());
    const JobSnapshot snapshot = MakePackSnapshot(dlg.Lists(), work, std::nullopt, false);
    const auto& rows = PolicyListsVideos(c.kind) ? snapshot.videos : snapshot.pictures;
    std::vector<PolicyFile> media;
    for (const auto& row : rows) media.push_back({row.name, MD5ToUpper(MD5File(row.source))});
    const std::string path = scratch.Path("out/") + PolicyFileName(c.kind);
    fs::create_directory(scratch.Path("out"));
    ASSERT_TRUE(SavePolicyDocument(c.kind, media, path));
    EXPECT_EQ(ReadAll(path), ReadAll(std::string(RC_TEST_DATA_DIR) + "/policy/" + c.golden));

    // Saved again over the first: the same bytes, and nothing else beside them.
    const std::string first = ReadAll(path);
    ASSERT_TRUE(SavePolicyDocument(c.kind, media, path));
    EXPECT_EQ(ReadAll(path), first);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path("out")), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PolicyGolden,
    ::testing::Values(GoldenCase{"two_videos.Policy2.xml", GoldenRows::TwoVideos, 1},
                      GoldenCase{"two_videos.media_policy.config", GoldenRows::TwoVideos, 3},
                      GoldenCase{"one_picture.Policy1.xml", GoldenRows::OnePicture, 2},
                      GoldenCase{"one_picture.picture_policy.config", GoldenRows::OnePicture, 4},
                      GoldenCase{"deleted_row.Policy2.xml", GoldenRows::DeletedRow, 1},
                      GoldenCase{"odd_extension.picture_policy.config", GoldenRows::OddExtension, 4}),
    [](const auto& info) {
        std::string name = info.param.golden;
        for (auto& ch : name) if (ch == '.') ch = '_';
        return name;
    });

class Policy : public PolicyFixture, public ::testing::Test {
protected:
    void Pack() {
        dlg.OnPack();
        dlg.WaitForJob();
    }
    // The job's own folder, looked up from inside the job while it runs.
    std::string JobFolder() const {
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().filename().string().rfind(".reelcrate-job-", 0) == 0) return e.path().string() + "/";
        return {};
    }
    // The entry names of one model's package inside the bundle.
    Texts PackageEntries(const DeviceModel& model) {
        const std::string package = scratch.Write(PackageNameFor(model.name),
                                                  ZipEntryBytes(work + "TavroUpdate.zip", PackageNameFor(model.name)));
        std::vector<ZipEntryInfo> entries;
        EXPECT_TRUE(ReadZipEntries(package, entries)) << model.name;
        Texts names;
        for (const auto& e : entries) names.push_back(e.name);
        return names;
    }
};

// An empty list writes no documents of its own: a package of videos alone holds the
// video document, the videos and the manifest.
TEST_F(Policy, EmptyListWritesNothing) {
    dlg.AddVideoFiles({Source("a.mp4", "a")});
    Pack();
    ASSERT_TRUE(dlg.JobSucceeded()) << FailureText(dlg.LastResult().failure);
    EXPECT_EQ(window.Messages(), Texts{"生成媒体包成功!"});
    for (const auto& model : kDeviceModels)
        EXPECT_EQ(PackageEntries(model), (Texts{model.videoPolicyFile, "TavroVideo0.mp4", kManifestName}))
            << model.name;
}

TEST_F(Policy, DocumentThatCannotBeSavedFailsTheBuild) {
    dlg.AddPictureFiles({Source("a.jpg", "a")});
    // A folder where the job is about to save the picture document.
    std::string path;
    dlg.SetProgressHook([&](const JobProgress& p) {
        if (p.step != kStepReadMedia || !path.empty()) return;
        path = JobFolder() + "Policy1.xml";
        fs::create_directory(path);
    });
    Pack();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(dlg.LastResult().outcome, JobOutcome::Failed);
    EXPECT_EQ(window.Messages(), (Texts{"Write " + path + " fail: Is a directory", "生成媒体包失败!"}));
    EXPECT_TRUE(fs::is_empty(work));
}

// The documents carry the digests: a source that cannot be digested stops the build
// before any document is written, and nothing is left.
TEST_F(Policy, DocumentsNeedTheSourcesDigestedFirst) {
    const std::string source = Source("a.mp4", "abc");
    dlg.AddVideoFiles({source});
    fs::remove(source);
    Pack();
    const JobResult result = dlg.LastResult();
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(result.failure.step, kStepReadMedia);
    EXPECT_EQ(result.failure.path, source);
    EXPECT_TRUE(fs::is_empty(work));
}

// The document as one tree holding every file, printed whole: what the element-by-element
// writer must match byte for byte.
std::string WholeTree(int kind, const std::vector<PolicyFile>& media) {
    const PolicyKind& k = kPolicyKinds[kind - 1];
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    auto* root = new TiXmlElement("root");
    doc.LinkEndChild(root);
    root->SetAttribute("resolution", kPolicyResolution);
    root->SetAttribute("ver", kPolicyVer);
    root->SetAttribute("templet", kPolicyTemplet);
    auto* files = new TiXmlElement("files");
    root->LinkEndChild(files);
    auto* group = new TiXmlElement(k.group);
    files->LinkEndChild(group);
    for (std::size_t i = 0; i < media.size(); ++i) {
        auto* file = new TiXmlElement("file");
        group->LinkEndChild(file);
        file->SetAttribute("id", k.firstId + static_cast<int>(i));
        file->SetAttribute("file", media[i].name.c_str());
        file->SetAttribute("md5", media[i].md5.c_str());
        if (k.voice != 0) file->SetAttribute("voice", k.voice);
        file->SetAttribute("b_day", kPolicyFirstDay);
        file->SetAttribute("e_day", kPolicyLastDay);
        file->SetAttribute("elipse", kPolicyElipse);
        file->SetAttribute("loop", kPolicyLoop);
    }
    auto* play = new TiXmlElement(k.play);
    root->LinkEndChild(play);
    play->SetAttribute("id", k.playId);
    std::string bytes;
    EXPECT_TRUE(XmlDocumentBytes(doc, bytes));
    return bytes;
}

struct TreeCase {
    const char* what;
    std::size_t files;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.what; }

class PolicyAsTree : public ::testing::TestWithParam<TreeCase> {};

// Every kind of document, empty, short and long, with names that need escaping and
// bytes beyond ASCII, prints as the whole tree would.
TEST_P(PolicyAsTree, ElementByElementMatchesTheWholeTree) {
    std::vector<PolicyFile> media;
    const char* const names[] = {"TavroVideo1.mp4", "TavroPicture2.a&b\"<c>'d", "TavroVideo3.\xE8\xA7\x86\xE9\xA2\x91",
                                 "TavroPicture4.it's"};
    for (std::size_t i = 0; i < GetParam().files; ++i)
        media.push_back({i < 4 ? names[i] : "TavroPicture" + std::to_string(i + 1) + ".jpg",
                         "900150983CD24FB0D6963F7D28E17F" + std::to_string(10 + i % 90)});
    CTempFolder scratch;
    for (int kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        const std::string path = scratch.Path("policy");
        ASSERT_TRUE(SavePolicyDocument(kind, media, path));
        EXPECT_EQ(ReadAll(path), WholeTree(kind, media));
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PolicyAsTree,
                         ::testing::Values(TreeCase{"empty", 0}, TreeCase{"one", 1}, TreeCase{"escaped", 4},
                                           TreeCase{"long", 3000}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
