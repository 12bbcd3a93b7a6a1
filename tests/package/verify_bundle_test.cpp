// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/bundle_kit.h"
#include "support/temp_folder.h"
#include "verify/verify_bundle.h"
#include "verify/xml_parse.h"

namespace {

// The result is deterministic: equal size and seed give equal bytes. Cases below rebuild a
// package's media or its MD5 from the same seed, e.g. Bytes(700, 2) for the picture.
std::string Bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// The baseline bundle has two videos, one random and one of 5000 'v' bytes, plus one random
// picture. The planted faults edit this shape and name its files.
kit::Bundle TwoListBundle() {
    kit::Bundle b;
    b.videos = {{"TavroVideo0.mp4", Bytes(3000, 1)}, {"TavroVideo1.avi", std::string(5000, 'v')}};
    b.pictures = {{"TavroPicture0.png", Bytes(700, 2)}};
    return b;
}

// The report's lines are joined with newlines, both for failure messages and so that two reports
// can be compared as one string.
std::string AllLines(const VerifyReport& report) {
    std::string text;
    for (const auto& line : report.Lines()) text += line + "\n";
    return text;
}

class VerifyTest : public ::testing::Test {
protected:
    // Each call writes the bytes to the same file name in the test's folder and verifies that
    // file, so it overwrites the previous bundle.
    VerifyReport Check(const std::string& bytes, const VerifyOptions& options = {}) {
        return VerifyBundle(folder.Write("TavroUpdate.zip", bytes), options);
    }
    // The folder is removed with its contents when the test ends.
    CTempFolder folder;
};

// Bundles as the devices want them, written by the kit in several shapes.
struct GoodCase {
    const char* name;
    // shape edits the baseline bundle before it is built. name becomes the test's suffix.
    std::function<void(kit::Bundle&)> shape;
};

class GoodBundleTest : public VerifyTest, public ::testing::WithParamInterface<GoodCase> {};

// packagesRead must be 3 in every shape. mediaFiles follows the shaped lists: for VideosOnly, 2
// videos and 0 pictures give 2.
TEST_P(GoodBundleTest, PassesEveryCheck) {
    kit::Bundle bundle = TwoListBundle();
    GetParam().shape(bundle);
    const VerifyReport report = Check(bundle.Build());
    EXPECT_EQ(report.status, VerifyStatus::Good) << AllLines(report);
    EXPECT_EQ(report.faultCount, 0u);
    EXPECT_EQ(report.packagesRead, 3);
    EXPECT_EQ(report.mediaFiles, bundle.videos.size() + bundle.pictures.size());
    EXPECT_NE(report.Summary().find("good"), std::string::npos) << report.Summary();
}

// The last lambda turns a case's name into the test name, e.g.
// Shapes/GoodBundleTest.PassesEveryCheck/VideosOnly.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GoodBundleTest,
    ::testing::Values(GoodCase{"BothLists", [](kit::Bundle&) {}},
                      GoodCase{"VideosOnly", [](kit::Bundle& b) { b.pictures.clear(); }},
                      GoodCase{"PicturesOnly", [](kit::Bundle& b) { b.videos.clear(); }},
                      GoodCase{"EmptyMediaFile", [](kit::Bundle& b) { b.videos[1].second.clear(); }},
                      GoodCase{"Zip64Fields", [](kit::Bundle& b) { b.zip64 = true; }},
                      GoodCase{"StoredBundleEntries", [](kit::Bundle& b) { b.storeBundle = true; }},
                      // Beyond one piece of reading: decrypted in step in all three packages.
                      GoodCase{"LargeMediaFile", [](kit::Bundle& b) { b.videos[0].second = Bytes(700000, 5); }}),
    [](const auto& info) { return std::string(info.param.name); });

// One planted fault per check: the check must find it and name it in a fault line.
struct PlantedFault {
    const char* name;
    // plant edits the bundle before it is built. Either hook may be null, and a null hook is
    // skipped.
    std::function<void(kit::Bundle&)> plant;
    std::function<void(std::string&)> damage;  // on the finished bundle's bytes
    const char* line;                          // a fault line holds this
    // This is the upper bound on faultCount, because one planted fault may bring others with it:
    // up to 3 for a seal under another key, and up to 20 for a package under another password.
    std::size_t maxFaults;                     // no cascade beyond this
};

class PlantedFaultTest : public VerifyTest, public ::testing::WithParamInterface<PlantedFault> {};

// The test needs status Faults, then some fault line that contains the expected text as a
// substring. This lets a case give just a prefix when the found value varies.
TEST_P(PlantedFaultTest, IsFoundAndNamed) {
    const PlantedFault& fault = GetParam();
    kit::Bundle bundle = TwoListBundle();
    if (fault.plant) fault.plant(bundle);
    std::string bytes = bundle.Build();
    if (fault.damage) fault.damage(bytes);
    const VerifyReport report = Check(bytes);
    // ASSERT stops the test here, so the search and the count never run on a report with the wrong
    // status.
    ASSERT_EQ(report.status, VerifyStatus::Faults) << AllLines(report);
    const bool named = std::any_of(report.faults.begin(), report.faults.end(),
                                   [&](const VerifyFault& f) { return f.Line().find(fault.line) != std::string::npos; });
    EXPECT_TRUE(named) << "no line holds: " << fault.line << "\n" << AllLines(report);
    EXPECT_LE(report.faultCount, fault.maxFaults) << AllLines(report);
}

const char* kWrongMd5 = "00000000000000000000000000000000";

INSTANTIATE_TEST_SUITE_P(
    Checks, PlantedFaultTest,
    ::testing::Values(
        PlantedFault{"ManifestMd5",
                     [](kit::Bundle& b) {
                         // Only one package's manifest changes: the MD5 of the 5000-byte 'v' video
                         // is swapped, and one fault line in that manifest must follow.
                         b.editManifest = [](const std::string& model, std::string& manifest) {
                             if (model == "dqk1800s2.0a")
                                 kit::ReplaceFirst(manifest, kit::Md5Upper(std::string(5000, 'v')), kWrongMd5);
                         };
                     },
                     nullptr,
                     "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/Package.xml: record \"TavroVideo1.avi\" MD5: "
                     "expected \"",
                     1},
        PlantedFault{"PolicyMd5",
                     [](kit::Bundle& b) {
                         // The fault line names picture_policy.config, which is the document at
                         // entries[1]. The picture's MD5 is recomputed from seed 2 and then
                         // replaced.
                         b.editEntries = [](const std::string& model, std::vector<kit::Entry>& entries) {
                             if (model == "dqk2600qsx3.0")
                                 kit::ReplaceFirst(entries[1].data, kit::Md5Upper(Bytes(700, 2)), kWrongMd5);
                         };
                     },
                     nullptr,
                     "dqk2600qsx3.0: dqk2600qsx3.0update1.0.0.zip/picture_policy.config: file \"TavroPicture0.png\" "
                     "md5: expected",
                     1},
        PlantedFault{"DescriptorMd5",
                     [](kit::Bundle& b) {
                         // Putting a '0' after "MD5=" makes the value one character longer, so it
                         // no longer matches the package's digest.
                         b.editDescriptor = [](const std::string& model, std::string& d) {
                             if (model == "dqk1800s2.0b") kit::ReplaceFirst(d, "\nMD5=", "\nMD5=0");
                         };
                     },
                     nullptr, "dqk1800s2.0b: dqk1800s2.0b.config: MD5: expected \"", 1},
        PlantedFault{"DescriptorSize",
                     [](kit::Bundle& b) {
                         // Putting a '1' before the Size value changes the number; a size of 4096,
                         // for example, would read 14096.
                         b.editDescriptor = [](const std::string& model, std::string& d) {
                             if (model == "dqk2600qsx3.0") kit::ReplaceFirst(d, "\nSize=", "\nSize=1");
                         };
                     },
                     nullptr, "dqk2600qsx3.0: dqk2600qsx3.0.config: Size: expected \"", 1},
        PlantedFault{"SealUnderAnotherKey", [](kit::Bundle& b) { b.sealKey = "0123456789abcdef"; }, nullptr,
                     "dqk1800s2.0a: dqk1800s2.0a.config: PassWord: expected the package password sealed under the "
                     "packaging key, found a seal that opens to",
                     3},
        PlantedFault{"PackageUnderAnotherPassword",
                     [](kit::Bundle& b) { b.passwords["dqk1800s2.0b"] = "qovmx"; }, nullptr,
                     "dqk1800s2.0b: dqk1800s2.0bupdate1.0.0.zip/Policy2.xml: password: expected opens with the "
                     "package password",
                     20},
        PlantedFault{"MissingDescriptor",
                     [](kit::Bundle& b) {
                         // Dropping the bundle's last entry removes the last model's descriptor,
                         // as the expected line shows.
                         b.editBundle = [](std::vector<kit::Entry>& entries) { entries.pop_back(); };
                     },
                     nullptr, "dqk2600qsx3.0: dqk2600qsx3.0.config: entry: expected present in the bundle, found missing",
                     2},
        PlantedFault{"FlippedCipherByte",
                     [](kit::Bundle& b) {
                         b.editPackageBytes = [](const std::string& model, std::string& bytes,
                                                 const std::map<std::string, kit::Placement>& at) {
                             // One bit is flipped 100 bytes into the picture's stored data in one
                             // package only. The check reports it as a CRC mismatch.
                             if (model == "dqk1800s2.0a") bytes[at.at("TavroPicture0.png").dataOffset + 100] ^= 0x10;
                         };
                     },
                     nullptr, "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/TavroPicture0.png: CRC: expected", 1},
        PlantedFault{"FlippedCipherByteInALargeEntry",
                     [](kit::Bundle& b) {
                         // 700000 bytes is more than one piece of reading, so the flip at offset
                         // 500000 lies well past the first piece.
                         b.videos[0].second = Bytes(700000, 5);
                         b.editPackageBytes = [](const std::string& model, std::string& bytes,
                                                 const std::map<std::string, kit::Placement>& at) {
                             // Here the damage stops the data from decrypting and inflating whole,
                             // not just from matching its CRC.
                             if (model == "dqk1800s2.0b") bytes[at.at("TavroVideo0.mp4").dataOffset + 500000] ^= 0x01;
                         };
                     },
                     nullptr, "dqk1800s2.0b: dqk1800s2.0bupdate1.0.0.zip/TavroVideo0.mp4: data: expected decrypts and inflates whole", 1},
        // The packages' large media are decoded once while their decrypted bytes agree;
        // a package whose bytes part from the others' late in an entry is still judged
        // on its own bytes, and a fault of the first package is not passed on.
        PlantedFault{"FlippedCipherByteInTheFirstPackage",
                     [](kit::Bundle& b) {
                         // The flip sits at 600000, late in the 700000-byte entry, so the first
                         // package's bytes agree with the others' until then.
                         b.videos[0].second = Bytes(700000, 5);
                         b.editPackageBytes = [](const std::string& model, std::string& bytes,
                                                 const std::map<std::string, kit::Placement>& at) {
                             // The fault must be charged to the first package alone, and maxFaults
                             // of 1 makes sure no other package inherits it.
                             if (model == "dqk1800s2.0a") bytes[at.at("TavroVideo0.mp4").dataOffset + 600000] ^= 0x01;
                         };
                     },
                     nullptr, "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/TavroVideo0.mp4: data: expected decrypts and inflates whole", 1},
        PlantedFault{"FlippedHeaderByteInTheFirstPackage",
                     [](kit::Bundle& b) {
                         b.videos[0].second = Bytes(700000, 5);
                         b.editPackageBytes = [](const std::string& model, std::string& bytes,
                                                 const std::map<std::string, kit::Placement>& at) {
                             // Offset 4 falls within the first 12 bytes of the entry's stored
                             // data, where an encrypted entry keeps its header. Only the
                             // package-and-entry prefix is required, because the named field may
                             // vary.
                             if (model == "dqk1800s2.0a") bytes[at.at("TavroVideo0.mp4").dataOffset + 4] ^= 0x01;
                         };
                     },
                     nullptr, "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/TavroVideo0.mp4: ", 1},
        PlantedFault{"LastPackagePartsLateInALargeEntry",
                     [](kit::Bundle& b) {
                         // The last package is rebuilt with its own media. It has the same video
                         // with one bit flipped at 600000, and its policy document is made from
                         // that media.
                         b.videos[0].second = Bytes(700000, 5);
                         b.editEntries = [](const std::string& model, std::vector<kit::Entry>& entries) {
                             if (model != "dqk2600qsx3.0") return;
                             // Seed 5 matches the bundle's video, so the bytes agree up to the
                             // flip.
                             kit::Bundle::Media videos{{"TavroVideo0.mp4", Bytes(700000, 5)},
                                                       {"TavroVideo1.avi", std::string(5000, 'v')}};
                             videos[0].second[600000] ^= 0x01;
                             // entries[0] is the policy document and entries[2] the video. Both
                             // are rebuilt, so the package is consistent in itself, and only
                             // comparing its media with the first package's can catch the change.
                             entries[0].data = kit::PolicyDocument(*PolicyKindNamed("media_policy.config"), videos);
                             entries[2].data = videos[0].second;
                         };
                     },
                     nullptr,
                     "dqk2600qsx3.0: dqk2600qsx3.0update1.0.0.zip/TavroVideo0.mp4: content MD5: expected the media "
                     "of dqk1800s2.0a",
                     1},
        PlantedFault{"FirstPackagePartsLateInALargeEntry",
                     [](kit::Bundle& b) {
                         // In the mirror case the first package parts at 300000. The expected line
                         // shows that it is then compared with the second package's media instead.
                         b.videos[0].second = Bytes(700000, 5);
                         b.editEntries = [](const std::string& model, std::vector<kit::Entry>& entries) {
                             if (model != "dqk1800s2.0a") return;
                             kit::Bundle::Media videos{{"TavroVideo0.mp4", Bytes(700000, 5)},
                                                       {"TavroVideo1.avi", std::string(5000, 'v')}};
                             videos[0].second[300000] ^= 0x01;
                             // Here the first package's own policy document name is used, so its
                             // document matches its altered video.
                             entries[0].data = kit::PolicyDocument(*PolicyKindNamed("Policy2.xml"), videos);
                             entries[2].data = videos[0].second;
                         };
                     },
                     nullptr,
                     "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/TavroVideo0.mp4: content MD5: expected the media "
                     "of dqk1800s2.0b",
                     1},
        PlantedFault{"EntryTheManifestDoesNotList",
                     [](kit::Bundle& b) {
                         // The extra file goes in before the package's final entry. The manifest
                         // has no record of it, and up to 4 faults may follow.
                         b.editPackage = [](const std::string& model, std::vector<kit::Entry>& entries) {
                             if (model == "dqk1800s2.0b") entries.insert(entries.end() - 1, {"notes.txt", "hello"});
                         };
                     },
                     nullptr,
                     "dqk1800s2.0b: dqk1800s2.0bupdate1.0.0.zip/Package.xml: record of \"notes.txt\": expected "
                     "present, found missing",
                     4},
        PlantedFault{"TruncatedBundle", nullptr, [](std::string& bytes) { bytes.resize(bytes.size() - 30); },
                     "bundle: TavroUpdate.zip: zip structure: expected a zip archive", 1},
        PlantedFault{"BundleEntriesOutOfOrder",
                     [](kit::Bundle& b) {
                         // The first two bundle entries are swapped. The expected line lists the
                         // order the check wants, starting with the first package's file.
                         b.editBundle = [](std::vector<kit::Entry>& e) { std::swap(e[0], e[1]); };
                     },
                     nullptr, "bundle: TavroUpdate.zip: entries: expected 6: dqk1800s2.0aupdate1.0.0.zip", 1},
        PlantedFault{"PackagesCarryOtherMedia",
                     [](kit::Bundle& b) {
                         b.editEntries = [](const std::string& model, std::vector<kit::Entry>& entries) {
                             if (model != "dqk2600qsx3.0") return;
                             // Consistent in itself: documents and manifest match the other bytes.
                             kit::Bundle::Media videos{{"TavroVideo0.mp4", Bytes(3000, 9)},
                                                       {"TavroVideo1.avi", std::string(5000, 'v')}};
                             // A different seed (9) gives other media of the same size, so the
                             // package passes every check of its own.
                             entries[0].data = kit::PolicyDocument(*PolicyKindNamed("media_policy.config"), videos);
                             entries[2].data = videos[0].second;
                         };
                     },
                     nullptr,
                     "dqk2600qsx3.0: dqk2600qsx3.0update1.0.0.zip/TavroVideo0.mp4: content MD5: expected the media "
                     "of dqk1800s2.0a",
                     1},
        PlantedFault{"DescriptorKeysOutOfOrder",
                     [](kit::Bundle& b) {
                         // Two descriptor lines trade places with their values unchanged, so only
                         // the key-order check can fire.
                         b.editDescriptor = [](const std::string& model, std::string& d) {
                             if (model == "dqk1800s2.0a") kit::ReplaceFirst(d, "Version=1.0.0\nVendor=TAVRO\n",
                                                                            "Vendor=TAVRO\nVersion=1.0.0\n");
                         };
                     },
                     nullptr, "dqk1800s2.0a: dqk1800s2.0a.config: key order: expected PassWord Len", 1},
        PlantedFault{"PolicyIdOutOfSequence",
                     [](kit::Bundle& b) {
                         b.editEntries = [](const std::string& model, std::vector<kit::Entry>& entries) {
                             // One record's id is changed to the next number in the sequence, and
                             // the fault line names the record whose id was changed.
                             if (model == "dqk1800s2.0a") kit::ReplaceFirst(entries[0].data, "id=\"100001\"", "id=\"100002\"");
                         };
                     },
                     nullptr,
                     "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/Policy2.xml: file \"TavroVideo1.avi\" id: expected "
                     "\"100001\", found \"100002\"",
                     1},
        PlantedFault{"PolicyDocumentOfAnotherModel",
                     [](kit::Bundle& b) {
                         b.editEntries = [](const std::string& model, std::vector<kit::Entry>& entries) {
                             // The last package's policy document is renamed to the name another
                             // model uses. The misplaced document may bring up to 6 faults.
                             if (model == "dqk2600qsx3.0") entries[0].name = "Policy2.xml";
                         };
                     },
                     nullptr,
                     "dqk2600qsx3.0: dqk2600qsx3.0update1.0.0.zip/Policy2.xml: policy document: expected "
                     "\"media_policy.config\"",
                     6},
        PlantedFault{"ManifestNotWellFormed",
                     [](kit::Bundle& b) {
                         b.editManifest = [](const std::string& model, std::string& m) {
                             // Turning a self-closing " />" into " >" leaves an element open, so
                             // the manifest is no longer well formed.
                             if (model == "dqk1800s2.0a") kit::ReplaceFirst(m, " />\n<File", " >\n<File");
                         };
                     },
                     nullptr, "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/Package.xml: XML: expected a well-formed", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifyTest, FileThatCannotBeReadIsUnreadableNotFaulty) {
    // folder.Path() with no name is the folder itself. A directory, like a missing file, must come
    // out Unreadable with a reason, not as faults.
    for (const std::string& path : {folder.Path("missing.zip"), folder.Path()}) {
        const VerifyReport report = VerifyBundle(path);
        EXPECT_EQ(report.status, VerifyStatus::Unreadable) << path;
        EXPECT_FALSE(report.reason.empty());
        EXPECT_NE(report.Summary().find("cannot be read"), std::string::npos);
    }
}

// Damaged input of every kind ends in faults, never in a crash, a hang or "good".
TEST_F(VerifyTest, EveryTruncationIsAFault) {
    // Each prefix of a sound bundle is written out as a file of its own, including the empty one
    // at size 0.
    const std::string bytes = TwoListBundle().Build();
    const std::string path = folder.Path("cut.zip");
    // The step is 1 for the first 200 bytes and the last 300, and 97 in between. For a 10000-byte
    // bundle that means 200 + 300 cuts, plus about 98 sampled from the middle.
    for (std::size_t size = 0; size < bytes.size(); size += size < 200 || bytes.size() - size < 300 ? 1 : 97) {
        WriteAll(path, bytes.substr(0, size));
        const VerifyReport report = VerifyBundle(path);
        // ASSERT stops at the first failing cut, and the message gives its size.
        ASSERT_EQ(report.status, VerifyStatus::Faults) << "cut at " << size;
    }
}

TEST_F(VerifyTest, FlippedBytesNeverCrashAndDataFlipsAreFound) {
    // The flips run on both layouts, with and without zip64 fields.
    for (bool zip64 : {false, true}) {
        kit::Bundle bundle = TwoListBundle();
        bundle.zip64 = zip64;
        const std::string bytes = bundle.Build();
        const std::string path = folder.Path("flip.zip");
        // The seed is fixed, so the 80 random flips are the same on every run.
        std::mt19937 rng(42);
        for (int round = 0; round < 80; ++round) {
            std::string damaged = bytes;
            const std::size_t at = rng() % damaged.size();
            // One random bit is flipped at a random offset. Only Unreadable fails here: a flip may
            // end in Good or Faults, but the file must still be read.
            damaged[at] = static_cast<char>(damaged[at] ^ (1u << (rng() % 8)));
            WriteAll(path, damaged);
            const VerifyReport report = VerifyBundle(path);
            ASSERT_NE(report.status, VerifyStatus::Unreadable) << "flip at " << at;
        }
        // A flip inside any entry's stored data always shows.
        std::map<std::string, kit::Placement> placements;
        // The bundle is built again, this time recording where each entry's stored data lies in
        // the bytes.
        const std::string again = bundle.Build(&placements);
        for (const auto& [name, place] : placements) {
            // A step of 1 + storedSize/7 samples about seven offsets. For 3000 stored bytes the
            // step is 429, giving 0, 429, 858, …, 2574. An entry with no stored bytes gets none.
            for (std::size_t i = 0; i < place.storedSize; i += 1 + place.storedSize / 7) {
                std::string damaged = again;
                // Unlike the random flips above, every flip inside stored data must end in Faults.
                damaged[place.dataOffset + i] = static_cast<char>(damaged[place.dataOffset + i] ^ 0x04);
                WriteAll(path, damaged);
                EXPECT_EQ(VerifyBundle(path).status, VerifyStatus::Faults) << name << " + " << i;
            }
        }
    }
}

TEST_F(VerifyTest, HostileDocumentsAreRefusedWithoutExhaustingStackOrMemory) {
    kit::Bundle bundle = TwoListBundle();
    // The second package's manifest gets 200000 unclosed tags appended.
    bundle.editManifest = [](const std::string& model, std::string& manifest) {
        if (model != "dqk1800s2.0b") return;
        for (int i = 0; i < 200000; ++i) manifest += "<a>";
    };
    bundle.editEntries = [](const std::string& model, std::vector<kit::Entry>& entries) {
        // The first package's first entry becomes 3000000 '<' bytes.
        if (model == "dqk1800s2.0a") entries[0].data = std::string(3000000, '<');
    };
    const VerifyReport report = Check(bundle.Build());
    EXPECT_EQ(report.status, VerifyStatus::Faults);
    const std::string text = AllLines(report);
    // Only prefixes are matched. The first line stops at "more than", after which comes the limit
    // that was passed.
    for (const char* line : {"dqk1800s2.0bupdate1.0.0.zip/Package.xml: XML: expected a well-formed document, found not "
                             "well formed: more than",
                             "dqk1800s2.0aupdate1.0.0.zip/Policy2.xml: XML: expected a well-formed document, found not "
                             "well formed: not well-formed (invalid token) at line 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The output is reserved once, so the cases with a million parts do not keep reallocating. A times
// of 0 gives an empty string.
std::string Repeat(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// Names are distinct, each led by a space, and every value is "1". For example, a count of 2 gives
// ` a0="1" a1="1"`.
std::string ManyAttributes(std::size_t count) {
    std::string many;
    for (std::size_t i = 0; i < count; ++i) many += " a" + std::to_string(i) + "=\"1\"";
    return many;
}

struct XmlRefusal {
    const char* name;
    std::string text;
    // The refusal message must contain this text. An empty one accepts any reason.
    const char* problem;
};

class XmlRefusalTest : public ::testing::TestWithParam<XmlRefusal> {};

// Hostile and broken text is refused with its reason, without recursion (the deep
// cases would overflow the stack of a recursive parser) and without building more
// than the limits allow.
TEST_P(XmlRefusalTest, IsRefusedWithItsReason) {
    XmlTree tree;
    std::string problem;
    // LimitsForRecords(1000) sets the limits these cases pass. The messages show 1008 elements
    // (1000 records + 8) and 8064 attributes (8 × 1008).
    EXPECT_FALSE(ParseXmlGuarded(GetParam().text, LimitsForRecords(1000), tree, problem));
    EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
    // Every problem starts with "not well formed: ", and a refused parse leaves the tree without
    // elements.
    EXPECT_EQ(problem.rfind("not well formed: ", 0), 0u) << problem;
    EXPECT_TRUE(tree.elements.empty());
}

// Each size passes its limit: 100000 nested tags against a depth of 32, a million elements against
// 1008, 160000 attributes in one element against 64, 500 × 60 = 30000 attributes in all against
// 8064, and 5 MiB (5u << 20) against 4194304 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlRefusalTest,
    ::testing::Values(
        XmlRefusal{"DeepNesting", Repeat("<a>", 100000), "nested more than 32 deep"},
        // A processing instruction ends at its first "?>"; what follows is markup.
        XmlRefusal{"DeepNestingAfterProcessingInstruction", "<?x ?>" + Repeat("<a>", 50000), "nested more than 32 deep"},
        XmlRefusal{"DeepNestingAfterBrokenInstruction", "<?x >" + Repeat("<a>", 50000), ""},
        XmlRefusal{"ManyElements", "<r>" + Repeat("<a/>", 1000000) + "</r>", "more than 1008 elements"},
        XmlRefusal{"ManyAttributesInOneElement", "<a" + ManyAttributes(160000) + "/>", "more than 64 attributes"},
        XmlRefusal{"ManyAttributesInAll", "<r>" + Repeat("<a" + ManyAttributes(60) + "/>", 500) + "</r>",
                   "more than 8064 attributes"},
        XmlRefusal{"UnquotedValue", "<a b=x\"><c><d/></c></a>", ""},
        XmlRefusal{"NulByte", std::string("<a>\0</a>", 8), "a NUL byte at line 1"},
        XmlRefusal{"OpenComment", "<a><!-- open", "at line 1"},
        XmlRefusal{"DocumentType",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;\">]>\n<a>&y;</a>",
                   "at line 2"},
        XmlRefusal{"DeclarationNotFirst", "<a/>\n<?xml version=\"1.0\"?>", "at line 2"},
        XmlRefusal{"TooLong", "<a>" + std::string(5u << 20, ' ') + "</a>", "more than 4194304 bytes"},
        XmlRefusal{"Unclosed", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<a>\n<b>\n</a>", "at line 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlParseTest, KeepsBytesDeclarationAndTopLevelRecords) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                             "<File Name=\"\xE8\xA7\x86 \xFF\x80\" Src=\"a&amp;b&#xE9;&#x4E2D;\" />\n"
                             "<!-- c --><?pi x?><File x=\"1>2\" y = '3'><b/></File>\n";
    XmlTree tree;
    std::string problem;
    // A limit of one record is enough here, because the text holds two records and one child.
    ASSERT_TRUE(ParseXmlGuarded(text, LimitsForRecords(1), tree, problem)) << problem;
    // The declaration is kept apart from the elements. top holds only the two File records, and
    // the comment and the instruction add none.
    ASSERT_TRUE(tree.declaration);
    EXPECT_EQ(tree.declaration->version, "1.0");
    EXPECT_EQ(tree.declaration->encoding, "utf-8");
    ASSERT_EQ(tree.top.size(), 2u);
    const XmlElement& first = tree.elements[tree.top[0]];
    // Bytes come back as they were, invalid UTF-8 too.
    EXPECT_EQ(*first.Attribute("Name"), "\xE8\xA7\x86 \xFF\x80");
    EXPECT_EQ(*first.Attribute("Src"), "a&b\xE9\xE4\xB8\xAD");
    EXPECT_EQ(first.Attribute("Dest"), nullptr);
    const XmlElement& second = tree.elements[tree.top[1]];
    // A '>' inside a quoted value belongs to the value, and single quotes with spaces around '='
    // are accepted.
    EXPECT_EQ(*second.Attribute("x"), "1>2");
    EXPECT_EQ(*second.Attribute("y"), "3");
    // The nested b is the second record's only child, and FirstChild finds it by name.
    EXPECT_EQ(tree.Children(tree.top[1]).size(), 1u);
    EXPECT_NE(tree.FirstChild(tree.top[1], "b"), kNoXmlNode);
    // One element more than the limit allows (1 record + 8) is refused.
    EXPECT_FALSE(ParseXmlGuarded(Repeat("<a/>", 10), LimitsForRecords(1), tree, problem));
    // Nine elements, the limit itself, still parse. The same tree and problem are reused after the
    // refused parse.
    EXPECT_TRUE(ParseXmlGuarded(Repeat("<a/>", 9), LimitsForRecords(1), tree, problem)) << problem;
}

// Bundles built to hurt the checker (stack, memory, time): each ends in a fault line
// that names the document, never in a signal or a long wait.
struct HostileDocument {
    const char* name;
    bool manifest;     // else the first package's video policy document
    std::string text;  // after the declaration
};

class HostileBundleTest : public VerifyTest, public ::testing::WithParamInterface<HostileDocument> {};

TEST_P(HostileBundleTest, EndsInAFaultLine) {
    const HostileDocument& hostile = GetParam();
    // The hostile text replaces the whole document behind a declaration, either in the second
    // package's manifest or in the first package's first entry.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n" + hostile.text;
    kit::Bundle bundle = TwoListBundle();
    if (hostile.manifest)
        bundle.editManifest = [&](const std::string& model, std::string& manifest) {
            if (model == "dqk1800s2.0b") manifest = text;
        };
    else
        bundle.editEntries = [&](const std::string& model, std::vector<kit::Entry>& entries) {
            if (model == "dqk1800s2.0a") entries[0].data = text;
        };
    const VerifyReport report = Check(bundle.Build());
    ASSERT_EQ(report.status, VerifyStatus::Faults);
    // Only the prefix is fixed, because the reason after "not well formed: " differs from case to
    // case.
    const std::string line = hostile.manifest ? "dqk1800s2.0b: dqk1800s2.0bupdate1.0.0.zip/Package.xml: XML: expected "
                                                "a well-formed document, found not well formed: "
                                              : "dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/Policy2.xml: XML: expected "
                                                "a well-formed document, found not well formed: ";
    EXPECT_NE(AllLines(report).find(line), std::string::npos) << AllLines(report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBundleTest,
    ::testing::Values(
        // A recursive parser ran out of stack on these.
        HostileDocument{"ManifestNestedBehindInstruction", true, "<?x >" + Repeat("<a>", 50000)},
        HostileDocument{"PolicyNestedBehindInstruction", false, "<?x >" + Repeat("<a>", 50000)},
        // These took a gigabyte, and minutes.
        HostileDocument{"ManifestMillionElements", true, "<?x >" + Repeat("<a/>", 1000000)},
        HostileDocument{"PolicyAttributesInOneElement", false, "<?x ><a" + ManyAttributes(160000) + "/>"},
        HostileDocument{"ManifestEntityExpansion", true,
                        "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]><a>&y;</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Long lists are sound: every record has its elements and attributes.
TEST_F(VerifyTest, BundleOfManyFilesIsGood) {
    // Each picture's content is its index as text, so TavroPicture7.png holds "7".
    for (std::size_t count : {20000u}) {
        kit::Bundle bundle;
        for (std::size_t i = 0; i < count; ++i)
            bundle.pictures.push_back({"TavroPicture" + std::to_string(i) + ".png", std::to_string(i)});
        const VerifyReport report = Check(bundle.Build());
        // The output is cut to 2000 characters, because a report can hold a line for each of the
        // 20000 records.
        EXPECT_EQ(report.status, VerifyStatus::Good) << count << "\n" << AllLines(report).substr(0, 2000);
        EXPECT_EQ(report.mediaFiles, count);
    }
}

TEST_F(VerifyTest, EntryThatInflatesBeyondItsSizeIsStopped) {
    // A package whose directory claims 10 bytes for an entry of 8 MiB of zeros.
    kit::Bundle bundle = TwoListBundle();
    bundle.editPackageBytes = [](const std::string& model, std::string& bytes, const std::map<std::string, kit::Placement>&) {
        if (model != "dqk1800s2.0a") return;
        std::vector<kit::Entry> entries{{"Policy2.xml", std::string(8u << 20, '\0')}};
        // The package is replaced by a one-entry archive, under the package password, that holds 8
        // MiB of zeros (8u << 20).
        bytes = kit::Zip(entries, kPackagePassword);
        // The size fields of the local header and the central directory record.
        const auto central = bytes.find(std::string("PK\x01\x02", 4));
        // Offset 22 is the uncompressed-size field of the local header, which begins the archive,
        // and central + 24 is the same field in the central record. Both now read 10 as
        // little-endian bytes.
        bytes.replace(22, 4, std::string("\x0a\0\0\0", 4));
        bytes.replace(central + 24, 4, std::string("\x0a\0\0\0", 4));
    };
    const VerifyReport report = Check(bundle.Build());
    const std::string text = AllLines(report);
    // The check must stop inflating once the entry passes its declared 10 bytes, and report that.
    EXPECT_NE(text.find("dqk1800s2.0aupdate1.0.0.zip/Policy2.xml: size: expected 10 bytes, found more than 10 bytes"),
              std::string::npos)
        << text;
}

TEST_F(VerifyTest, BundleUnderATemporaryNameIsReportedByItsName) {
    std::string bytes = TwoListBundle().Build();
    // Cutting off one byte gives exactly one fault, on the bundle itself.
    bytes.resize(bytes.size() - 1);
    VerifyOptions options;
    options.name = "/work/TavroUpdate.zip";
    // The file on disk carries a .tmp suffix. The fault's entry is the file name taken from
    // options.name, and the summary uses that full path.
    const VerifyReport report = VerifyBundle(folder.Write("TavroUpdate.zip.tmp", bytes), options);
    ASSERT_EQ(report.faults.size(), 1u);
    EXPECT_EQ(report.faults[0].entry, "TavroUpdate.zip");
    EXPECT_EQ(report.Summary(), "/work/TavroUpdate.zip: 1 fault");
}

TEST_F(VerifyTest, CancelStopsTheCheck) {
    // cancel is already true when the check starts, so the check ends Cancelled.
    std::atomic<bool> cancel{true};
    VerifyOptions options;
    options.cancel = &cancel;
    EXPECT_EQ(Check(TwoListBundle().Build(), options).status, VerifyStatus::Cancelled);
}

TEST_F(VerifyTest, ProgressRisesToTheTotal) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    VerifyOptions options;
    options.threads = 2;
    // The check runs with threads = 2. The done counts must never fall, never pass total, and end
    // equal to it.
    options.progress = [&](std::uint64_t done, std::uint64_t total) { seen.emplace_back(done, total); };
    EXPECT_EQ(Check(TwoListBundle().Build(), options).status, VerifyStatus::Good);
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].first, seen[i - 1].first);
    for (const auto& [done, total] : seen) EXPECT_LE(done, total);
    EXPECT_EQ(seen.back().first, seen.back().second);
}

// Two threads cut each package's entries in four parts; the report must be the one a
// single pass gives, line for line, whatever is damaged: bytes flipped in each half or
// each quarter of a package, and a central directory that points an entry back into
// the one before (the offset fault that makes the next part read again).
TEST_F(VerifyTest, TwoThreadsReportWhatOnePassReports) {
    // Four 90000-byte videos, three random and one of repeated 'v', give each package entries
    // enough to split into four parts.
    auto shape = [](kit::Bundle& b) {
        b.storeBundle = true;  // flips land in the packages' own bytes
        b.videos = {{"TavroVideo0.mp4", Bytes(90000, 1)},
                    {"TavroVideo1.avi", Bytes(90000, 3)},
                    {"TavroVideo2.mkv", std::string(90000, 'v')},
                    {"TavroVideo3.wmv", Bytes(90000, 4)}};
    };
    const std::string path = folder.Path("split.zip");
    // The same file is verified with one thread and with two, and both must give identical lines
    // and status. The single-thread report is returned for further checks.
    auto compare = [&](const std::string& bytes, const std::string& what) {
        WriteAll(path, bytes);
        VerifyOptions one, two;
        one.threads = 1;
        two.threads = 2;
        const VerifyReport single = VerifyBundle(path, one);
        const VerifyReport split = VerifyBundle(path, two);
        EXPECT_EQ(AllLines(split), AllLines(single)) << what;
        EXPECT_EQ(split.status, single.status) << what;
        return single;
    };
    kit::Bundle bundle;
    shape(bundle);
    std::map<std::string, kit::Placement> placements;
    const std::string bytes = bundle.Build(&placements);
    EXPECT_EQ(compare(bytes, "sound").status, VerifyStatus::Good);
    for (const auto& [name, place] : placements) {
        // Only packages, whose names contain "update", are damaged, and the descriptors are
        // skipped.
        if (name.find("update") == std::string::npos) continue;
        // A step of 1 + storedSize/23 gives about 23 starting offsets per package.
        for (std::size_t i = 0; i < place.storedSize; i += 1 + place.storedSize / 23) {
            // One flip in each half of the package, then one in each quarter.
            for (std::size_t parts : {2u, 4u}) {
                std::string damaged = bytes;
                for (std::size_t part = 0; part < parts; ++part) {
                    // The flips are spaced storedSize/parts apart and wrap with %. For storedSize
                    // 1000, i 900 and parts 4, they land at 900, 150, 400 and 650.
                    const std::size_t at = (i + part * place.storedSize / parts) % place.storedSize;
                    damaged[place.dataOffset + at] = static_cast<char>(damaged[place.dataOffset + at] ^ 0x10);
                }
                compare(damaged, name + " + " + std::to_string(i) + " in " + std::to_string(parts) + " parts");
            }
        }
    }
    // Each media entry in turn made to start 10 bytes into the entry before it.
    for (std::size_t media = 0; media < 4; ++media) {
        kit::Bundle b;
        shape(b);
        // The media entry's name is copied into the hook, which runs during Build after this
        // iteration's locals are set.
        const std::string target = b.videos[media].first;
        b.editPackageBytes = [target](const std::string& model, std::string& package,
                                      const std::map<std::string, kit::Placement>&) {
            // The last package: the split point is taken from the first.
            if (model != "dqk2600qsx3.0") return;
            // This collects the offset of each central directory record found by its four-byte
            // signature.
            std::vector<std::size_t> records;
            for (auto at = package.find(std::string("PK\x01\x02", 4)); at != std::string::npos;
                 at = package.find(std::string("PK\x01\x02", 4), at + 4))
                records.push_back(at);
            // The 4-byte little-endian local-header offset sits at byte 42 of a central record.
            auto offsetAt = [&](std::size_t record) -> std::uint32_t {
                std::uint32_t v = 0;
                for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(package[record + 42 + k]);
                return v;
            };
            std::size_t entry = 0;
            while (entry < records.size() && package.compare(records[entry] + 46, target.size(), target) != 0) ++entry;
            ASSERT_TRUE(entry > 0 && entry < records.size());
            // The entry's local-header offset is pointed 10 bytes past the previous entry's and
            // written back little-endian.
            const std::uint32_t back = offsetAt(records[entry - 1]) + 10;
            for (int k = 0; k < 4; ++k) package[records[entry] + 42 + k] = static_cast<char>(back >> (8 * k));
            // And a damaged manifest at the end, which the part read again must reach.
            const std::uint32_t manifest = offsetAt(records.back());
            // This reads a 2-byte little-endian field. The flip lands 20 bytes into the manifest's
            // data, past its 30 header bytes, its name length (field at 26) and its extra length
            // (field at 28).
            const auto u16 = [&](std::size_t at) {
                return static_cast<std::size_t>(static_cast<unsigned char>(package[at]) |
                                                static_cast<unsigned char>(package[at + 1]) << 8);
            };
            package[manifest + 30 + u16(manifest + 26) + u16(manifest + 28) + 20] ^= 0x10;
        };
        const VerifyReport single = compare(b.Build(), "media " + std::to_string(media) + " starts early");
        EXPECT_EQ(single.status, VerifyStatus::Faults);
        // Both faults must show: the offset fault, and the damaged manifest that the part read
        // again reaches.
        EXPECT_NE(AllLines(single).find("offset: expected after the previous entry's data"), std::string::npos)
            << AllLines(single);
        EXPECT_NE(AllLines(single).find("update1.0.0.zip/Package.xml: "), std::string::npos) << AllLines(single);
    }
}

TEST(VerifyReportTest, LinesAreOneLineEachAndQuietKeepsFaultsAndSummary) {
    VerifyReport report;
    report.path = "x.zip";
    report.AddNote("a note");
    // The fields of the fault are the model, the entry, the field, the expected value and what was
    // found.
    report.AddFault({"m", "e\nf", "field", Quoted("a\"b\n"), "c"});
    // In a line, the newline is escaped as \x0A, and Quoted escapes the inner quote as \".
    EXPECT_EQ(report.faults[0].Line(), "m: e\\x0Af: field: expected \"a\\\"b\\x0A\", found c");
    EXPECT_EQ(report.Lines(true), (std::vector<std::string>{report.faults[0].Line(), "x.zip: 1 fault"}));
    // Lines(false) adds the note to the fault and the summary, which makes 3.
    EXPECT_EQ(report.Lines(false).size(), 3u);
}

}  // namespace
