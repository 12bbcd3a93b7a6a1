// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "models/device_model.h"
#include "verify/descriptor_check.h"
#include "verify/entry_facts.h"
#include "verify/fault_log.h"
#include "archive/zip_layout.h"

class CBundleFile;
class CEntryDecoder;
class CEntryReader;

// Limits that keep the check's memory bounded whatever the bundle holds.
inline constexpr std::uint64_t kMaxPackageDirectory = 4u << 20;  // a package's central directory
inline constexpr std::size_t kMaxDocument = 4u << 20;            // a policy document or manifest
// The pieces a package is read in.
inline constexpr std::size_t kPackagePiece = 128 * 1024;

struct PackageCheck {
    PackageFacts facts;             // what its descriptor must say
    bool opened = false;            // its entries could be listed
    std::vector<EntryFacts> media;  // its media entries in order (no content)
};

// Checks one model's update package, stored in the bundle entry `entry` whose data
// starts at dataOffset, in steps, so that several packages can be read in step: Open
// reads it whole for its size and directory (passing over what it need not see);
// DigestEach reads them whole again for their CRCs and MD5s (on a thread of its own if
// need be: it touches nothing the other steps do); ReadEntriesInStep decodes the
// entries of all the packages given, an entry of each at a time (media entries of
// equal size are decrypted together, interleaved), with threads > 1 in four parts of
// the packages' bytes, two side by side on each of two threads; Finish checks the
// manifest and policy documents against the entries. Faults and a note go to log.
class CPackageScan {
public:
    CPackageScan(CBundleFile& file, const ZipCentralEntry& entry, std::uint64_t dataOffset, const DeviceModel& model,
                 CFaultLog& log);
    ~CPackageScan();
    CPackageScan(const CPackageScan&) = delete;
    CPackageScan& operator=(const CPackageScan&) = delete;

    // False when its entries cannot be listed (the fault is logged).
    bool Open();
    // Reads the packages whole again, in step, for their CRCs and MD5s: after Open,
    // whatever it returned; stops early (with nothing found) once stop is set.
    static void DigestEach(const std::vector<CPackageScan*>& scans, const std::atomic<bool>* stop);
    PackageCheck Finish();

private:
    friend void ReadEntriesInStep(const std::vector<CPackageScan*>& scans, unsigned threads);
    struct Pending;
    using Round = std::vector<std::pair<CPackageScan*, Pending>>;
    class Together;
    class Lane;
    static void ReadRounds(const std::vector<CPackageScan*>& scans, const std::atomic<bool>* stop);
    static void ReadLanes(Lane& first, Lane* second);
    // The entry in [from, to) that starts nearest `at` bytes into the package (0: none).
    std::size_t EntryNear(std::uint64_t at, std::size_t from, std::size_t to) const;
    // Where to cut the entries into parts of about equal bytes: the entry nearest the
    // middle, and those nearest the middle of each half where there are enough.
    struct Cuts {
        std::vector<std::size_t> at;  // increasing
        std::size_t middle = 0;       // the one of them that starts the second half
    };
    Cuts CutPoints() const;
    // A scan of the entries from `at` on, with a reader of its own and faults going to
    // log; this scan then stops before `at`. Null when there is nothing to split.
    std::unique_ptr<CPackageScan> SplitAt(std::size_t at, CFaultLog& log);
    // Takes in what tail found when this scan ended where a single pass would have
    // gone on into the tail's first entry; false when the rest must be read again.
    bool JoinTail(CPackageScan& tail);
    // Up to the data of the next entry: true when there is data to decode.
    bool Begin(Pending& pending);
    void FeedRest(Pending& pending);
    void End(Pending& pending);
    void Stop();

    CBundleFile& m_file;
    const ZipCentralEntry& m_entry;
    std::uint64_t m_dataOffset;
    const DeviceModel& m_model;
    CFaultLog& m_log;
    // The digests' faults, kept apart while the entries are read and put where a
    // single pass would have found them.
    CFaultLog m_digestLog;
    std::size_t m_digestsAt = 0;
    bool m_whole = false;
    std::string m_package;
    std::unique_ptr<CEntryReader> m_reader;
    std::unique_ptr<unsigned char[]> m_buffer;
    PackageCheck m_result;
    ZipDirectory m_directory;
    // The entries to read: its own directory's, or for a tail those of the scan it
    // was split from; read up to m_end.
    const std::vector<ZipCentralEntry>* m_list = &m_directory.entries;
    std::size_t m_end = 0;
    std::vector<EntryFacts> m_entries;
    std::size_t m_next = 0;
    bool m_done = false;
    bool m_stopped = false;  // the package's data could not be read on
    bool m_quietSkip = false;  // a later part: its first skip is not progress
};

// One entry whose data is being decoded.
struct CPackageScan::Pending {
    const ZipCentralEntry* entry = nullptr;
    std::string where;
    std::unique_ptr<CEntryDecoder> decoder;
    std::uint64_t left = 0;
};

void ReadEntriesInStep(const std::vector<CPackageScan*>& scans, unsigned threads = 1);

// Compares the local header of an entry with its central directory record.
void CompareLocalHeader(const ZipLocalHeader& local, const ZipCentralEntry& central, const std::string& where,
                        CFaultLog& log);
