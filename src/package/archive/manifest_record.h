// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The "Package.xml" manifest: a declaration, then one File element per packed file,
// with no root element around them.
std::unique_ptr<TiXmlDocument> NewManifest();

// A path's Name (after the last '/') and Src (before it, with the '/'; empty when
// there is none).
struct RecordPath {
    std::string name;
    std::string src;
};
RecordPath SplitRecordPath(const std::string& path);

// "%Y-%m-%d %H:%M:%S" in local time (or UTC, for reproducible output).
std::string FormatRecordDate(std::time_t when, bool utc = false);

struct ManifestRecord {
    std::string path, dest, md5, ver;
    // Present only when the file could be opened for reading and writing.
    std::optional<std::time_t> date;
    std::optional<std::uint64_t> size;
    bool utc = false;  // the date in UTC rather than local time
};

// Appends the File element for rec to the manifest and returns it (owned by doc).
TiXmlElement* AppendRecord(TiXmlDocument& doc, const ManifestRecord& rec);

// The manifest's bytes piece by piece, exactly as the whole document prints (TinyXML
// prints each top-level node, then a line break): the declaration's line, then one
// line per record. A long list is then never held as a tree. Empty on failure.
std::string ManifestHeadBytes();
std::string ManifestRecordBytes(const ManifestRecord& rec);
