// SPDX-License-Identifier: GPL-3.0-or-later
#include "manifest_record.h"

#include <tinyxml.h>

#include "md5.h"
#include "xml_save.h"

std::unique_ptr<TiXmlDocument> NewManifest() {
    auto doc = std::make_unique<TiXmlDocument>();
    // Only the declaration is added here. File elements are later appended beside it at the top
    // level.
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    return doc;
}

RecordPath SplitRecordPath(const std::string& path) {
    auto slash = path.rfind('/');
    // Without a '/', the whole path is the name and Src is empty. "a/b/c.txt" gives name "c.txt"
    // and src "a/b/".
    if (slash == std::string::npos) return {path, {}};
    return {path.substr(slash + 1), path.substr(0, slash + 1)};
}

std::string FormatRecordDate(std::time_t when, bool utc) {
    std::tm local{};
    if (utc)
        gmtime_r(&when, &local);
    else
        localtime_r(&when, &local);
    char text[32];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // The formatted text is 19 characters. strftime returns 0 when the text does not fit, which
    // would give an empty string.
    return std::string(text, n);
}

TiXmlElement* AppendRecord(TiXmlDocument& doc, const ManifestRecord& rec) {
    auto* element = new TiXmlElement("File");
    // Once linked, the element is owned and freed by doc.
    doc.LinkEndChild(element);
    RecordPath split = SplitRecordPath(rec.path);
    element->SetAttribute("Name", split.name);
    element->SetAttribute("Src", split.src);
    element->SetAttribute("Dest", rec.dest);
    element->SetAttribute("MD5", MD5ToUpper(rec.md5));
    element->SetAttribute("Ver", rec.ver);
    // Date and Size are written only when present, so their attributes are missing otherwise.
    if (rec.date) element->SetAttribute("Date", FormatRecordDate(*rec.date, rec.utc));
    // Text form: the true length also at 2 GiB and beyond (same digits below).
    if (rec.size) element->SetAttribute("Size", std::to_string(*rec.size));
    return element;
}

std::string ManifestHeadBytes() {
    std::string bytes;
    return XmlDocumentBytes(*NewManifest(), bytes) ? bytes : std::string();
}

std::string ManifestRecordBytes(const ManifestRecord& rec) {
    TiXmlDocument doc;
    // A document holding just this one record prints exactly that record's line.
    AppendRecord(doc, rec);
    std::string bytes;
    return XmlDocumentBytes(doc, bytes) ? bytes : std::string();
}
