#include <string>
#include <vector>

#include "dialog/packager_dlg.h"
#include "dialog/texts.h"

namespace {

// The extension of the file-name part: split at '.', empty pieces dropped, the last
// piece when there are at least two. A dot in a folder name never counts, so a
// generated name can never point into another folder.
std::string ExtensionOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        if (dot > start) pieces.push_back(name.substr(start, dot - start));
        start = dot + 1;
    }
    return pieces.size() >= 2 ? pieces.back() : std::string();
}

void AddFiles(IWindowLayer& window, CMediaList& list, const char* prefix,
              const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (path.empty()) continue;
        std::string extension = ExtensionOf(path);
        if (extension.empty()) {
            window.ShowMessage(FormatText(kNoExtensionFormat, path));
            continue;
        }
        int n = list.GetItemCount();
        int row = list.InsertItem(n, prefix + std::to_string(n) + '.' + extension);
        if (row >= 0) list.SetItemText(row, 1, path);
    }
}

void DeleteSelected(IWindowLayer& window, CMediaList& list, const char* hint) {
    if (list.GetSelectedCount() == 0) {
        window.ShowMessage(hint);
        return;
    }
    // From the top again after every deletion: all selected rows go, top to bottom.
    for (int row = list.GetFirstSelectedItem(); row >= 0; row = list.GetFirstSelectedItem())
        list.DeleteItem(row);
}

}  // namespace

void CPackagerDlg::AddVideoFiles(const std::vector<std::string>& paths) {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    AddFiles(m_window, m_listVideo, "TavroVideo", paths);
}

void CPackagerDlg::AddPictureFiles(const std::vector<std::string>& paths) {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    AddFiles(m_window, m_listPicture, "TavroPicture", paths);
}

void CPackagerDlg::OnAddVideo() {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    AddVideoFiles(m_window.ChooseFiles(kVideoFilter));
}

void CPackagerDlg::OnAddPicture() {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    AddPictureFiles(m_window.ChooseFiles(kPictureFilter));
}

void CPackagerDlg::OnDeleteVideo() {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    DeleteSelected(m_window, m_listVideo, kDeleteVideoHint);
}

void CPackagerDlg::OnDeletePicture() {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    DeleteSelected(m_window, m_listPicture, kDeletePictureHint);
}

void CPackagerDlg::OnDeleteAllVideos() {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    m_listVideo.DeleteAllItems();
}

void CPackagerDlg::OnDeleteAllPictures() {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    m_listPicture.DeleteAllItems();
}
