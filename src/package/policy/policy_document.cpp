// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/policy_document.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tinyxml.h>

#include "archive/xml_save.h"
#include "policy/policy_kind.h"
#include "texts/texts.h"

namespace {

// The file elements are children of root > files > group.
constexpr int kFileDepth = 3;

// The document without its file elements: the declaration, the root and its values,
// the group (empty, or holding marker when one is given) and the play element.
std::unique_ptr<TiXmlDocument> Skeleton(const PolicyKind& k, const TiXmlElement* marker) {
    auto doc = std::make_unique<TiXmlDocument>();
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    auto* root = new TiXmlElement("root");
    doc->LinkEndChild(root);
    root->SetAttribute("resolution", kPolicyResolution);
    root->SetAttribute("ver", kPolicyVer);
    root->SetAttribute("templet", kPolicyTemplet);
    auto* files = new TiXmlElement("files");
    root->LinkEndChild(files);
    auto* group = new TiXmlElement(k.group);
    files->LinkEndChild(group);
    if (marker) group->InsertEndChild(*marker);
    auto* play = new TiXmlElement(k.play);
    root->LinkEndChild(play);
    play->SetAttribute("id", k.playId);
    return doc;
}

// What element prints at depth, as its parent prints it: a line break first.
bool ChildBytes(const TiXmlElement& element, int depth, std::string& bytes) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&data, &size);
    if (!stream) return false;
    std::fputc('\n', stream);
    element.Print(stream, depth);
    const bool closed = std::fclose(stream) == 0;
    std::unique_ptr<char, void (*)(void*)> owned(data, &std::free);
    if (!closed || !data) return false;
    bytes.assign(data, size);
    return true;
}

// The bytes of the whole document before its first file element and after its last:
// the document printed with one stand-in element, cut around it. The printer is the
// one that prints every element, so the pieces join to the bytes of the whole tree.
bool Frame(const PolicyKind& k, std::string& head, std::string& tail) {
    const TiXmlElement marker("file");
    std::string whole, cut;
    if (!XmlDocumentBytes(*Skeleton(k, &marker), whole) || !ChildBytes(marker, kFileDepth, cut)) return false;
    const std::size_t at = whole.find(cut);
    if (at == std::string::npos) return false;
    head = whole.substr(0, at);
    tail = whole.substr(at + cut.size());
    return true;
}

// Writes through write onto raw and closes it: 0 when the file is complete, else the
// errno of the failure (EIO when none was told).
int Written(std::FILE* raw, const std::function<bool(std::FILE*)>& write) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, &std::fclose);
    errno = 0;
    bool written = write(file.get());
    written = std::fflush(file.get()) == 0 && !std::ferror(file.get()) && written;
    int error = written ? 0 : (errno ? errno : EIO);
    if (std::fclose(file.release()) != 0 && error == 0) error = errno ? errno : EIO;
    return error;
}

}  // namespace

const char* PolicyFileName(int kind) { return kPolicyKinds[kind - 1].fileName; }
bool PolicyListsVideos(int kind) { return kPolicyKinds[kind - 1].videos; }

Result<void> SavePolicyDocument(int kind, const std::vector<PolicyFile>& media, const std::string& path) {
    const PolicyKind& k = kPolicyKinds[kind - 1];
    // Saved through a stream we close ourselves: a failed close means lost data.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return FailureFromErrno({}, path, FormatText(kWriteFailFormat, path));
    // Without files the group prints as an empty element: the small tree is printed whole.
    if (media.empty()) {
        if (auto saved = SaveXmlDocument(*Skeleton(k, nullptr), out); !saved)
            return Failure{{}, path, FormatText(kWriteFailFormat, path), saved.error().errorNumber};
        return {};
    }
    // A long list is never held as a tree (it would take a kilobyte and more per file):
    // the frame, then one element at a time, printed where the tree would print it.
    std::string head, tail;
    const bool framed = Frame(k, head, tail);
    const int error = Written(out, [&](std::FILE* file) {
        if (!framed || std::fputs(head.c_str(), file) < 0) return false;
        TiXmlElement element("file");
        // Set in the order they print; for each file only the values change.
        element.SetAttribute("id", k.firstId);
        element.SetAttribute("file", "");
        element.SetAttribute("md5", "");
        if (k.voice != 0) element.SetAttribute("voice", k.voice);
        element.SetAttribute("b_day", kPolicyFirstDay);
        element.SetAttribute("e_day", kPolicyLastDay);
        element.SetAttribute("elipse", kPolicyElipse);
        element.SetAttribute("loop", kPolicyLoop);
        for (std::size_t i = 0; i < media.size(); ++i) {
            element.SetAttribute("id", k.firstId + static_cast<int>(i));
            element.SetAttribute("file", media[i].name.c_str());
            element.SetAttribute("md5", media[i].md5.c_str());
            if (std::fputc('\n', file) == EOF) return false;
            element.Print(file, kFileDepth);
        }
        return std::fputs(tail.c_str(), file) >= 0;
    });
    // The frame cannot be made only when memory runs out.
    if (error != 0 || !framed)
        return Failure{{}, path, FormatText(kWriteFailFormat, path), framed ? error : ENOMEM};
    return {};
}
