#pragma once

#include <cstdint>
#include <vector>

#include "models/device_model.h"
#include "verify/descriptor_check.h"
#include "verify/entry_facts.h"
#include "verify/fault_log.h"
#include "archive/zip_layout.h"

class CBundleFile;

// Limits that keep the check's memory bounded whatever the bundle holds.
inline constexpr std::uint64_t kMaxPackageDirectory = 4u << 20;  // a package's central directory
inline constexpr std::size_t kMaxDocument = 4u << 20;            // a policy document or manifest

struct PackageCheck {
    PackageFacts facts;             // what its descriptor must say
    bool opened = false;            // its entries could be listed
    std::vector<EntryFacts> media;  // its media entries in order (no content)
};

// Checks one model's update package, stored in the bundle entry `entry` whose data
// starts at dataOffset: read once whole (size, CRC, MD5, directory), then entry by
// entry (password, inflate, CRC), then its manifest and policy documents against
// the entries. Faults and a note go to log.
PackageCheck CheckPackage(CBundleFile& file, const ZipCentralEntry& entry, std::uint64_t dataOffset,
                          const DeviceModel& model, CFaultLog& log);

// Compares the local header of an entry with its central directory record.
void CompareLocalHeader(const ZipLocalHeader& local, const ZipCentralEntry& central, const std::string& where,
                        CFaultLog& log);
