// SPDX-License-Identifier: GPL-3.0-or-later
#include "packager_window.h"

#include "window_texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QMenu>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include "about_dlg.h"
#include "app_icon.h"
#include "copy_dialog.h"
#include "elided_label.h"
#include "file_filter.h"
#include "lists/media_type.h"
#include "texts/texts.h"
#include "job/outcome_texts.h"
#include "job/pack_job.h"
#include "job/source_date_epoch.h"
#include "job_announcer.h"
#include "lists/pack_snapshot.h"
#include "models/device_model.h"
#include "playlist/room_check.h"
#include "media_list_view.h"
#include "message_box.h"
#include "open_files.h"
#include "path_text.h"
#include "status_line.h"
#include "ui_translations.h"
#include "verify/verify_bundle.h"

namespace {

// A new settings object for each call, in user scope under the window's organization and
// application names; every call reads and writes the same store.
QSettings Settings() {
    return QSettings(QSettings::UserScope, QString::fromUtf8(CPackagerWindow::kSettingsOrganization),
                     QString::fromUtf8(CPackagerWindow::kSettingsApplication));
}

}  // namespace

CPackagerWindow::CPackagerWindow(QWidget* parent) : QWidget(parent) {
    m_workDir = CurrentWorkDir();
    // The lists ask the runner whether a job is under way, so m_lists.Busy() also reflects the
    // runner.
    m_lists.SetBusyCheck([this] { return m_runner.Busy(); });
    m_undo = new QUndoStack(this);
    // The title follows the undo stack's clean state.
    connect(m_undo, &QUndoStack::cleanChanged, this, &CPackagerWindow::UpdateTitle);

    setWindowTitle(Tr(kWindowTitle));
    setWindowIcon(AppIcon());

    // Each panel's buttons come in a fixed order (add, delete selected, delete all); BuildPanel
    // wires them by index, so the order matters.
    static constexpr PanelButton kVideoButtons[3] = {
        {kAddVideoText, "addVideo", &CPackagerWindow::OnAddVideo},
        {kDeleteVideoText, "deleteVideo", &CPackagerWindow::OnDeleteVideo},
        {kDeleteAllVideosText, "deleteAllVideos", &CPackagerWindow::OnDeleteAllVideos},
    };
    static constexpr PanelButton kPictureButtons[3] = {
        {kAddPictureText, "addPicture", &CPackagerWindow::OnAddPicture},
        {kDeletePictureText, "deletePicture", &CPackagerWindow::OnDeletePicture},
        {kDeleteAllPicturesText, "deleteAllPictures", &CPackagerWindow::OnDeleteAllPictures},
    };

    // The two panels share the width; the operator moves the line between them.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("panels");
    // Dragging the handle can never shrink either panel to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(10);
    // Set before BuildPanel, which reads the flag to name the totals label and the move buttons.
    m_video.videos = true;
    m_picture.videos = false;
    m_splitter->addWidget(
        BuildPanel(m_video, m_lists.Videos(), MediaKind::Video, kVideoPanelTitle, "listVideo", kVideoButtons));
    m_splitter->addWidget(BuildPanel(m_picture, m_lists.Pictures(), MediaKind::Picture, kPicturePanelTitle,
                                     "listPicture", kPictureButtons));
    // Equal stretch factors: extra width goes half to each panel.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    // Each drop is forwarded with the panel it landed on, which picks the type filter and the
    // list.
    connect(m_video.view, &CMediaListView::filesDropped, this,
            [this](const QStringList& paths) { AddDropped(paths, true); });
    connect(m_picture.view, &CMediaListView::filesDropped, this,
            [this](const QStringList& paths) { AddDropped(paths, false); });

    // List files: open, save, save as, the recent ones; undo and redo.
    auto* openList = MakeButton(kOpenListText, "openList", this);
    openList->setToolTip(QStringLiteral("Ctrl+O"));
    connect(openList, &QPushButton::clicked, this, [this] {
        const QString path = ChooseList(false);
        if (!path.isEmpty()) OpenList(path);
    });
    auto* saveList = MakeButton(kSaveListText, "saveList", this);
    saveList->setToolTip(QStringLiteral("Ctrl+S"));
    connect(saveList, &QPushButton::clicked, this, &CPackagerWindow::SaveList);
    auto* saveAs = MakeButton(kSaveListAsText, "saveListAs", this);
    saveAs->setToolTip(QStringLiteral("Ctrl+Shift+S"));
    connect(saveAs, &QPushButton::clicked, this, &CPackagerWindow::SaveListAs);
    auto* recent = new QToolButton(this);
    recent->setObjectName("recentLists");
    recent->setText(Tr(kRecentListsText));
    recent->setPopupMode(QToolButton::InstantPopup);
    recent->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_recentMenu = new QMenu(recent);
    recent->setMenu(m_recentMenu);
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CPackagerWindow::FillRecentMenu);
    // Only the open button joins the buttons locked during a build; save, save as and the recent
    // menu stay usable.
    m_listButtons.push_back(openList);
    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(8);
    for (QWidget* widget : std::initializer_list<QWidget*>{openList, saveList, saveAs, recent}) listRow->addWidget(widget);
    listRow->addStretch(1);

    // Each shortcut is an action on the window, so it works wherever the focus is inside it. The
    // returned action lets the caller lock it as well.
    const auto shortcut = [this](QKeySequence keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Ctrl+O clicks the button and so runs the same handler; click does nothing while the button
    // is disabled.
    m_editActions.push_back(shortcut(QKeySequence::Open, [openList] { openList->click(); }));
    // Save and Save As are not kept in m_editActions, so they stay live during a build.
    shortcut(QKeySequence::Save, [this] { SaveList(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveListAs(); });
    m_editActions.push_back(shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(); }));
    QAction* redo = shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { Redo(); });
    // setShortcuts replaces the single key given above: Ctrl+Shift+Z and Ctrl+Y both redo.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_editActions.push_back(redo);

    // The bar and the status line under it keep their place while hidden, so nothing
    // jumps when a build starts.
    m_announcer = new CJobAnnouncer(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress");
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    QSizePolicy keepPlace = m_progress->sizePolicy();
    // The bar keeps its space while hidden, that is while progress is 0.
    keepPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepPlace);
    m_status = new CElidedLabel(this);
    m_status->setObjectName("status");
    // Ignored horizontally: a long status text is elided rather than widening the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // the bar sets the width
    auto* progressColumn = new QVBoxLayout;
    progressColumn->setSpacing(4);
    progressColumn->addWidget(m_progress);
    progressColumn->addWidget(m_status);
    auto* progressRow = new QHBoxLayout;
    progressRow->addStretch(1);
    // Stretches of 1, 2 and 1 give the bar and status line about half the row's width, centred.
    progressRow->addLayout(progressColumn, 2);
    progressRow->addStretch(1);

    m_workDirLabel = new CElidedLabel(this);
    m_workDirLabel->setObjectName("workDir");
    m_workDirLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Enough of the folder to tell it, however narrow the window.
    m_workDirLabel->setMinimumWidth(m_workDirLabel->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
    m_changeDir = MakeButton(kChangeWorkDirText, "changeWorkDir", this);
    m_changeDir->setToolTip(Tr(kChangeWorkDirTip));
    connect(m_changeDir, &QPushButton::clicked, this, &CPackagerWindow::ChangeWorkDir);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(10);
    folderRow->addWidget(m_workDirLabel);
    folderRow->addWidget(m_changeDir);
    folderRow->addStretch(1);

    m_pack = MakeButton(kPackText, "pack", this);
    // A click does not give it the focus, so Enter cannot land on 取消 by accident.
    m_pack->setFocusPolicy(Qt::TabFocus);
    m_pack->setMinimumWidth(m_pack->fontMetrics().horizontalAdvance(m_pack->text()) + 64);
    connect(m_pack, &QPushButton::clicked, this, &CPackagerWindow::OnPackClicked);
    m_verify = MakeButton(kVerifyText, "verify", this);
    m_verify->setToolTip(Tr(kVerifyTip));
    connect(m_verify, &QPushButton::clicked, this, &CPackagerWindow::OnVerifyClicked);
    m_copy = MakeButton(kCopyText, "copy", this);
    m_copy->setToolTip(Tr(kCopyTip));
    connect(m_copy, &QPushButton::clicked, this, &CPackagerWindow::OnCopyClicked);
    m_convert = MakeButton(kConvertText, "convert", this);
    m_convert->setToolTip(Tr(kConvertTip));
    connect(m_convert, &QPushButton::clicked, this, &CPackagerWindow::OnConvertClicked);
    m_undoConvert = MakeButton(kUndoConvertText, "undoConvert", this);
    m_undoConvert->setToolTip(Tr(kUndoConvertTip));
    connect(m_undoConvert, &QPushButton::clicked, this, &CPackagerWindow::OnUndoConvert);
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(12);
    actionRow->addWidget(m_pack);
    actionRow->addWidget(m_convert);
    actionRow->addWidget(m_undoConvert);
    actionRow->addWidget(m_verify);
    actionRow->addWidget(m_copy);

    auto* about = MakeButton(kAboutEntry, "about", this);
    about->setToolTip(QStringLiteral("F1"));
    connect(about, &QPushButton::clicked, this, &CPackagerWindow::ShowAbout);
    // F1 opens About from anywhere in the window, just as the button does.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CPackagerWindow::ShowAbout);

    // Pack button centred; the working folder to its left, About to its right.
    auto* bottom = new QGridLayout;
    bottom->addLayout(folderRow, 0, 0);
    // The two outer columns stretch equally, so the action row in the middle stays centred however
    // wide the folder label is.
    bottom->addLayout(actionRow, 0, 1, Qt::AlignCenter);
    bottom->addWidget(about, 0, 2, Qt::AlignRight);
    bottom->setColumnStretch(0, 1);
    bottom->setColumnStretch(2, 1);
    bottom->setHorizontalSpacing(18);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 10, 14, 10);
    root->addLayout(listRow);
    root->addSpacing(6);
    root->addWidget(m_splitter, 1);
    root->addSpacing(12);
    root->addLayout(progressRow);
    root->addSpacing(6);
    root->addLayout(bottom);

    // Progress 0 hides the bar and clears the status line. This must come before RestoreWorkDir,
    // which may put its notice in that line.
    ApplyProgress(0);
    RestoreWorkDir();
    ShowWorkDir();
    UpdateTitle();
    UpdateTotals(m_video);
    UpdateTotals(m_picture);

    // About the size of the original window (894 x 323 dialog units), within the screen.
    QSize size(1340, 560);
    // 1340 by 560 pixels, cut to 95% of the primary screen's available size where that is smaller,
    // and never below the layout's minimum hint. On a 1280 by 720 screen the width becomes 1216
    // and the height stays 560.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableSize() * 0.95);
    }
    resize(size.expandedTo(minimumSizeHint()));
}

CPackagerWindow::~CPackagerWindow() {
    // The undo stack, a child, goes after this object's own part is gone and signals
    // cleanChanged as it goes: nothing of it may reach this object any more.
    m_undo->disconnect(this);
    {
        // Set under the lock that worker-thread calls read. From here on, PresentMessage writes to
        // stderr instead of opening a box, and JobProgressed finds no hook.
        std::lock_guard lock(m_callMutex);
        m_closing = true;
        m_progressHook = nullptr;
    }
    // A running check is stopped and its thread joined before the members it uses go.
    if (m_verifying) EndVerify();
    StopVerifier();
    // Normally no job runs here (closing waits for it). If one does, it is stopped;
    // its observer calls only queue work here, so joining it cannot deadlock.
    m_runner.Cancel();
    // The job is asked to stop, then waited for, before the lists and views go.
    m_runner.Wait();
    // Detach the views before the lists go.
    m_video.view->setModel(nullptr);
    m_picture.view->setModel(nullptr);
    m_video.model.reset();
    m_picture.model.reset();
}

QPushButton* CPackagerWindow::MakeButton(const char* text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(Tr(text), parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);  // none of the buttons is the default one
    button->installEventFilter(this);  // Enter presses it, as Space does
    return button;
}

QWidget* CPackagerWindow::BuildPanel(Panel& panel, CMediaList& list, MediaKind kind, const char* title,
                                     const char* listName, const PanelButton (&buttons)[3]) {
    auto* box = new QGroupBox(Tr(title), this);
    // The panel holds a pointer to the list and owns the model. The lambdas below capture the
    // panel by reference, so it has to outlive the widgets, as a member does.
    panel.list = &list;
    panel.model = std::make_unique<CMediaListModel>(list, kind);
    connect(panel.model.get(), &CMediaListModel::probesChanged, this, &CPackagerWindow::OnProbesChanged);
    // Both slots run on the same signal, in connect order: OnProbesChanged may start a build
    // first, and the convert buttons are updated after.
    connect(panel.model.get(), &CMediaListModel::probesChanged, this, &CPackagerWindow::UpdateConvertButtons);
    panel.view = new CMediaListView(panel.model.get(), box);
    panel.view->setObjectName(listName);
    panel.totals = new QLabel(box);
    panel.totals->setObjectName(panel.videos ? "totalsVideo" : "totalsPicture");
    connect(panel.model.get(), &CMediaListModel::totalsChanged, this, [this, &panel] { UpdateTotals(panel); });

    // The buttons stay together at the top, however tall the list grows.
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
        auto* button = MakeButton(buttons[i].text, buttons[i].objectName, box);
        const auto handler = buttons[i].handler;
        // Index 0 adds, as one undoable step; 1 deletes the selected rows and then reselects; 2
        // deletes all.
        if (i == 0) {
            connect(button, &QPushButton::clicked, this, [this, &panel, handler] {
                Edit(panel, Tr(kAddStep), [this, handler] { (this->*handler)(); });
            });
        } else if (i == 1) {
            connect(button, &QPushButton::clicked, this, [this, &panel, handler] { DeleteRows(panel, handler); });
        } else {
            connect(button, &QPushButton::clicked, this, [this, &panel, handler] { DeleteAll(panel, handler); });
        }
        column->addWidget(button);
        m_listButtons.push_back(button);
    }
    column->addSpacing(8);
    // Object names differ by panel so each move button can be told apart.
    const char* upName = panel.videos ? "moveVideoUp" : "movePictureUp";
    const char* downName = panel.videos ? "moveVideoDown" : "movePictureDown";
    auto* up = MakeButton(kMoveUpText, upName, box);
    up->setToolTip(QString::fromUtf8(kMoveUpTip));
    auto* down = MakeButton(kMoveDownText, downName, box);
    down->setToolTip(QString::fromUtf8(kMoveDownTip));
    connect(up, &QPushButton::clicked, this, [this, &panel] { MoveRows(panel, -1); });
    connect(down, &QPushButton::clicked, this, [this, &panel] { MoveRows(panel, 1); });
    for (QPushButton* button : {up, down}) {
        column->addWidget(button);
        m_listButtons.push_back(button);
    }
    column->addStretch(1);
    // The Delete key follows the same path as the panel's delete button, reselection included.
    const auto deleteHandler = buttons[1].handler;
    connect(panel.view, &CMediaListView::deleteRequested, this,
            [this, &panel, deleteHandler] { DeleteRows(panel, deleteHandler); });
    connect(panel.view, &CMediaListView::moveRequested, this, [this, &panel](int delta) { MoveRows(panel, delta); });
    connect(panel.view, &CMediaListView::rowsDragged, this,
            [this, &panel](const std::vector<int>& rows, int to) { DragRows(panel, rows, to); });

    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(4);
    listColumn->addWidget(panel.view, 1);
    listColumn->addWidget(panel.totals);
    auto* layout = new QHBoxLayout(box);
    layout->addLayout(listColumn, 1);
    layout->addLayout(column);
    return box;
}

void CPackagerWindow::OnAddVideo() {
    // Refused with a message while the lists are busy, before any file dialog opens.
    if (m_lists.Busy()) return Tell({UiText(kBusyMessage)});
    // Adds from the dialog pass true; drops and opened files pass false through AddFiles.
    Tell(m_lists.Add(MediaKind::Video, ChooseFiles(kVideoFilter), true));
}

void CPackagerWindow::OnAddPicture() {
    if (m_lists.Busy()) return Tell({UiText(kBusyMessage)});
    Tell(m_lists.Add(MediaKind::Picture, ChooseFiles(kPictureFilter), true));
}

void CPackagerWindow::OnDeleteVideo() { Tell(m_lists.DeleteSelected(MediaKind::Video)); }
void CPackagerWindow::OnDeletePicture() { Tell(m_lists.DeleteSelected(MediaKind::Picture)); }
void CPackagerWindow::OnDeleteAllVideos() { Tell(m_lists.DeleteAll(MediaKind::Video)); }
void CPackagerWindow::OnDeleteAllPictures() { Tell(m_lists.DeleteAll(MediaKind::Picture)); }

void CPackagerWindow::AddFiles(MediaKind kind, const std::vector<std::string>& paths) {
    Tell(m_lists.Add(kind, paths, false));
}

// Each text gets its own box, one after another.
void CPackagerWindow::Tell(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) PresentMessage(QString::fromStdString(text));
}

void CPackagerWindow::DeleteRows(Panel& panel, void (CPackagerWindow::*handler)()) {
    // Read before the edit, because the delete changes both the busy state and the first selected
    // row.
    const bool busy = m_lists.Busy();
    const int first = panel.list->GetFirstSelectedItem();
    Edit(panel, Tr(kDeleteStep), [this, handler] { (this->*handler)(); });
    const int count = panel.list->GetItemCount();
    // No reselection when the delete was refused as busy, nothing was selected, the list is now
    // empty, or the list kept a selection. Otherwise, deleting rows 3 to 5 of 8 selects the new
    // row 3, and deleting rows 3 and 4 of 5 leaves 3 rows and selects row 2.
    if (busy || first < 0 || count == 0 || panel.list->GetSelectedCount() > 0) return;
    // The row that moved up into the first deleted row's place, or the new last row.
    panel.view->selectRow(std::min(first, count - 1));
}

bool CPackagerWindow::SetWorkDir(const std::string& dir) {
    // WorkDirFor checks the folder and gives the one to use. On failure the old folder stays and
    // the error is shown.
    const Result<std::string> usable = WorkDirFor(dir);
    if (usable) m_workDir = *usable;
    // Shown either way, so the label always matches the folder kept.
    ShowWorkDir();
    if (!usable) PresentMessage(QString::fromStdString(usable.error().message));
    return usable.ok();
}

void CPackagerWindow::RestoreWorkDir() {
    const QString saved = Settings().value(kWorkDirKey).toString();
    if (saved.isEmpty()) return;
    // A remembered folder that still exists is used if WorkDirFor accepts it; if it refuses, the
    // start folder stays and no notice is given.
    if (QFileInfo(saved).isDir()) {
        const Result<std::string> usable = WorkDirFor(ToBytes(saved));
        if (usable) m_workDir = *usable;
        return;
    }
    // A remembered folder that has gone leaves the start folder in place, and says so.
    const QString notice =
        Tr(kRememberedWorkDirGoneFormat).arg(saved, FolderOf(m_workDir));
    m_status->SetTexts({}, notice);
    m_status->setToolTip(notice);
}

void CPackagerWindow::ChangeWorkDir() {
    // Refused while a build runs.
    if (m_running) return;
    const QString current = FolderOf(m_workDir);
    // m_folderChooser, when set, replaces the dialog and gets the current folder to start from.
    QString chosen = m_folderChooser
                         ? m_folderChooser(current)
                         : QFileDialog::getExistingDirectory(this, Tr(kChooseWorkDirTitle), current);
    // An empty choice, as from a cancelled dialog, changes nothing.
    if (chosen.isEmpty()) return;
    // cleanPath drops a trailing separator and any . or .. parts before the folder is checked and
    // saved.
    chosen = QDir::cleanPath(chosen);
    // A folder the build could not write in is refused here, not at the end of a build.
    if (const auto writable = CheckWritable(ToBytes(chosen)); !writable) {
        PresentMessage(Tr(kWorkDirNotWritableFormat)
                           .arg(chosen, QString::fromLocal8Bit(std::strerror(writable.error().errorNumber))));
        return;
    }
    const std::string before = m_workDir;
    if (!SetWorkDir(ToBytes(chosen))) return;
    // Saved only once accepted, so a refused folder is never remembered.
    Settings().setValue(kWorkDirKey, chosen);
    // The list counts as changed only when the folder actually moved; picking the current one
    // again leaves it clean.
    if (m_workDir != before) {
        m_dirty = true;  // a list file keeps its working folder
        UpdateTitle();
    }
}

void CPackagerWindow::ShowWorkDir() {
    const QString lead = Tr(kWorkDirLead);
    // An empty folder means none is usable: the label says so, and the tooltip is cleared.
    if (m_workDir.empty()) {
        m_workDirLabel->SetTexts(lead, Tr(kWorkDirUnusable));
        m_workDirLabel->setToolTip(QString());
        return;
    }
    const QString folder = FromBytes(m_workDir);
    m_workDirLabel->SetTexts(lead, folder);
    m_workDirLabel->setToolTip(folder + Tr(kWorkDirTip));
    UpdateCopyButton();
}

void CPackagerWindow::UpdateCopyButton() {
    // Returns at once if the copy button has not been built yet.
    if (m_copy == nullptr) return;
    const bool bundle = !m_workDir.empty() &&
                        QFileInfo(QDir(FolderOf(m_workDir)).filePath(QString::fromUtf8(kBundleName))).isFile();
    // Enabled only while the bundle file is in the working folder and nothing else is under way:
    // no build, no check, no wait for probes and no runner job.
    m_copy->setEnabled(bundle && !m_running && !m_verifying && !m_waitingForProbes && !m_runner.Busy());
}

void CPackagerWindow::OnCopyClicked() {
    // Rechecked on click, since the bundle may have gone since the button was last updated.
    UpdateCopyButton();
    if (!m_copy->isEnabled()) return;
    const QString bundle = QDir(FolderOf(m_workDir)).filePath(QString::fromUtf8(kBundleName));
    CCopyDialog dialog(ToBytes(bundle), m_runner, this);
    // The box and copy presenters, when set, replace the modal boxes and the modal dialog.
    if (m_boxPresenter) dialog.SetBoxPresenter(m_boxPresenter);
    if (m_copyPresenter)
        m_copyPresenter(dialog);
    else
        dialog.exec();
}

void CPackagerWindow::SetProgressHook(ProgressHook hook) {
    // Under m_callMutex because JobProgressed reads the hook on the job's thread.
    std::lock_guard lock(m_callMutex);
    m_progressHook = std::move(hook);
}

void CPackagerWindow::ShowMessage(const std::string& text) {
    const QString message = QString::fromStdString(text);
    // On the window's thread the box opens directly. From any other thread the call blocks until
    // the box closes on the window's thread, so message, a local the lambda refers to, outlives
    // it.
    if (QThread::currentThread() == thread()) return PresentMessage(message);
    QMetaObject::invokeMethod(this, [this, &message] { PresentMessage(message); },
                              Qt::BlockingQueuedConnection);
}

void CPackagerWindow::PresentMessage(const QString& text) {
    bool closing;
    {
        std::lock_guard lock(m_callMutex);
        closing = m_closing;
    }
    // Once the destructor has begun, messages go to standard error and no box opens.
    if (closing) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kCaption), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // file names are not markup
    box.button(QMessageBox::Ok)->setText(Tr(kOkText));
    FitTitle(box);
    RunBox(box);
}

void CPackagerWindow::RunBox(QMessageBox& box) {
    // A presenter that takes the whole box comes first, then one that takes only its text;
    // otherwise the box runs modally.
    if (m_boxPresenter) return m_boxPresenter(box);
    if (m_presenter) return m_presenter(box.text());
    box.exec();
}

std::vector<std::string> CPackagerWindow::ChooseFiles(const char* filter) {
    const QString qtFilter = ToQtFilter(UiText(filter));
    // m_chooser, when set, replaces the dialog; either way the choice starts in the folder of the
    // last one.
    const QStringList chosen =
        m_chooser ? m_chooser(qtFilter, m_lastDir) : RunFileDialog(qtFilter, m_lastDir);
    std::vector<std::string> paths;
    for (const QString& path : chosen) {
        if (!path.isEmpty()) paths.push_back(ToBytes(path));
    }
    // The next dialog starts in the folder of the first file chosen; a cancelled dialog keeps the
    // old folder.
    if (!chosen.isEmpty()) m_lastDir = QFileInfo(chosen.first()).absolutePath();
    return paths;
}

QStringList CPackagerWindow::RunFileDialog(const QString& filter, const QString& startDir) {
    QFileDialog dialog(this, Tr(kOpenFilesTitle), startDir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The patterns are part of the description already; show it once.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

void CPackagerWindow::SetProgressPos(int pos) {
    // AutoConnection: on the window's thread this applies at once, and from any other thread it is
    // queued.
    QMetaObject::invokeMethod(this, [this, pos] { ApplyProgress(pos); }, Qt::AutoConnection);
}

void CPackagerWindow::ApplyProgress(int pos) {
    if (m_progress == nullptr) return;  // not built yet
    // The announcer gets the raw value, while the bar gets it clamped to 0..100, so 130 shows
    // full.
    m_announcer->Progress(pos);
    m_progress->setValue(std::clamp(pos, 0, 100));
    // Zero means no progress: the bar hides but keeps its space, and the status line empties.
    m_progress->setVisible(pos != 0);
    if (pos == 0) {
        m_status->SetTexts({}, {});
        m_status->setToolTip(QString());
    }
}

void CPackagerWindow::JobProgressed(const JobProgress& progress) {
    // Applied on the window's thread. The hook is copied under the lock and called outside it, on
    // the caller's thread, so a slow hook never holds the mutex.
    QMetaObject::invokeMethod(this, [this, progress] { ApplyReport(progress); }, Qt::AutoConnection);
    ProgressHook hook;
    {
        std::lock_guard lock(m_callMutex);
        hook = m_progressHook;
    }
    if (hook) hook(progress);
}

void CPackagerWindow::ApplyReport(const JobProgress& progress) {
    // Reports of 0 or less change nothing, so they never hide the bar during a build.
    if (progress.percent <= 0) return;
    ApplyProgress(progress.percent);
    if (m_cancelRequested) return;  // the line says the build is stopping
    // Seconds since OnPack started the clock, or 0 if it never did. m_timeLeft, reset at each
    // build start, goes to StatusText with every report.
    const double elapsed = m_jobClock.isValid() ? static_cast<double>(m_jobClock.elapsed()) / 1000.0 : 0.0;
    m_status->SetTexts({}, StatusText(progress, elapsed, &m_timeLeft));
    // The tooltip holds the full path of the file being worked on.
    m_status->setToolTip(FromBytes(progress.file));
}

void CPackagerWindow::OnPackClicked() {
    if (m_running) {
        // A second click of the one that started the build, or a press a moment later,
        // lands on 取消: ignored until the button has been 取消 for a while.
        if (m_packTurned.isValid() && m_packTurned.elapsed() < kCancelGuardMs) return;
        // Only a confirmed cancel goes ahead; a refusal keeps the build going.
        if (!ConfirmCancel()) return;
        return RequestCancel();
    }
    if (m_waitingForProbes) return SetWaitingForProbes(false);  // pressed again: 取消
    if (m_runner.Busy()) return PresentMessage(Tr(kBusyMessage));
    // Rows still being probed: wait for them (the lists are locked meanwhile, and a
    // second press stops waiting), so the question lists every flagged row.
    if (m_video.model->PendingProbes() + m_picture.model->PendingProbes() > 0) return SetWaitingForProbes(true);
    PackAfterProbes();
}

void CPackagerWindow::PackAfterProbes() {
    // RoomForPack may refuse, and it is asked before the question about flagged rows.
    if (!RoomForPack()) return;
    switch (AskAboutFlaggedRows()) {
    case FlaggedAnswer::Pack: return OnPack();
    // Converting takes the same convertible rows the question counted when deciding whether to
    // offer it.
    case FlaggedAnswer::Convert: return StartConvert(ConvertibleRows(false), true);
    case FlaggedAnswer::Back: return;
    }
}

void CPackagerWindow::OnProbesChanged() {
    if (!m_waitingForProbes) return;
    // Each probe change while waiting recounts both lists. At zero the wait ends and packing goes
    // on as if the button were pressed again.
    const int pending = m_video.model->PendingProbes() + m_picture.model->PendingProbes();
    if (pending > 0) {
        m_status->SetTexts({}, Tr(kProbesLeftFormat).arg(pending));
        return;
    }
    SetWaitingForProbes(false);
    PackAfterProbes();
}

void CPackagerWindow::LockControls(bool locked, const char* cancelTip) {
    // List buttons, edit shortcuts, the folder change, the check and the views lock or unlock
    // together; the pack button instead swaps its text and tooltip for cancel.
    for (QPushButton* button : m_listButtons) button->setEnabled(!locked);
    for (QAction* action : m_editActions) action->setEnabled(!locked);
    m_changeDir->setEnabled(!locked);
    m_verify->setEnabled(!locked);
    m_video.view->SetEditable(!locked);
    // The copy button follows its own rule, which reads m_running and m_waitingForProbes; both
    // callers set these before calling this.
    UpdateCopyButton();
    m_picture.view->SetEditable(!locked);
    m_pack->setText(Tr(locked ? kCancelText : kPackText));
    m_pack->setToolTip(locked ? Tr(cancelTip) : QString());
    UpdateConvertButtons();
}

void CPackagerWindow::SetWaitingForProbes(bool waiting) {
    m_waitingForProbes = waiting;
    LockControls(waiting, kCancelWaitTip);
    m_status->setToolTip(QString());
    if (waiting) {
        // Waiting shows the count at once rather than at the next probe change; with none pending,
        // OnProbesChanged ends the wait and packs.
        OnProbesChanged();  // shows how many are left
    } else {
        m_status->SetTexts({}, {});
    }
}

CPackagerWindow::FlaggedAnswer CPackagerWindow::AskAboutFlaggedRows() {
    std::vector<CMediaListModel::FlaggedRow> flagged = m_video.model->FlaggedRows();
    // Video rows first, then pictures. At most kFlaggedShown rows are listed, each by file name,
    // name and reasons, followed by a line with the total.
    for (auto& row : m_picture.model->FlaggedRows()) flagged.push_back(std::move(row));
    if (flagged.empty()) return FlaggedAnswer::Pack;
    QStringList lines;
    for (std::size_t i = 0; i < flagged.size() && i < std::size_t(kFlaggedShown); ++i)
        lines << Tr(kFlaggedFileFormat).arg(QFileInfo(flagged[i].path).fileName(), flagged[i].name) +
                     Tr(kFlaggedReasonLead) + flagged[i].reasons.join(Tr(kReasonSeparator));
    if (flagged.size() > std::size_t(kFlaggedShown))
        lines << Tr(kFlaggedMoreFormat).arg(flagged.size());
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption),
                    Tr(kFlaggedQuestion).arg(flagged.size()), QMessageBox::NoButton, this);
    box.setObjectName("flaggedQuestion");
    box.setTextFormat(Qt::PlainText);
    SetPlainInformativeText(box, lines.join('\n') + Tr(kFlaggedAsk));
    // Converting is offered when some of them decode: only their shape is wrong.
    QPushButton* convert = nullptr;
    // The convert button exists only when at least one flagged row can be converted.
    if (!ConvertibleRows(false).empty())
        convert = box.addButton(Tr(kFlaggedConvert), QMessageBox::ActionRole);
    QPushButton* goOn = box.addButton(Tr(kFlaggedGoOn), QMessageBox::AcceptRole);
    QPushButton* back = box.addButton(Tr(kFlaggedBack), QMessageBox::RejectRole);
    // Back is both the default and the Escape button, so Enter or closing the box never packs.
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    FitTitle(box);
    RunBox(box);
    // A box closed without any button clicked counts as Back.
    if (convert != nullptr && box.clickedButton() == convert) return FlaggedAnswer::Convert;
    return box.clickedButton() == goOn ? FlaggedAnswer::Pack : FlaggedAnswer::Back;
}

void CPackagerWindow::OnPack() {
    // A malformed value builds as if it were not set (the command line refuses it).
    const auto epoch = SourceDateEpochFromEnvironment();
    // The lambda copies the snapshot, so later edits to the lists cannot change what is built.
    const JobSnapshot snapshot = MakePackSnapshot(m_lists, m_workDir, epoch ? *epoch : std::nullopt, false);
    // The clock and the time-left estimate are reset before the start, so the first report
    // measures from here.
    m_jobClock.start();
    m_timeLeft = CTimeLeft{};
    if (!m_runner.Start(
            [snapshot](CJobContext& job) { return PackBundle(snapshot, job.CancelFlag(), job.ProgressSink()); },
            *this)) {
        // Nothing started: a build already under way, or no thread for it.
        return PresentMessage(Tr(m_runner.Busy() ? kBusyMessage : kPackFailedMessage));
    }
    // The window locks only once the runner has accepted the job.
    SetRunning(true);
}

void CPackagerWindow::RequestCancel() {
    // A second cancel, or one with no build running, does nothing.
    if (!m_running || m_cancelRequested) return;
    m_cancelRequested = true;
    m_runner.Cancel();
    // The cancel button stays off until the build ends, when SetRunning(false) enables it again.
    m_pack->setEnabled(false);
    m_status->SetTexts({}, Tr(kCancellingText));
    m_status->setToolTip(QString());
}

void CPackagerWindow::SetRunning(bool running) {
    m_running = running;
    // The focus leaves the button before it turns into 取消.
    if (running && m_pack->hasFocus()) m_video.view->setFocus(Qt::OtherFocusReason);
    // The tooltip says whether a convert or a pack would be cancelled, so m_converting must be set
    // before this call.
    LockControls(running, m_converting ? kCancelConvertTip : kCancelPackTip);
    // LockControls only changed the pack button's text; the button stays enabled so it can act as
    // cancel.
    m_pack->setEnabled(true);
    // This starts the cancel guard that OnPackClicked reads.
    if (running) m_packTurned.start();
    if (!running) m_cancelRequested = false;
}

void CPackagerWindow::JobFinished(const JobResult& result) {
    // Queued even on the window's thread, so the end is handled after the runner's call has
    // returned.
    QMetaObject::invokeMethod(this, [this, result] { OnJobFinished(result); }, Qt::QueuedConnection);
}

void CPackagerWindow::OnJobFinished(const JobResult& result) {
    // The end of a convert is handled by its own path.
    if (m_converting) return OnConvertFinished(result);
    // A success keeps the bar full until its box is closed; any other ending hides it.
    ApplyProgress(result.outcome == JobOutcome::Succeeded ? 100 : 0);
    m_lastResult = result;
    SetRunning(false);
    {
        std::lock_guard lock(m_callMutex);
        // Nothing is shown once the destructor has begun.
        if (m_closing) return;
    }
    Outcome outcome{result};
    // The close question is open, so the outcome waits there for its answer.
    if (m_asking) {
        m_pendingOutcome = std::move(outcome);
        return;
    }
    // Quit was chosen during the build, so the window closes without showing the outcome.
    // m_running is now false, so closeEvent no longer asks about the build.
    if (m_quitAfterJob) {
        close();
        return;
    }
    PresentOutcome(outcome);
}

void CPackagerWindow::PresentOutcome(const Outcome& outcome) {
    const QString folder = FolderOf(m_workDir);
    // An earlier bundle is looked for only when the build did not succeed; after a success, the
    // file there is the new one.
    const bool earlierBundle =
        outcome.result.outcome != JobOutcome::Succeeded && QFileInfo(QDir(folder).filePath(QString::fromUtf8(kBundleName))).isFile();
    QMessageBox box(this);
    box.setWindowTitle(QString::fromUtf8(kCaption));
    QAbstractButton* openFolder = SetUpOutcomeBox(box, outcome.result, earlierBundle);
    const QString bundleFolder =
        openFolder != nullptr ? QFileInfo(FromBytes(outcome.result.outputPath)).absolutePath() : QString();
    // An operator who is not looking at the window hears of the end from the desktop.
    m_announcer->Finished(isActiveWindow(), box.text(), box.informativeText(), bundleFolder);
    RunBox(box);
    // The bar, held full for a success, clears only once the box is closed.
    ApplyProgress(0);
    UpdateCopyButton();
    if (openFolder != nullptr && box.clickedButton() == openFolder) {
        // Done if the desktop opens the folder; otherwise the path is shown with a button to copy
        // it.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(bundleFolder))) return;
        // No file manager to show it: the path, with a button that copies it.
        const QString bundle = FromBytes(outcome.result.outputPath);
        QMessageBox where(QMessageBox::Information, QString::fromUtf8(kCaption), Tr(kNoFileManagerFormat).arg(bundle),
                          QMessageBox::NoButton, this);
        where.setObjectName("bundlePath");
        where.setTextFormat(Qt::PlainText);
        where.setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPushButton* copy = where.addButton(Tr(kCopyPathText), QMessageBox::ActionRole);
        where.addButton(Tr(kOkText), QMessageBox::AcceptRole);
        FitTitle(where);
        RunBox(where);
        // The path reaches the clipboard only when the copy button closed the box.
        if (where.clickedButton() == copy) QApplication::clipboard()->setText(bundle);
    }
}

void CPackagerWindow::OnVerifyClicked() {
    if (m_verifying) {
        // A second click stops the check: the verifier thread reads the flag through
        // options.cancel. The button stays off until the report arrives.
        m_verifyCancel = true;
        m_verify->setEnabled(false);
        m_status->SetTexts({}, Tr(kStoppingVerify));
        return;
    }
    if (m_running) return;
    const QString suggested = QDir(FolderOf(m_workDir)).filePath(QString::fromUtf8(kBundleName));
    const QString bundle =
        m_bundleChooser ? m_bundleChooser(suggested)
                        : QFileDialog::getOpenFileName(this, Tr(kChooseBundleTitle), suggested,
                                                       Tr(kBundleFilter));
    if (!bundle.isEmpty()) StartVerify(bundle);
}

void CPackagerWindow::StartVerify(const QString& bundle) {
    // A std::thread that can still be joined must not be assigned to, or the program terminates;
    // this joins the old one first.
    StopVerifier();  // collects the thread of the last check, which has ended
    m_verifyCancel = false;
    m_verifyPath = bundle;
    const std::string path = ToBytes(bundle);
    try {
        // The thread captures this; StopVerifier, called from the destructor too, joins it before
        // the window's members go.
        m_verifier = std::thread([this, path] {
            VerifyOptions options;
            options.cancel = &m_verifyCancel;
            // A few reports a second are enough for the bar.
            auto last = std::chrono::steady_clock::time_point{};
            // At most one report per 100 ms, but the last one (done equal to total) always passes.
            // last starts at the clock's epoch, so the first report passes too.
            options.progress = [this, last](std::uint64_t done, std::uint64_t total) mutable {
                const auto now = std::chrono::steady_clock::now();
                if (now - last < std::chrono::milliseconds(100) && done < total) return;
                last = now;
                QMetaObject::invokeMethod(this, [this, done, total] { ApplyVerifyProgress(done, total); },
                                          Qt::QueuedConnection);
            };
            VerifyReport report = VerifyBundle(path, options);
            // The report moves into a queued call, so OnVerifyFinished runs on the window's
            // thread.
            QMetaObject::invokeMethod(this, [this, report = std::move(report)] { OnVerifyFinished(report); },
                                      Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        PresentMessage(Tr(kVerifyNoThread));
        return;
    }
    // Set only once the thread has started, so a failed start leaves the window as it was.
    m_verifying = true;
    m_verifyClock.start();
    m_verify->setText(Tr(kStopVerifyText));
    m_pack->setEnabled(false);
    UpdateCopyButton();
    // Progress 1 rather than 0, so the bar shows at once.
    ApplyProgress(1);
    m_status->SetTexts({}, Tr(kVerifyingLead) + QFileInfo(bundle).fileName());
    m_status->setToolTip(bundle);
}

void CPackagerWindow::ApplyVerifyProgress(std::uint64_t done, std::uint64_t total) {
    // Reports still queued after a stop or after the end are dropped.
    if (!m_verifying || m_verifyCancel) return;
    JobProgress progress;
    progress.step = kStepVerify;
    progress.file = ToBytes(m_verifyPath);
    progress.done = done;
    progress.total = total;
    // The percent stays between 1 and 100, so the bar never hides mid-check: 0 of 2000 gives 1,
    // 500 of 2000 gives 25, and a total of 0 gives 1.
    progress.percent = total == 0 ? 1 : std::clamp(static_cast<int>(done * 100 / total), 1, 100);
    ApplyProgress(progress.percent);
    // No runner here: the check works out its time left as the runner does.
    const double elapsed = static_cast<double>(m_verifyClock.elapsed()) / 1000.0;
    progress.secondsLeft = SecondsLeft(done, total, elapsed);
    m_status->SetTexts({}, StatusText(progress, elapsed));
}

void CPackagerWindow::OnVerifyFinished(const VerifyReport& report) {
    if (!m_verifying) return;  // stopped on closing
    // EndVerify joins the thread, which ends right after queueing this report.
    EndVerify();
    {
        std::lock_guard lock(m_callMutex);
        if (m_closing) return;
    }
    QMessageBox box(this);
    box.setWindowTitle(QString::fromUtf8(kCaption));
    SetUpVerifyBox(box, report);
    m_announcer->Finished(isActiveWindow(), box.text(), m_verifyPath, QFileInfo(m_verifyPath).absolutePath());
    RunBox(box);
}

void CPackagerWindow::StopVerifier() {
    if (!m_verifier.joinable()) return;
    // A running check is told to stop before the join; a thread that has already ended joins at
    // once.
    if (m_verifying) m_verifyCancel = true;
    m_verifier.join();
}

void CPackagerWindow::EndVerify() {
    StopVerifier();
    m_verifying = false;
    m_verify->setText(Tr(kVerifyText));
    // The check button stays off while a build runs.
    m_verify->setEnabled(!m_running);
    m_pack->setEnabled(true);
    ApplyProgress(0);
    UpdateCopyButton();
}

void CPackagerWindow::AddDropped(const QStringList& paths, bool videos) {
    if (m_lists.Busy()) return PresentMessage(Tr(kBusyMessage));
    const char* filter = videos ? kVideoFilter : kPictureFilter;
    std::vector<std::string> accepted;
    QStringList refused;
    // A folder brings the panel's files inside it (sub-folders too), in name order.
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        QStringList inside;
        // Only files are walked, subfolders included, and only those of the panel's types are
        // kept. They are sorted by full path, so each subfolder's files come together.
        QDirIterator walk(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString file = walk.next();
            if (BelongsToList(ToBytes(file), filter)) inside << file;
        }
        inside.sort();
        files << inside;
    }
    for (const QString& path : files) {
        const QFileInfo info(path);
        // What the file dialog would offer: existing files of the panel's types.
        const std::string bytes = ToBytes(info.absoluteFilePath());
        // Each entry, dropped directly or found in a folder, must be an existing file of the
        // panel's types.
        if (info.isFile() && BelongsToList(bytes, filter)) {
            accepted.push_back(bytes);
        } else {
            // Refused entries are named by file name only.
            refused << info.fileName();
        }
    }
    // The accepted files go in as one undoable add step.
    Edit(videos ? m_video : m_picture, Tr(kAddStep),
         [&] { AddFiles(videos ? MediaKind::Video : MediaKind::Picture, accepted); });
    if (!refused.isEmpty()) {
        // The patterns are cut from the filter's last parentheses: "Media (*.a *.b)" gives "*.a
        // *.b".
        const QString types = ToQtFilter(UiText(filter)).section('(', -1).chopped(1);
        PresentMessage(Tr(kNotListedTypesFormat).arg(types) +
                       refused.join('\n'));
    }
}

void CPackagerWindow::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

bool CPackagerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter on a focused button clicks it only if it is enabled, and is consumed
        // either way so it never reaches the window.
        if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CPackagerWindow::closeEvent(QCloseEvent* event) {
    if (m_running) {
        event->ignore();
        if (m_quitAfterJob || m_asking) return;  // already stopping, or already asked
        QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption), Tr(kStopQuestion),
                        QMessageBox::NoButton, this);
        box.setTextFormat(Qt::PlainText);
        QAbstractButton* stop = box.addButton(Tr(kStopAndQuit), QMessageBox::DestructiveRole);
        QPushButton* goOn = box.addButton(Tr(kGoOnPacking), QMessageBox::RejectRole);
        box.setDefaultButton(goOn);
        box.setEscapeButton(goOn);
        FitTitle(box);
        // m_asking tells OnJobFinished to hold the outcome until the answer is known.
        m_asking = true;
        RunBox(box);
        m_asking = false;
        const bool quit = box.clickedButton() == stop;
        if (m_pendingOutcome) {
            // The build ended while the question was open.
            Outcome outcome = std::move(*m_pendingOutcome);
            m_pendingOutcome.reset();
            // If the build ended while the question was open, stopping closes the window at once
            // with no outcome shown; going on shows the outcome and keeps the window open.
            if (quit) {
                event->accept();
            } else {
                PresentOutcome(outcome);
            }
            return;
        }
        if (!quit) return;
        m_quitAfterJob = true;
        // The window closes once OnJobFinished sees m_quitAfterJob.
        RequestCancel();
        return;  // closes once the build has ended
    }
    // A runner job other than a build, with m_running false, also keeps the window open.
    if (m_runner.Busy()) {
        PresentMessage(Tr(kBusyMessage));
        event->ignore();
        return;
    }
    // If there are unsaved changes, MaybeSave asks, and a cancel there keeps the window open.
    if (!MaybeSave()) {
        event->ignore();
        return;
    }
    // A check only reads: it is stopped without asking; so is waiting for findings.
    if (m_verifying) EndVerify();
    if (m_waitingForProbes) SetWaitingForProbes(false);
    event->accept();
}

void CPackagerWindow::OpenFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    const OpenRequest request = SortFilesToOpen(files);
    // The files are sorted first, but nothing opens while the lists or the runner are busy.
    if (m_lists.Busy() || m_runner.Busy()) return PresentMessage(Tr(kBusyMessage));
    if (!request.bundle.isEmpty()) {
        // A bundle given alone starts a check unless one is already under way.
        if (m_verifying) return PresentMessage(Tr(kVerifyingMessage));
        return StartVerify(request.bundle);
    }
    const auto bytes = [](const QStringList& paths) {
        std::vector<std::string> out;
        for (const QString& path : paths) out.push_back(ToBytes(path));
        return out;
    };
    // A list replaces the rows (asking first about unsaved changes); media named with
    // it join its rows. Not opened (cancelled, or told why): nothing else changes.
    if (!request.lists.isEmpty() && !OpenList(request.lists.front())) return;
    if (!request.videos.isEmpty())
        Edit(m_video, Tr(kAddStep), [&] { AddFiles(MediaKind::Video, bytes(request.videos)); });
    if (!request.pictures.isEmpty())
        Edit(m_picture, Tr(kAddStep), [&] { AddFiles(MediaKind::Picture, bytes(request.pictures)); });
    // One list at a time: the others are named with the files not added.
    const QStringList refused = request.refused + request.lists.mid(1);
    if (!refused.isEmpty())
        PresentMessage(Tr(kNotAddedNotice) + QLatin1Char('\n') + refused.join(QLatin1Char('\n')));
}
