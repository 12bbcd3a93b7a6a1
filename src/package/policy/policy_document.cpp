#include <cstdio>
#include <string>
#include <tinyxml.h>
#include <unistd.h>
#include <vector>

#include "archive/xml_save.h"
#include "file_error.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"
#include "policy/policy_kind.h"

int CPackagerDlg::WritePolicyDocument(int kind) {
    const int videos = m_listVideo.GetItemCount();
    const int pictures = m_listPicture.GetItemCount();
    if (kind < 1 || kind > 4) return -1;
    const PolicyKind& k = kPolicyKinds[kind - 1];
    const CMediaList& list = k.videos ? m_listVideo : m_listPicture;
    const int count = k.videos ? videos : pictures;
    if (count < 1) return 0;
    if (m_szWorkDir.empty()) {
        m_window.ShowMessage(kNoWorkDirMessage);
        return -1;
    }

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
    for (int i = 0; i < count; ++i) {
        const std::string source = list.GetItemText(i, 1);
        std::string digest;
        try {
            digest = m_digests.Digest(source);
        } catch (const CFileException&) {
            // Nothing is saved: a document with a wrong digest would be worse than none.
            m_window.ShowMessage(FormatText(kReadFailFormat, source));
            return -1;
        }
        auto* file = new TiXmlElement("file");
        group->LinkEndChild(file);
        file->SetAttribute("id", k.firstId + i);
        file->SetAttribute("file", list.GetItemText(i, 0).c_str());
        file->SetAttribute("md5", digest.c_str());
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
    // A leftover of an earlier job is replaced; a media source is never overwritten.
    const std::string path = m_szWorkDir + k.fileName;
    const int fd = m_jobFiles.OpenForWriting(path, true);
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) ::close(fd);
        m_window.ShowMessage(FormatText(kWriteFailFormat, path));
        return -1;
    }
    if (!SaveXmlDocument(doc, out)) {
        m_jobFiles.Remove(path);
        m_window.ShowMessage(FormatText(kWriteFailFormat, path));
        return -1;
    }
    return 1;
}
