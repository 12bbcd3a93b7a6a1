// SPDX-License-Identifier: GPL-3.0-or-later
// The window's list files, undo steps, row moves, totals and the room check.
#include <cstring>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>

#include "elided_label.h"
#include "texts/texts.h"
#include "ui_translations.h"
#include "list_edit_command.h"
#include "media_list_view.h"
#include "message_box.h"
#include "packager_window.h"
#include "path_text.h"
#include "playlist/list_file.h"
#include "playlist/room_check.h"

namespace {

// Both AddRecent and FillRecentMenu go through this per-user store, so they read and write the
// same recent list.
QSettings Settings() {
    return QSettings(QSettings::UserScope, QString::fromUtf8(CPackagerWindow::kSettingsOrganization),
                     QString::fromUtf8(CPackagerWindow::kSettingsApplication));
}

// The operator's text, then the system's reason on a line of its own.
QString FailureLines(const Failure& failure) {
    QString text = QString::fromStdString(failure.message);
    // An errorNumber of 0 means there is no system reason, and only the message is shown.
    if (failure.errorNumber != 0) text += '\n' + QString::fromLocal8Bit(std::strerror(failure.errorNumber));
    return text;
}

// Turns the list's items into file rows, keeping their order. ItemsOf below does the reverse for
// reading.
std::vector<ListRow> RowsOf(const CMediaList& list) {
    std::vector<ListRow> rows;
    for (auto& item : list.GetItems()) rows.push_back({std::move(item.name), std::move(item.source)});
    return rows;
}

std::vector<CMediaList::Item> ItemsOf(const std::vector<ListRow>& rows) {
    std::vector<CMediaList::Item> items;
    for (const ListRow& row : rows) items.push_back({row.name, row.source});
    return items;
}

}  // namespace

// Snapshots the list before and after the change. A step is pushed only when the items differ, so
// a move that changes nothing, such as moving the top row up, leaves no empty undo step. The stack
// owns the pushed command.
void CPackagerWindow::Edit(Panel& panel, const QString& text, const std::function<void()>& change) {
    CListEditCommand::State before = CListEditCommand::Take(*panel.list);
    change();
    CListEditCommand::State after = CListEditCommand::Take(*panel.list);
    if (after.items == before.items) return;
    m_undo->push(new CListEditCommand(*panel.list, std::move(before), std::move(after), text));
}

void CPackagerWindow::MoveRows(Panel& panel, int delta) {
    if (m_lists.Busy()) return PresentMessage(Tr(kBusyMessage));
    // A negative delta moves the selection up and is labelled as such in the undo history.
    Edit(panel, Tr(delta < 0 ? kMoveUpText : kMoveDownText), [&] { panel.list->ShiftSelected(delta); });
    // The keyboard goes on from the first moved row.
    const std::vector<int> selected = panel.list->GetSelectedItems();
    // NoUpdate moves the current index without changing which rows are selected.
    if (!selected.empty())
        panel.view->selectionModel()->setCurrentIndex(panel.model->index(selected.front(), 0),
                                                      QItemSelectionModel::NoUpdate);
}

void CPackagerWindow::DragRows(Panel& panel, const std::vector<int>& rows, int to) {
    if (m_lists.Busy()) return PresentMessage(Tr(kBusyMessage));
    Edit(panel, Tr(kMoveStep), [&] { panel.list->MoveItems(rows, to); });
}

void CPackagerWindow::DeleteAll(Panel& panel, void (CPackagerWindow::*handler)()) {
    const int rows = panel.list->GetItemCount();
    // The question is asked only above kDeleteAllQuietRows rows. Smaller lists are cleared at
    // once, since the step can be undone.
    if (!m_lists.Busy() && rows > kDeleteAllQuietRows) {
        QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption),
                        Tr(kDeleteAllQuestion).arg(rows), QMessageBox::NoButton, this);
        box.setObjectName("deleteAllQuestion");
        box.setTextFormat(Qt::PlainText);
        QPushButton* remove = box.addButton(Tr(kDeleteText), QMessageBox::DestructiveRole);
        QPushButton* back = box.addButton(Tr(kBackText), QMessageBox::RejectRole);
        // Back is both default and escape, so Enter or Esc keeps the rows.
        box.setDefaultButton(back);
        box.setEscapeButton(back);
        FitTitle(box);
        RunBox(box);
        // Any answer but Delete, closing the box included, keeps the rows.
        if (box.clickedButton() != remove) return;
    }
    // The handler runs inside Edit, so clearing the whole list is one undo step.
    Edit(panel, Tr(kDeleteAllStep), [this, handler] { (this->*handler)(); });
}

void CPackagerWindow::Undo() {
    // Undo and redo are refused while the lists are busy, so the history is not applied under a
    // running change.
    if (m_lists.Busy()) return PresentMessage(Tr(kBusyMessage));
    m_undo->undo();
}

void CPackagerWindow::Redo() {
    if (m_lists.Busy()) return PresentMessage(Tr(kBusyMessage));
    m_undo->redo();
}

bool CPackagerWindow::IsModified() const {
    // Example: in a new window, adding a row and deleting it leaves the stack unclean. With no
    // path and both lists empty, it still counts as unmodified.
    if (!m_undo->isClean() || m_dirty) {
        // Nothing worth keeping in an empty list that never was a file.
        return !m_listPath.isEmpty() || m_lists.Videos().GetItemCount() > 0 ||
               m_lists.Pictures().GetItemCount() > 0;
    }
    return false;
}

void CPackagerWindow::UpdateTitle() {
    const bool modified = IsModified();
    // An untouched window with no file shows just the plain title. Otherwise the title carries "*"
    // when modified and the file name, or the untitled text.
    if (m_listPath.isEmpty() && !modified) return setWindowTitle(Tr(kWindowTitle));
    const QString name = m_listPath.isEmpty() ? Tr(kUntitled) : QFileInfo(m_listPath).fileName();
    setWindowTitle(QString::fromUtf8(kTitleFormat)
                       .arg(modified ? QStringLiteral("*") : QString(), name, Tr(kWindowTitle)));
}

// True means the caller may go on. Save returns whatever SaveList gives, which is false if it is
// cancelled or fails. Discard returns true. Back or Esc returns false.
bool CPackagerWindow::MaybeSave() {
    if (!IsModified()) return true;
    const QString name = m_listPath.isEmpty() ? Tr(kUntitled) : QFileInfo(m_listPath).fileName();
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption),
                    Tr(kUnsavedQuestion).arg(name), QMessageBox::NoButton, this);
    box.setObjectName("unsavedQuestion");
    box.setTextFormat(Qt::PlainText);
    QPushButton* save = box.addButton(Tr(kSaveText), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(Tr(kDiscardText), QMessageBox::DestructiveRole);
    QPushButton* back = box.addButton(Tr(kBackText), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(back);
    FitTitle(box);
    RunBox(box);
    if (box.clickedButton() == save) return SaveList();
    return box.clickedButton() == discard;
}

QString CPackagerWindow::ChooseList(bool save) {
    QString start = m_listPath;
    // Starts from the open list's path, else the last folder used, else the working folder.
    if (start.isEmpty()) start = m_lastDir.isEmpty() ? FolderOf(m_workDir) : m_lastDir;
    // When set, m_listChooser answers in place of both file dialogs.
    if (m_listChooser) return m_listChooser(save, start);
    const QString filter = Tr(kListFilter);
    if (!save) return QFileDialog::getOpenFileName(this, Tr(kOpenListTitle), start, filter);
    QFileDialog dialog(this, Tr(kSaveListTitle), start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromLatin1(kListFileExtension + 1));
    // An empty string means the operator cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

bool CPackagerWindow::OpenList(const QString& path) {
    if (m_lists.Busy()) {
        PresentMessage(Tr(kBusyMessage));
        return false;
    }
    // Stops if the operator backs out or saving the current list fails.
    if (!MaybeSave()) return false;
    const QString full = QFileInfo(path).absoluteFilePath();
    // Read whole before anything changes: a bad file leaves the lists as they are.
    auto read = ReadListFile(ToBytes(full));
    if (!read) {
        PresentMessage(FailureLines(read.error()));
        return false;
    }
    const ListFile& list = read.value();
    m_lists.Videos().SetItems(ItemsOf(list.videos));
    m_lists.Pictures().SetItems(ItemsOf(list.pictures));
    // A file without a working folder keeps the one in use.
    if (!list.workDir.empty()) {
        const QString folder = FromBytes(list.workDir);
        const auto writable = CheckWritable(list.workDir);
        if (writable) {
            SetWorkDir(list.workDir);
        } else {
            // The rows are what matters; the build goes to the folder in use, and says so.
            const QString notice = Tr(kListWorkDirGoneFormat)
                                       .arg(folder, FolderOf(m_workDir));
            m_status->SetTexts({}, notice);
            m_status->setToolTip(notice);
        }
    }
    // The history is cleared so undo cannot reach into the previous list. With setClean and
    // m_dirty false, IsModified is false right after opening.
    m_undo->clear();
    m_undo->setClean();
    m_dirty = false;
    m_listPath = full;
    AddRecent(full);
    UpdateTitle();
    return true;
}

bool CPackagerWindow::SaveList() {
    if (m_listPath.isEmpty()) return SaveListAs();
    return WriteList(m_listPath);
}

bool CPackagerWindow::SaveListAs() {
    QString path = ChooseList(true);
    if (path.isEmpty()) return false;
    // The extension is added only when there is no suffix at all. Example: "show" gets it, while
    // "show.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QString::fromLatin1(kListFileExtension);
    return WriteList(QFileInfo(path).absoluteFilePath());
}

bool CPackagerWindow::WriteList(const QString& path) {
    ListFile list;
    // The folder is stored without its closing '/', as FolderOf gives it.
    list.workDir = ToBytes(FolderOf(m_workDir));
    list.videos = RowsOf(m_lists.Videos());
    list.pictures = RowsOf(m_lists.Pictures());
    // On a failed write, the path, the clean mark and the title are all left untouched.
    if (const auto written = WriteListFile(list, ToBytes(path)); !written) {
        PresentMessage(FailureLines(written.error()));
        return false;
    }
    m_undo->setClean();
    m_dirty = false;
    m_listPath = path;
    AddRecent(path);
    UpdateTitle();
    return true;
}

void CPackagerWindow::AddRecent(const QString& path) {
    QSettings settings = Settings();
    QStringList recent = settings.value(kRecentListsKey).toStringList();
    // Moves the path to the front without duplicates, capped at kRecentLists. Example: [a, b, c]
    // with b added becomes [b, a, c].
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentLists) recent.removeLast();
    settings.setValue(kRecentListsKey, recent);
}

void CPackagerWindow::FillRecentMenu() {
    // Rebuilt from settings each time, so it reflects lists saved from other windows too.
    m_recentMenu->clear();
    const QStringList recent = Settings().value(kRecentListsKey).toStringList();
    if (recent.isEmpty()) {
        m_recentMenu->addAction(Tr(kNoRecentLists))->setEnabled(false);
        return;
    }
    for (const QString& path : recent) {
        QAction* entry = m_recentMenu->addAction(QFileInfo(path).fileName());
        entry->setToolTip(path);
        entry->setStatusTip(path);
        // An entry is greyed out while a build runs or when its file is no longer there.
        entry->setEnabled(!m_running && QFileInfo(path).isFile());
        // The path is captured by value, so each entry opens its own file.
        connect(entry, &QAction::triggered, this, [this, path] { OpenList(path); });
    }
}

void CPackagerWindow::UpdateTotals(Panel& panel) {
    if (panel.totals == nullptr || !panel.model) return;
    panel.totals->setText(QString::fromStdString(TotalsText(panel.model->Totals(), panel.videos)));
}

bool CPackagerWindow::RoomForPack() {
    std::vector<std::string> sources;
    for (const CMediaList* list : {&m_lists.Videos(), &m_lists.Pictures()})
        for (auto& item : list->GetItems()) sources.push_back(std::move(item.source));
    // An empty list is the build's to refuse, with its own message.
    if (sources.empty() || m_workDir.empty()) return true;
    // Compares the size of all sources, from both lists, with the room in the working folder. A
    // shortfall shows the failure and stops the pack.
    const auto room = CheckRoom(ToBytes(FolderOf(m_workDir)), SourceBytes(sources));
    if (room) return true;
    PresentMessage(FailureLines(room.error()));
    return false;
}

bool CPackagerWindow::ConfirmCancel() {
    // An unstarted clock counts as 0 ms, so the job is cancelled without asking.
    const qint64 ran = m_jobClock.isValid() ? m_jobClock.elapsed() : 0;
    if (ran < kCancelAskAfterMs) return true;
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption),
                    Tr(kCancelQuestion).arg(ran / 1000), QMessageBox::NoButton, this);
    box.setObjectName("cancelQuestion");
    box.setTextFormat(Qt::PlainText);
    QPushButton* cancel = box.addButton(Tr(kCancelPackText), QMessageBox::DestructiveRole);
    QPushButton* goOn = box.addButton(Tr(kGoOnPacking), QMessageBox::RejectRole);
    // Go on is both default and escape, so a stray Enter or Esc never cancels.
    box.setDefaultButton(goOn);
    box.setEscapeButton(goOn);
    FitTitle(box);
    RunBox(box);
    // The build may have ended while the question was open.
    return m_running && box.clickedButton() == cancel;
}
