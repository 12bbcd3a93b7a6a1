// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/policy_document.h"

#include <cerrno>
#include <cstdio>
#include <tinyxml.h>

#include "archive/xml_save.h"
#include "policy/policy_kind.h"
#include "texts/texts.h"

const char* PolicyFileName(int kind) { return kPolicyKinds[kind - 1].fileName; }
bool PolicyListsVideos(int kind) { return kPolicyKinds[kind - 1].videos; }

Result<void> SavePolicyDocument(int kind, const std::vector<PolicyFile>& media, const std::string& path) {
    const PolicyKind& k = kPolicyKinds[kind - 1];
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    auto* root = new TiXmlElement("root");
    doc.LinkEndChild(root);
    root->SetAttribute("resolution", kPolicyResolution);
    root->SetAttribute("ver", kPolicyVer);
    root->SetAttribute("templet", kPolicyTemplet);
    auto* files = new TiXmlElement("files");
    root->LinkEndChild(files);
    auto* group = new TiXmlElement(k.group);
    files->LinkEndChild(group);
    for (std::size_t i = 0; i < media.size(); ++i) {
        auto* file = new TiXmlElement("file");
        group->LinkEndChild(file);
        file->SetAttribute("id", k.firstId + static_cast<int>(i));
        file->SetAttribute("file", media[i].name.c_str());
        file->SetAttribute("md5", media[i].md5.c_str());
        if (k.voice != 0) file->SetAttribute("voice", k.voice);
        file->SetAttribute("b_day", kPolicyFirstDay);
        file->SetAttribute("e_day", kPolicyLastDay);
        file->SetAttribute("elipse", kPolicyElipse);
        file->SetAttribute("loop", kPolicyLoop);
    }
    auto* play = new TiXmlElement(k.play);
    root->LinkEndChild(play);
    play->SetAttribute("id", k.playId);

    // Saved through a stream we close ourselves: a failed close means lost data.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return FailureFromErrno({}, path, FormatText(kWriteFailFormat, path));
    if (auto saved = SaveXmlDocument(doc, out); !saved)
        return Failure{{}, path, FormatText(kWriteFailFormat, path), saved.error().errorNumber};
    return {};
}
