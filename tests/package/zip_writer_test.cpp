/*
 * Tests CZipWriter end to end. Each test writes source files into the scratch directory, packs
 * them through the fixture's Pack with a fixed clock, then reads the archive back with
 * ReadZipEntries, with outside tools or with Python helpers. The manifest Package.xml is compared
 * against expected lines or a golden file. Messages the writer reports go to a recording window,
 * so tests can assert exactly which errors were shown. Parameterised suites cover outside tools
 * with right and wrong passwords, and items that fail partway through a pack. The fixture sets TZ
 * to UTC before each test, so converting the fixed clock and file times to local time gives the
 * same text on every machine.
 */
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <random>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "archive/zip_writer.h"
#include "support/recording_window.h"
#include "support/scratch_dir.h"
#include "support/zip_entries.h"
#include "zip_crypto.h"

namespace {

const std::string kData = RC_TEST_DATA_DIR "/archive/";
const std::string kReadAll = "python3 " RC_TEST_DATA_DIR "/../support/zip_read_all.py";
const std::string kHeadersAgree = "python3 " RC_TEST_DATA_DIR "/../support/zip_headers_agree.py";
constexpr const char* kPassword = "qovmt";
constexpr const char* kDest = "/mnt/flash/mediafiles/";

// 2022-06-09 14:05:31 UTC.
constexpr std::time_t kRecordTime = 1654783531;

class ZipWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    // Packs list with a manifest (or without) and returns the result.
    int Pack(const char* zipName, const ZipFileList& list, const char* password = kPassword,
             bool manifest = true, int level = -1, int mode = 1) {
        // Mode 1 replaces any existing archive and mode 2 adds to it, as
        // ExistingArchiveIsReplacedAndModeTwoAddsToIt shows. Level -1 gives deflated entries and
        // level 0 gives stored ones. The third argument is passed as 1 in every test.
        CZipWriter writer(mode, level, 1, zipName, password, window);
        // The fixed clock makes every Date attribute in the manifest the same expected text.
        writer.SetClock([] { return kRecordTime; });
        // PackWithManifest writes Package.xml as well as the archive; PackFiles only packs the
        // listed items.
        return manifest ? writer.PackWithManifest(&list) : writer.PackFiles(&list);
    }

    std::vector<std::string> EntryNames(const std::string& zip) {
        std::vector<ZipEntryInfo> entries;
        EXPECT_TRUE(ReadZipEntries(zip, entries)) << zip;
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.name);
        return names;
    }

    // Manifest lines after the declaration.
    std::vector<std::string> Records(const std::string& manifest = "Package.xml") {
        // Only lines ended by a newline are collected, so a final line without one is dropped.
        // Lines starting with the XML declaration are skipped.
        std::vector<std::string> lines;
        std::string text = ReadAll(manifest), line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.rfind("<?xml", 0) != 0) lines.push_back(line);
            line.clear();
        }
        return lines;
    }

    CScratchDir dir;
    CRecordingWindow window;
};

std::string RandomBytes(std::size_t n) {
    // A fixed seed gives the same bytes on every run, and data like this barely compresses, so its
    // deflated entry stays large.
    std::mt19937 rng(7);
    std::string bytes(n, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

// Every item gets the same destination and version, and Package.xml goes last as the manifest
// item.
ZipFileList MediaList(std::initializer_list<const char*> names) {
    ZipFileList list;
    for (const char* name : names) list.Add(name, kDest, "1.0.0");
    list.Add("Package.xml");
    return list;
}

// The per-model list: policy documents, media, "Package.xml" last.
TEST_F(ZipWriterTest, ModelPackageHoldsItemsInOrderAndTheGoldenManifest) {
    WriteAll("Policy2.xml", "<videos/>\n");
    WriteAll("Policy1.xml", "<pictures/>\n");
    WriteAll("TavroVideo0.mp4", "");
    WriteAll("TavroVideo1.avi", std::string(100000, 'v'));
    WriteAll("TavroPicture0.jpg", "jpeg bytes");
    // 2021-03-04 05:06:08 UTC as the media's last-write time.
    const timeval times[2] = {{1614834368, 0}, {1614834368, 0}};
    // Setting both access and modification time fixes this file's DOS date in the archive.
    ASSERT_EQ(::utimes("TavroVideo1.avi", times), 0);

    const char* items[] = {"Policy2.xml", "Policy1.xml", "TavroVideo0.mp4", "TavroVideo1.avi",
                           "TavroPicture0.jpg"};
    ZipFileList list = MediaList({items[0], items[1], items[2], items[3], items[4]});
    ASSERT_EQ(Pack("dqk1800s2.0aupdate1.0.0.zip", list), 1);
    EXPECT_TRUE(window.Messages().empty());

    // The manifest is compared byte for byte with the golden file.
    EXPECT_EQ(ReadAll("Package.xml"), ReadAll(kData + "model_manifest.xml"));

    std::vector<ZipEntryInfo> entries;
    ASSERT_TRUE(ReadZipEntries("dqk1800s2.0aupdate1.0.0.zip", entries));
    ASSERT_EQ(entries.size(), 6u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntryInfo& e = entries[i];
        EXPECT_EQ(e.name, i < 5 ? items[i] : "Package.xml");
        EXPECT_EQ(e.method, 8u) << e.name;
        // Flag bit 0 marks an encrypted entry, and each encrypted entry must carry the 12-byte
        // encryption header.
        ASSERT_EQ(e.flag & 1, 1u) << e.name << " is not encrypted";
        ASSERT_EQ(e.head.size(), 12u) << e.name;
        // The decrypted header's last byte is the check byte: the CRC's top byte.
        CZipCrypto crypto(kPassword);
        std::vector<unsigned char> head = e.head;
        crypto.Decrypt(head.data(), head.size());
        EXPECT_EQ(head[11], e.crc >> 24) << e.name;
        EXPECT_EQ(head[10], (e.crc >> 16) & 0xff) << e.name;
    }
    // Empty file: the header and an empty deflate stream, nothing else.
    EXPECT_EQ(entries[2].uncompressed, 0u);
    // The 12 bytes of encryption header plus 2 bytes of deflate output.
    EXPECT_EQ(entries[2].compressed, 12u + 2u);
    EXPECT_EQ(entries[3].uncompressed, 100000u);
    // DOS date packing stores the year counted from 1980 at bit 25, the month at 21, the day at
    // 16, the hour at 11 and the minute at 5. Seconds are halved in the low bits, so 8 seconds is
    // stored as 4.
    EXPECT_EQ(entries[3].dosDate, (41u << 25 | 3u << 21 | 4u << 16 | 5u << 11 | 6u << 5 | 4u));
    // The manifest entry's size equals the file on disk, so the manifest was packed only after it
    // was fully written.
    EXPECT_EQ(entries[5].uncompressed, ReadAll("Package.xml").size());
    // The helper script runs over the archive, and the test passes only if it exits successfully.
    EXPECT_TRUE(RunQuietly(kHeadersAgree + " dqk1800s2.0aupdate1.0.0.zip"));
}

struct ToolCase {
    const char* label;
    const char* password;  // the archive's; null = none
    // The compression level passed to Pack; 0 expects stored entries and any other value expects
    // deflated ones.
    int level;
    std::string command;   // the archive's name is appended
    // Whether the command is expected to succeed on the archive.
    bool accepted;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.label; }

class ZipToolsTest : public ZipWriterTest, public ::testing::WithParamInterface<ToolCase> {};

// Tools we did not write read every entry back (CRC checked), and only with the
// right password.
TEST_P(ZipToolsTest, ToolsReadTheArchive) {
    const ToolCase& c = GetParam();
    WriteAll("a.txt", "alpha alpha alpha alpha\n");
    WriteAll("empty.bin", "");
    WriteAll("b.bin", RandomBytes(300000));
    ASSERT_EQ(Pack("t.zip", MediaList({"a.txt", "empty.bin", "b.bin"}), c.password, true, c.level), 1);
    // The command's success must equal accepted, so a wrong-password case passes only when the
    // tool rejects the archive.
    EXPECT_EQ(RunQuietly(c.command + " t.zip"), c.accepted) << c.command;

    std::vector<ZipEntryInfo> entries;
    ASSERT_TRUE(ReadZipEntries("t.zip", entries));
    for (const auto& e : entries) {
        // Flag bit 0 must be set exactly when a password was given. The method must be 0 (stored)
        // when the level is 0, and 8 (deflate) otherwise.
        EXPECT_EQ(e.flag & 1, c.password ? 1u : 0u) << e.name;
        EXPECT_EQ(e.method, c.level == 0 ? 0u : 8u) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ZipToolsTest,
    ::testing::Values(ToolCase{"UnzipRight", kPassword, -1, "unzip -t -P qovmt", true},
                      ToolCase{"UnzipWrong", kPassword, -1, "unzip -t -P qovmx", false},
                      ToolCase{"SevenZipRight", kPassword, -1, "7z t -pqovmt", true},
                      ToolCase{"SevenZipWrong", kPassword, -1, "7z t -pqovmx", false},
                      ToolCase{"PythonRight", kPassword, -1, kReadAll + " --pwd qovmt", true},
                      ToolCase{"PythonWrong", kPassword, -1, kReadAll + " --pwd qovmx", false},
                      ToolCase{"StoredUnzip", kPassword, 0, "unzip -t -P qovmt", true},
                      ToolCase{"StoredPython", kPassword, 0, kReadAll + " --pwd qovmt", true},
                      ToolCase{"PlainUnzip", nullptr, -1, "unzip -t", true},
                      ToolCase{"PlainSevenZip", nullptr, -1, "7z t", true},
                      ToolCase{"PlainPython", nullptr, 9, kReadAll, true}),
    [](const auto& info) { return std::string(info.param.label); });

// Clears the immutable flag it set (root ignores plain permissions).
class CReadOnlyFile {
public:
    // The mode becomes read-only for every user; only under root is the immutable flag added, and
    // m_immutable records whether that worked.
    explicit CReadOnlyFile(const std::string& path) : m_path(path) {
        ::chmod(path.c_str(), 0444);
        if (::geteuid() == 0) m_immutable = SetImmutable(true);
    }
    ~CReadOnlyFile() {
        // Only a flag this object set is cleared, so the scratch file can be deleted afterwards.
        if (m_immutable) SetImmutable(false);
    }
    // False only for root when the immutable flag could not be set, because the file would then
    // still be writable.
    bool Usable() const { return ::geteuid() != 0 || m_immutable; }

private:
    // Reads the current inode flags and writes them back with only the immutable bit changed. It
    // fails if the file cannot be opened or either ioctl fails, and the descriptor is closed
    // whenever it was opened.
    bool SetImmutable(bool on) {
        int fd = ::open(m_path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    std::string m_path;
    bool m_immutable = false;
};

TEST_F(ZipWriterTest, ReadOnlyFileIsRecordedWithoutDateAndSize) {
    WriteAll("ro.mp4", "");
    WriteAll("rw.mp4", "");
    CReadOnlyFile readOnly("ro.mp4");
    if (!readOnly.Usable()) GTEST_SKIP() << "cannot make a file read-only for root here";
    // The read-only file and the writable one have the same content, so any difference in their
    // records comes from writability alone.
    ASSERT_EQ(Pack("p.zip", MediaList({"ro.mp4", "rw.mp4"})), 1);
    EXPECT_EQ(Records(), (std::vector<std::string>{
        R"(<File Name="ro.mp4" Src="" Dest="/mnt/flash/mediafiles/" MD5="D41D8CD98F00B204E9800998ECF8427E" Ver="1.0.0" />)",
        R"(<File Name="rw.mp4" Src="" Dest="/mnt/flash/mediafiles/" MD5="D41D8CD98F00B204E9800998ECF8427E" Ver="1.0.0" Date="2022-06-09 14:05:31" Size="0" />)"}));
}

// Files of a folder, sorted by name; a subfolder is walked where it sorts.
TEST_F(ZipWriterTest, FolderItemAddsItsFilesAndSubfolders) {
    std::filesystem::create_directories("media/sub");
    // The empty folder should add neither an entry nor a record.
    std::filesystem::create_directories("media/empty");
    WriteAll("media/z.txt", "z");
    WriteAll("media/a.txt", "a");
    WriteAll("media/sub/b.txt", "b");
    ASSERT_EQ(Pack("p.zip", MediaList({"media"})), 1);
    EXPECT_EQ(EntryNames("p.zip"),
              (std::vector<std::string>{"media/a.txt", "media/sub/b.txt", "media/z.txt", "Package.xml"}));
    const std::string md5b = "92EB5FFEE6AE2FEC3AD71C777531578F";
    // A record keeps the file name alone, with the folder path in Src. The subfolder is appended
    // to Dest after a '/', which gives a double slash because Dest already ends with one.
    EXPECT_EQ(Records()[1],
              R"(<File Name="b.txt" Src="media/sub/" Dest="/mnt/flash/mediafiles//sub" MD5=")" + md5b +
                  R"(" Ver="1.0.0" Date="2022-06-09 14:05:31" Size="1" />)");
    EXPECT_NE(Records()[0].find(R"(Name="a.txt" Src="media/" Dest="/mnt/flash/mediafiles/")"), std::string::npos);
}

TEST_F(ZipWriterTest, NameHoldingPackageXmlIsPackedButNotRecorded) {
    WriteAll("OldPackage.xml.bak", "old");
    WriteAll("a.txt", "a");
    ASSERT_EQ(Pack("p.zip", MediaList({"OldPackage.xml.bak", "a.txt"})), 1);
    EXPECT_EQ(EntryNames("p.zip"), (std::vector<std::string>{"OldPackage.xml.bak", "a.txt", "Package.xml"}));
    // Only a.txt gets a record; the file whose name contains Package.xml goes into the archive
    // without one.
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_NE(Records()[0].find(R"(Name="a.txt")"), std::string::npos);
}

// A quote switches the delimiters; every '&' is escaped, "&#x" included.
TEST_F(ZipWriterTest, AttributeValuesAreEscaped) {
    WriteAll("a&b.mp4", "");
    ZipFileList list;
    list.Add("a&b.mp4", "say \"hi\" & <go>", "1&#x41;");
    list.Add("Package.xml");
    ASSERT_EQ(Pack("p.zip", list), 1);
    // Dest holds a double quote, so it is written between single quotes and its quotes become
    // &quot;. The other values keep double quotes.
    EXPECT_EQ(Records(), (std::vector<std::string>{
        R"(<File Name="a&amp;b.mp4" Src="" Dest='say &quot;hi&quot; &amp; &lt;go&gt;' MD5="D41D8CD98F00B204E9800998ECF8427E" Ver="1&amp;#x41;" Date="2022-06-09 14:05:31" Size="0" />)"}));
}

TEST_F(ZipWriterTest, ExistingArchiveIsReplacedAndModeTwoAddsToIt) {
    WriteAll("a.txt", "a");
    WriteAll("b.txt", "b");
    // A large non-archive file stands where the archive goes. The small size after packing shows
    // it was replaced, not appended to.
    WriteAll("p.zip", std::string(200000, 'x'));
    ZipFileList first;
    first.Add("a.txt");
    ASSERT_EQ(Pack("p.zip", first, nullptr, false), 1);
    EXPECT_EQ(EntryNames("p.zip"), std::vector<std::string>{"a.txt"});
    EXPECT_LT(std::filesystem::file_size("p.zip"), 1000u);

    ZipFileList second;
    second.Add("b.txt");
    // Mode 2 keeps a.txt and adds b.txt after it; unzip then tests both entries.
    ASSERT_EQ(Pack("p.zip", second, nullptr, false, -1, 2), 1);
    EXPECT_EQ(EntryNames("p.zip"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(RunQuietly("unzip -t p.zip"));
}

TEST_F(ZipWriterTest, ArchiveNameGetsZipOnlyWithoutAnyDot) {
    WriteAll("a.txt", "a");
    std::filesystem::create_directories("out.d");
    ZipFileList list;
    list.Add("a.txt");
    // ".zip" is added only when the given name has no dot anywhere, so "out.d/bundle" keeps its
    // name because of the folder's dot.
    const std::pair<const char*, const char*> names[] = {
        {"bundle", "bundle.zip"}, {"TavroUpdate.zip", "TavroUpdate.zip"}, {"out.d/bundle", "out.d/bundle"}};
    for (const auto& [given, written] : names) {
        EXPECT_EQ(Pack(given, list, nullptr, false), 1) << given;
        EXPECT_EQ(EntryNames(written), std::vector<std::string>{"a.txt"}) << given;
    }
    // A null name fails the pack without reporting any message.
    EXPECT_EQ(Pack(nullptr, list, nullptr, false), 0);
    EXPECT_TRUE(window.Messages().empty());

    const std::string tooLong = std::string(252, 'n');  // 256 with ".zip"
    EXPECT_EQ(Pack(tooLong.c_str(), list, nullptr, false), 0);
    // The message carries the name with ".zip" already added.
    EXPECT_EQ(window.Messages(), std::vector<std::string>{"name too long: " + tooLong + ".zip"});
}

TEST_F(ZipWriterTest, PackFilesWritesNoManifest) {
    WriteAll("a.txt", "a");
    // PackFiles must leave an existing Package.xml as it was and must not add it.
    WriteAll("Package.xml", "stale");
    ZipFileList list;
    list.Add("a.txt");
    ASSERT_EQ(Pack("b.zip", list, nullptr, false), 1);
    EXPECT_EQ(ReadAll("Package.xml"), "stale");
    EXPECT_EQ(EntryNames("b.zip"), std::vector<std::string>{"a.txt"});
}

// Items that fail are reported, leave neither entry nor record, and the rest still
// goes in; the pack then reports failure.
struct FailureCase {
    const char* label;
    std::function<void()> setup;
    std::vector<std::string> items;  // between a.txt and b.txt
    std::string manifest;            // the last item
    // The writer's messages in order, compared exactly.
    std::vector<std::string> messages;
    // The entry names expected in the archive, in order.
    std::vector<std::string> entries;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class ZipFailureTest : public ZipWriterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ZipFailureTest, FailedItemIsReportedAndTheRestGoesIn) {
    const FailureCase& c = GetParam();
    WriteAll("a.txt", "a");
    WriteAll("b.txt", "b");
    if (c.setup) c.setup();
    ZipFileList list;
    list.Add("a.txt", kDest, "1.0.0");
    for (const auto& item : c.items) list.Add(item, kDest, "1.0.0");
    list.Add("b.txt", kDest, "1.0.0");
    list.Add(c.manifest);

    // Pack returns 0 because one item failed, even though every other item was packed.
    EXPECT_EQ(Pack("p.zip", list), 0);
    EXPECT_EQ(window.Messages(), c.messages);
    EXPECT_EQ(EntryNames("p.zip"), c.entries);
    // When the manifest itself failed, it is not in the archive and there are no records to
    // compare.
    if (c.entries.back() == "Package.xml") {
        // One record per entry that went in, in the same order, and no other.
        std::vector<std::string> recorded, packed;
        for (const auto& line : Records()) {
            auto start = line.find("Name=\"") + 6;
            recorded.push_back(line.substr(start, line.find('"', start) - start));
        }
        // Records keep only the file name, so each entry is cut after its last '/'. For a plain
        // name rfind gives npos, and npos + 1 wraps to 0, keeping the whole name.
        for (const auto& entry : c.entries)
            if (entry != "Package.xml") packed.push_back(entry.substr(entry.rfind('/') + 1));
        EXPECT_EQ(recorded, packed);
    }
    // Entries after a failed one still carry their own CRC (nothing carried over).
    EXPECT_TRUE(RunQuietly("unzip -t -P qovmt p.zip"));
}

// 520 characters, too long for the writer as an item name.
const std::string kLongName(520, 'n');
const std::string kDeepFolder = std::string(200, 'd');
// Each part of the path is short, but the joined path of 271 characters is too long, so the
// failure shows only while the folder is walked.
const std::string kDeepFile = kDeepFolder + "/" + std::string(70, 'f');

// Pipe and FileInFolder use FIFOs that the writer reports it cannot open for reading; in
// FileInFolder the folder's other file still goes in. ManifestNotSaved names a manifest inside a
// folder that does not exist, so the manifest cannot be saved and is missing from the archive.
INSTANTIATE_TEST_SUITE_P(
    Archive, ZipFailureTest,
    ::testing::Values(
        FailureCase{"MissingPath", nullptr, {"missing.mp4"}, "Package.xml",
                    {"Find file failed:missing.mp4/*.*, Error code:2\n"},
                    {"a.txt", "b.txt", "Package.xml"}},
        FailureCase{"Pipe", [] { ::mkfifo("pipe.mp4", 0644); }, {"pipe.mp4"}, "Package.xml",
                    {"error in opening pipe.mp4 for reading"},
                    {"a.txt", "b.txt", "Package.xml"}},
        FailureCase{"FileInFolder",
                    [] {
                        std::filesystem::create_directories("media");
                        ::mkfifo("media/a.mp4", 0644);
                        WriteAll("media/b.mp4", "b");
                    },
                    {"media"}, "Package.xml", {"error in opening media/a.mp4 for reading"},
                    {"a.txt", "media/b.mp4", "b.txt", "Package.xml"}},
        FailureCase{"ItemTooLong", nullptr, {kLongName}, "Package.xml",
                    {"name too long: " + kLongName}, {"a.txt", "b.txt", "Package.xml"}},
        FailureCase{"WalkPathTooLong",
                    [] {
                        std::filesystem::create_directories(kDeepFolder);
                        WriteAll(kDeepFile, "f");
                    },
                    {kDeepFolder}, "Package.xml", {"name too long: " + kDeepFile},
                    {"a.txt", "b.txt", "Package.xml"}},
        FailureCase{"ManifestNotSaved", nullptr, {}, "nodir/Package.xml",
                    {"error in saving nodir/Package.xml"}, {"a.txt", "b.txt"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A full disk: the failed write is reported once and the pack fails.
TEST_F(ZipWriterTest, FailedWriteIsReportedOnceAndFailsThePack) {
    // 2 << 20 gives 2 MiB of random data, which stays large after deflate.
    WriteAll("big.bin", RandomBytes(2 << 20));
    // Every write to /dev/full fails with no space left, so the archive reached through this link
    // can never be written.
    std::filesystem::create_symlink("/dev/full", "full.zip");
    ZipFileList list;
    list.Add("big.bin");
    EXPECT_EQ(Pack("full.zip", list, kPassword, false), 0);
    auto messages = window.Messages();
    // Exactly one message is allowed, so further failed writes of the same entry must not add
    // more.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "error in writing big.bin in the zipfile"), 1)
        << ::testing::PrintToString(messages);
}

}  // namespace
