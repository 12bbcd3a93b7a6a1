#include "verify/document_check.h"

#include <tinyxml.h>

#include "models/device_model.h"
#include "verify/xml_parse.h"

namespace {

std::string Found(const char* value) { return value ? Quoted(value) : "none"; }

// The attribute must be present with exactly this value.
void Expect(const TiXmlElement& element, const char* attribute, const std::string& value, const std::string& label,
            const std::string& where, CFaultLog& log) {
    const char* found = element.Attribute(attribute);
    if (!found || value != found) log.Fault(where, label + attribute, Quoted(value), Found(found));
}

// The declaration must come first: version 1.0, encoding utf-8.
void CheckDeclaration(const TiXmlDocument& doc, const std::string& where, CFaultLog& log) {
    const TiXmlNode* first = doc.FirstChild();
    const TiXmlDeclaration* decl = first ? first->ToDeclaration() : nullptr;
    if (!decl) {
        log.Fault(where, "declaration", "<?xml version=\"1.0\" encoding=\"utf-8\" ?> first", "none");
        return;
    }
    if (std::string(decl->Version()) != "1.0")
        log.Fault(where, "declaration version", Quoted("1.0"), Quoted(decl->Version()));
    if (std::string(decl->Encoding()) != "utf-8")
        log.Fault(where, "declaration encoding", Quoted("utf-8"), Quoted(decl->Encoding()));
}

std::vector<const TiXmlElement*> ChildElements(const TiXmlNode& node) {
    std::vector<const TiXmlElement*> out;
    for (const TiXmlElement* e = node.FirstChildElement(); e; e = e->NextSiblingElement()) out.push_back(e);
    return out;
}

}  // namespace

bool ReadPolicyDocument(const PolicyKind& kind, const std::string& text, std::size_t maxRecords,
                        const std::string& where, CFaultLog& log, std::vector<PolicyRecord>& records) {
    records.clear();
    TiXmlDocument doc;
    std::string problem;
    if (!ParseXmlGuarded(text, maxRecords + 8, doc, problem)) {
        log.Fault(where, "XML", "a well-formed document", problem);
        return false;
    }
    CheckDeclaration(doc, where, log);
    const auto top = ChildElements(doc);
    if (top.size() != 1 || top[0]->ValueStr() != "root") {
        log.Fault(where, "top element", "one element \"root\"",
                  top.empty() ? "none" : std::to_string(top.size()) + ", the first " + Quoted(top[0]->ValueStr()));
        return false;
    }
    const TiXmlElement& root = *top[0];
    Expect(root, "resolution", kPolicyResolution, "root ", where, log);
    Expect(root, "ver", kPolicyVer, "root ", where, log);
    Expect(root, "templet", kPolicyTemplet, "root ", where, log);

    const auto parts = ChildElements(root);
    if (parts.size() != 2 || parts[0]->ValueStr() != "files" || parts[1]->ValueStr() != kind.play) {
        std::string found;
        for (const auto* e : parts) found += (found.empty() ? "" : ", ") + Quoted(e->ValueStr());
        log.Fault(where, "root children", "\"files\", " + Quoted(kind.play), found.empty() ? "none" : found);
    }
    for (const auto* play : parts)
        if (play->ValueStr() == kind.play) Expect(*play, "id", std::to_string(kind.playId), std::string(kind.play) + " ", where, log);

    const TiXmlElement* files = root.FirstChildElement("files");
    const auto groups = files ? ChildElements(*files) : std::vector<const TiXmlElement*>{};
    if (groups.size() != 1 || groups[0]->ValueStr() != kind.group) {
        log.Fault(where, "files children", "one element " + Quoted(kind.group),
                  groups.empty() ? "none" : std::to_string(groups.size()) + ", the first " + Quoted(groups[0]->ValueStr()));
        if (groups.empty() || groups[0]->ValueStr() != kind.group) return true;
    }

    int index = 0;
    for (const TiXmlElement* file : ChildElements(*groups[0])) {
        const char* name = file->Attribute("file");
        const std::string label = "file " + (name && *name ? Quoted(name) : "#" + std::to_string(index + 1)) + " ";
        if (file->ValueStr() != "file") {
            log.Fault(where, "element in " + std::string(kind.group), Quoted("file"), Quoted(file->ValueStr()));
            continue;
        }
        Expect(*file, "id", std::to_string(kind.firstId + index), label, where, log);
        if (!name || !*name) log.Fault(where, label + "file", "the name of a media entry", Found(name));
        const char* md5 = file->Attribute("md5");
        if (!md5) log.Fault(where, label + "md5", "the entry's MD5", "none");
        if (kind.voice != 0) {
            Expect(*file, "voice", std::to_string(kind.voice), label, where, log);
        } else if (const char* voice = file->Attribute("voice")) {
            log.Fault(where, label + "voice", "none", Quoted(voice));
        }
        Expect(*file, "b_day", kPolicyFirstDay, label, where, log);
        Expect(*file, "e_day", kPolicyLastDay, label, where, log);
        Expect(*file, "elipse", std::to_string(kPolicyElipse), label, where, log);
        Expect(*file, "loop", std::to_string(kPolicyLoop), label, where, log);
        PolicyRecord record;
        record.file = name ? name : "";
        if (md5) record.md5 = md5;
        records.push_back(std::move(record));
        ++index;
    }
    return true;
}

CManifestReader::CManifestReader() : m_doc(std::make_unique<TiXmlDocument>()) {}
CManifestReader::~CManifestReader() = default;

bool CManifestReader::Read(const std::string& text, std::size_t maxRecords, const std::string& where,
                           CFaultLog& log) {
    m_records.clear();
    std::string problem;
    if (!ParseXmlGuarded(text, maxRecords + 8, *m_doc, problem)) {
        log.Fault(where, "XML", "a well-formed document", problem);
        return false;
    }
    CheckDeclaration(*m_doc, where, log);
    for (const TiXmlElement* e : ChildElements(*m_doc)) {
        if (e->ValueStr() == "File")
            m_records.push_back(e);
        else
            log.Fault(where, "element", Quoted("File"), Quoted(e->ValueStr()));
    }
    return true;
}

ManifestEntryRecord CManifestReader::Record(std::size_t index) const {
    const TiXmlElement* e = m_records.at(index);
    auto get = [e](const char* name) -> std::optional<std::string> {
        const char* v = e->Attribute(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    return {get("Name"), get("Src"), get("Dest"), get("MD5"), get("Ver"), get("Date"), get("Size")};
}

void CheckManifestRecord(const ManifestEntryRecord& record, const EntryFacts& entry, const std::string& where,
                         CFaultLog& log) {
    const std::string label = "record " + Quoted(entry.name) + " ";
    auto expect = [&](const char* field, const std::optional<std::string>& found, const std::string& value) {
        if (found != value) log.Fault(where, label + field, Quoted(value), found ? Quoted(*found) : "none");
    };
    expect("Name", record.name, BaseName(entry.name));
    expect("Src", record.src, FolderPart(entry.name));
    expect("Dest", record.dest, kDeviceMediaFolder);
    expect("Ver", record.ver, kPackageVersion);
    if (entry.decoded) {
        expect("MD5", record.md5, entry.md5);
        expect("Size", record.size, std::to_string(entry.size));
    } else {
        // The entry could not be read (its own fault says why); the record must still be whole.
        if (!record.md5) log.Fault(where, label + "MD5", "the entry's MD5", "none");
        if (!record.size) log.Fault(where, label + "Size", "the entry's size", "none");
    }
    if (!record.date || !IsRecordDate(*record.date))
        log.Fault(where, label + "Date", "a date \"YYYY-MM-DD HH:MM:SS\"", record.date ? Quoted(*record.date) : "none");
}
