// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "policy/policy_kind.h"
#include "verify/entry_facts.h"
#include "verify/fault_log.h"
#include "verify/xml_parse.h"

// One "file" record of a play-policy document.
struct PolicyRecord {
    std::string file;
    std::optional<std::string> md5;
};

// Reads a play-policy document and checks its own structure and fixed values (faults
// go to log, under where); its records come back in order. False when the text is
// not a document at all (that fault is logged too).
bool ReadPolicyDocument(const PolicyKind& kind, const std::string& text, std::size_t maxRecords,
                        const std::string& where, CFaultLog& log, std::vector<PolicyRecord>& records);

// One "File" record of a package's manifest, attributes as found.
struct ManifestEntryRecord {
    std::optional<std::string> name, src, dest, md5, ver, date, size;
    // Src and Name joined: the entry it describes.
    std::string Path() const { return src.value_or("") + name.value_or(""); }
};

// "Package.xml" read: the declaration, then File elements only. The parsed tree stays
// while the records are checked, so no second copy of them is made.
class CManifestReader {
public:
    // False when the text is not a document (the fault is logged).
    bool Read(const std::string& text, std::size_t maxRecords, const std::string& where, CFaultLog& log);
    std::size_t Count() const { return m_records.size(); }
    ManifestEntryRecord Record(std::size_t index) const;

private:
    XmlTree m_doc;
    std::vector<std::size_t> m_records;
};

// Checks one record against the entry it names.
void CheckManifestRecord(const ManifestEntryRecord& record, const EntryFacts& entry, const std::string& where,
                         CFaultLog& log);
