#include <set>
#include <string>
#include <vector>

#include "dialog/media_name.h"
#include "dialog/media_type.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"

namespace {

// The names the list's rows carry, as GeneratedName compares them.
std::set<std::string> NamesInUse(const CMediaList& list) {
    std::set<std::string> taken;
    for (int row = 0, count = list.GetItemCount(); row < count; ++row)
        taken.insert(NameKey(list.GetItemText(row, 0)));
    return taken;
}

// filter: the panel's filter for files from the file dialog, nullptr when the caller
// has named the list outright.
void AddFiles(IWindowLayer& window, CMediaList& list, const char* prefix,
              const std::vector<std::string>& paths, const char* filter = nullptr) {
    std::set<std::string> taken = NamesInUse(list);
    for (const auto& path : paths) {
        if (path.empty()) continue;
        std::string extension = ExtensionOf(path);
        if (extension.empty()) {
            window.ShowMessage(FormatText(kNoExtensionFormat, path));
            continue;
        }
        if (filter && !BelongsToList(path, filter)) {
            window.ShowMessage(FormatText(kNotListTypeFormat, path));
            continue;
        }
        // Numbered by the row count; rows keep their names on delete, so the count can
        // repeat a listed name, and only then is the next free number taken.
        const int count = list.GetItemCount();
        const std::string name = GeneratedName(prefix, static_cast<std::size_t>(count), extension, taken);
        taken.insert(NameKey(name));
        int row = list.InsertItem(count, name);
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
    AddFiles(m_window, m_listVideo, "TavroVideo", m_window.ChooseFiles(kVideoFilter), kVideoFilter);
}

void CPackagerDlg::OnAddPicture() {
    if (IsBusy()) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    AddFiles(m_window, m_listPicture, "TavroPicture", m_window.ChooseFiles(kPictureFilter),
             kPictureFilter);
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
