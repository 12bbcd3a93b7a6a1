#include "policy/policy_document.h"

#include <cerrno>
#include <cstdio>
#include <tinyxml.h>

#include "archive/xml_save.h"

namespace {

struct PolicyKind {
    const char* fileName;
    bool videos;
    const char* group;
    int firstId;
    int voice;  // 0: no "voice" attribute
    const char* play;
    int playId;
};

constexpr PolicyKind kPolicyKinds[] = {
    {"Policy2.xml", true, "media", 100000, 50, "media_play", 1},
    {"Policy1.xml", false, "pic", 200000, 0, "pic_play", 2},
    {"media_policy.config", true, "media", 100000, 100, "media_play", 1},
    {"picture_policy.config", false, "pic", 200000, 0, "pic_play", 2},
};

}  // namespace

const char* PolicyFileName(int kind) { return kPolicyKinds[kind - 1].fileName; }
bool PolicyListsVideos(int kind) { return kPolicyKinds[kind - 1].videos; }

bool SavePolicyDocument(int kind, const std::vector<JobRow>& rows, const std::vector<SourceDigest>& digests,
                        const std::string& path) {
    const PolicyKind& k = kPolicyKinds[kind - 1];
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    auto* root = new TiXmlElement("root");
    doc.LinkEndChild(root);
    root->SetAttribute("resolution", "1080*1920");
    root->SetAttribute("ver", "8888888888");
    root->SetAttribute("templet", "p1f5d83ojs1edj1agd1nvh1nhi1gg53.zip");
    auto* files = new TiXmlElement("files");
    root->LinkEndChild(files);
    auto* group = new TiXmlElement(k.group);
    files->LinkEndChild(group);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* file = new TiXmlElement("file");
        group->LinkEndChild(file);
        file->SetAttribute("id", k.firstId + static_cast<int>(i));
        file->SetAttribute("file", rows[i].name.c_str());
        file->SetAttribute("md5", digests[i].md5.c_str());
        if (k.voice != 0) file->SetAttribute("voice", k.voice);
        file->SetAttribute("b_day", "19700101");
        file->SetAttribute("e_day", "20990101");
        file->SetAttribute("elipse", 30);
        file->SetAttribute("loop", 1);
    }
    auto* play = new TiXmlElement(k.play);
    root->LinkEndChild(play);
    play->SetAttribute("id", k.playId);

    // Saved through a stream we close ourselves: a failed close means lost data.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    return out && SaveXmlDocument(doc, out);
}
