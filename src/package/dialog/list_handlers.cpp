#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "dialog/media_name.h"
#include "dialog/media_type.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"

namespace {

// The number a generated name of this list carries ("TavroVideo12.mp4" gives 12), or
// -1 for any other text.
long NumberIn(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    long number = -1;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end == first || end == last || *end != '.') return -1;
    return number;
}

// The numbers the list's generated names carry.
std::set<long> NumbersInUse(const CMediaList& list, const std::string& prefix) {
    std::set<long> used;
    for (int row = 0, count = list.GetItemCount(); row < count; ++row)
        used.insert(NumberIn(list.GetItemText(row, 0), prefix));
    return used;
}

// filter: the panel's filter for files from the file dialog, nullptr when the caller
// has named the list outright.
void AddFiles(IWindowLayer& window, CMediaList& list, const char* prefix,
              const std::vector<std::string>& paths, const char* filter = nullptr) {
    std::set<long> used = NumbersInUse(list, prefix);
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
        // The row count, or the next number above it that no row's name carries: rows
        // keep their names on delete, so the count alone can repeat a listed name.
        const int count = list.GetItemCount();
        long n = count;
        while (used.count(n)) ++n;
        used.insert(n);
        int row = list.InsertItem(count, prefix + std::to_string(n) + '.' + extension);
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
