// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/document_check.h"

#include "models/device_model.h"
#include "verify/xml_parse.h"

namespace {

// Reads the two XML document kinds a package carries and checks them against fixed expectations,
// logging each fault under where and going on. ReadPolicyDocument parses with limits derived from
// the record count, checks the declaration, a single root with fixed attributes, its files and
// play children, then each file element, and returns one PolicyRecord per file element in document
// order. CManifestReader::Read keeps the parsed tree and the indices of top-level File elements.
// Record then builds a ManifestEntryRecord from one of them on demand, and CheckManifestRecord
// compares it with the facts of the entry it names.
std::string Found(const std::string* value) { return value ? Quoted(*value) : "none"; }

// The attribute must be present with exactly this value.
void Expect(const XmlElement& element, const char* attribute, const std::string& value, const std::string& label,
            const std::string& where, CFaultLog& log) {
    const std::string* found = element.Attribute(attribute);
    // A missing attribute and a wrong value both give one fault; the label prefix names the
    // element.
    if (!found || value != *found) log.Fault(where, label + attribute, Quoted(value), Found(found));
}

// The declaration must come first: version 1.0, encoding utf-8.
void CheckDeclaration(const XmlTree& doc, const std::string& where, CFaultLog& log) {
    // Without a declaration nothing more is checked; the comparisons are exact, so "UTF-8" is a
    // fault.
    if (!doc.declaration) {
        log.Fault(where, "declaration", "<?xml version=\"1.0\" encoding=\"utf-8\" ?> first", "none");
        return;
    }
    if (doc.declaration->version != "1.0")
        log.Fault(where, "declaration version", Quoted("1.0"), Quoted(doc.declaration->version));
    if (doc.declaration->encoding != "utf-8")
        log.Fault(where, "declaration encoding", Quoted("utf-8"), Quoted(doc.declaration->encoding));
}

}  // namespace

bool ReadPolicyDocument(const PolicyKind& kind, const std::string& text, std::size_t maxRecords,
                        const std::string& where, CFaultLog& log, std::vector<PolicyRecord>& records) {
    records.clear();
    XmlTree doc;
    std::string problem;
    // Only a text the parser rejects within these limits returns false; later problems are logged
    // and reading goes on where it can.
    if (!ParseXmlGuarded(text, LimitsForRecords(maxRecords), doc, problem)) {
        log.Fault(where, "XML", "a well-formed document", problem);
        return false;
    }
    CheckDeclaration(doc, where, log);
    auto name = [&doc](std::size_t e) -> const std::string& { return doc.elements[e].name; };
    const auto& top = doc.top;
    // Anything but exactly one top element named root returns false, since nothing below it can be
    // found.
    if (top.size() != 1 || name(top[0]) != "root") {
        log.Fault(where, "top element", "one element \"root\"",
                  top.empty() ? "none" : std::to_string(top.size()) + ", the first " + Quoted(name(top[0])));
        return false;
    }
    const XmlElement& root = doc.elements[top[0]];
    Expect(root, "resolution", kPolicyResolution, "root ", where, log);
    Expect(root, "ver", kPolicyVer, "root ", where, log);
    Expect(root, "templet", kPolicyTemplet, "root ", where, log);

    const auto parts = doc.Children(top[0]);
    // Wrong root children are logged but not fatal: the play id is still checked wherever the play
    // element appears, and files is looked up by name.
    if (parts.size() != 2 || name(parts[0]) != "files" || name(parts[1]) != kind.play) {
        std::string found;
        for (std::size_t e : parts) found += (found.empty() ? "" : ", ") + Quoted(name(e));
        log.Fault(where, "root children", "\"files\", " + Quoted(kind.play), found.empty() ? "none" : found);
    }
    for (std::size_t play : parts)
        if (name(play) == kind.play)
            Expect(doc.elements[play], "id", std::to_string(kind.playId), std::string(kind.play) + " ", where, log);

    const std::size_t files = doc.FirstChild(top[0], "files");
    const auto groups = files != kNoXmlNode ? doc.Children(files) : std::vector<std::size_t>{};
    // When the first of several groups has the expected name, it is still read; with no group or
    // another name first, true comes back with no records.
    if (groups.size() != 1 || name(groups[0]) != kind.group) {
        log.Fault(where, "files children", "one element " + Quoted(kind.group),
                  groups.empty() ? "none" : std::to_string(groups.size()) + ", the first " + Quoted(name(groups[0])));
        if (groups.empty() || name(groups[0]) != kind.group) return true;
    }

    int index = 0;
    for (std::size_t at : doc.Children(groups[0])) {
        const XmlElement& file = doc.elements[at];
        const std::string* fileName = file.Attribute("file");
        // Nameless files are labelled by position among file elements, as #1, #2.
        const std::string label =
            "file " + (fileName && !fileName->empty() ? Quoted(*fileName) : "#" + std::to_string(index + 1)) + " ";
        if (file.name != "file") {
            log.Fault(where, "element in " + std::string(kind.group), Quoted("file"), Quoted(file.name));
            continue;
        }
        // index counts only file elements, so ids run on from firstId over them: with firstId 1
        // the third file must have id 3.
        Expect(file, "id", std::to_string(kind.firstId + index), label, where, log);
        if (!fileName || fileName->empty()) log.Fault(where, label + "file", "the name of a media entry", Found(fileName));
        const std::string* md5 = file.Attribute("md5");
        if (!md5) log.Fault(where, label + "md5", "the entry's MD5", "none");
        // A voice of 0 in the kind means the attribute must be absent.
        if (kind.voice != 0) {
            Expect(file, "voice", std::to_string(kind.voice), label, where, log);
        } else if (const std::string* voice = file.Attribute("voice")) {
            log.Fault(where, label + "voice", "none", Quoted(*voice));
        }
        Expect(file, "b_day", kPolicyFirstDay, label, where, log);
        Expect(file, "e_day", kPolicyLastDay, label, where, log);
        Expect(file, "elipse", std::to_string(kPolicyElipse), label, where, log);
        Expect(file, "loop", std::to_string(kPolicyLoop), label, where, log);
        // A record is returned for each file element even after faults, with an empty name or no
        // md5 when those are missing.
        PolicyRecord record;
        record.file = fileName ? *fileName : "";
        if (md5) record.md5 = *md5;
        records.push_back(std::move(record));
        ++index;
    }
    return true;
}

bool CManifestReader::Read(const std::string& text, std::size_t maxRecords, const std::string& where,
                           CFaultLog& log) {
    // Records from an earlier Read are dropped first.
    m_records.clear();
    std::string problem;
    if (!ParseXmlGuarded(text, LimitsForRecords(maxRecords), m_doc, problem)) {
        log.Fault(where, "XML", "a well-formed document", problem);
        return false;
    }
    CheckDeclaration(m_doc, where, log);
    // Only top-level elements are looked at; each File is kept as its index into m_doc, anything
    // else is logged.
    for (std::size_t e : m_doc.top) {
        if (m_doc.elements[e].name == "File")
            m_records.push_back(e);
        else
            log.Fault(where, "element", Quoted("File"), Quoted(m_doc.elements[e].name));
    }
    return true;
}

ManifestEntryRecord CManifestReader::Record(std::size_t index) const {
    // at() throws std::out_of_range for an index not below Count().
    const XmlElement& e = m_doc.elements[m_records.at(index)];
    auto get = [&e](const char* name) -> std::optional<std::string> {
        const std::string* v = e.Attribute(name);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    // Fields in the struct's order; an absent attribute is nullopt, which the checks tell apart
    // from an empty value.
    return {get("Name"), get("Src"), get("Dest"), get("MD5"), get("Ver"), get("Date"), get("Size")};
}

void CheckManifestRecord(const ManifestEntryRecord& record, const EntryFacts& entry, const std::string& where,
                         CFaultLog& log) {
    const std::string label = "record " + Quoted(entry.name) + " ";
    auto expect = [&](const char* field, const std::optional<std::string>& found, const std::string& value) {
        // An absent attribute never equals a value, so it is logged as none.
        if (found != value) log.Fault(where, label + field, Quoted(value), found ? Quoted(*found) : "none");
    };
    // Name and Src split the entry path at its last '/', so Path() rebuilds the entry name from a
    // matching record.
    expect("Name", record.name, BaseName(entry.name));
    expect("Src", record.src, FolderPart(entry.name));
    expect("Dest", record.dest, kDeviceMediaFolder);
    expect("Ver", record.ver, kPackageVersion);
    // MD5 and Size are compared only for a decoded entry; otherwise they need only be present.
    if (entry.decoded) {
        expect("MD5", record.md5, entry.md5);
        expect("Size", record.size, std::to_string(entry.size));
    } else {
        // The entry could not be read (its own fault says why); the record must still be whole.
        if (!record.md5) log.Fault(where, label + "MD5", "the entry's MD5", "none");
        if (!record.size) log.Fault(where, label + "Size", "the entry's size", "none");
    }
    // The date must be present and pass IsRecordDate whether or not the entry decoded.
    if (!record.date || !IsRecordDate(*record.date))
        log.Fault(where, label + "Date", "a date \"YYYY-MM-DD HH:MM:SS\"", record.date ? Quoted(*record.date) : "none");
}
