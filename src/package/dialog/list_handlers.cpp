#include <string>
#include <vector>

#include "dialog/media_name.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"

namespace {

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
