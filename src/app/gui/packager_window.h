// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "convert/convert_request.h"
#include "job/job_runner.h"
#include "lists/media_lists.h"

class QLabel;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QSplitter;
class QUndoStack;
#include "media_list_model.h"
#include "status_line.h"
#include "window_texts.h"

class CCopyDialog;
class CElidedLabel;
class CJobAnnouncer;
class CMediaListView;
struct VerifyReport;

// The operator's window: shows the media lists (two panels), the pack button, the
// progress bar with its status line and the working folder, and runs builds through
// its job runner, whose observer it is. While a build runs the lists are read-only and
// the pack button cancels it; its result is shown in one box when it ends. This thread
// never waits for the worker.
class CPackagerWindow : public QWidget, public IJobObserver {
    Q_OBJECT
public:
    // Runs the open-file dialog: filter in QFileDialog syntax, the folder to start in.
    // Returns the chosen paths, empty when cancelled.
    using FileChooser = std::function<QStringList(const QString& filter, const QString& startDir)>;
    // Runs the folder dialog from startDir; empty when cancelled.
    using FolderChooser = std::function<QString(const QString& startDir)>;
    // Runs the open-file dialog for a bundle, offering suggested; empty when cancelled.
    using BundleChooser = std::function<QString(const QString& suggested)>;
    // Runs the dialog for a list file to open (save false) or save as (save true),
    // starting at start; empty when cancelled.
    using ListChooser = std::function<QString(bool save, const QString& start)>;
    // Shows one message and returns once it has been dismissed.
    using MessagePresenter = std::function<void(const QString& text)>;
    // Shows a prepared box in place of exec(); the window reads box.clickedButton() after.
    using BoxPresenter = std::function<void(QMessageBox& box)>;
    // Runs the copy dialog in place of exec(), for tests.
    using CopyDialogPresenter = std::function<void(CCopyDialog& dialog)>;
    // Asks how the given number of flagged files are converted; nothing when the
    // operator turned back.
    using ModeChooser = std::function<std::optional<ConvertMode>(int files)>;
    // Sees every progress report on the reporting thread, after it is queued for the
    // window; the job waits while it runs.
    using ProgressHook = std::function<void(const JobProgress& progress)>;

    explicit CPackagerWindow(QWidget* parent = nullptr);
    ~CPackagerWindow() override;

    CMediaLists& Lists() { return m_lists; }
    CJobRunner& Runner() { return m_runner; }
    // The working folder, ending in '/' (empty when none is usable).
    const std::string& WorkDir() const { return m_workDir; }
    // Makes dir the working folder and shows it; false (with a message) when refused.
    bool SetWorkDir(const std::string& dir);
    // How the last build started here ended.
    const JobResult& LastResult() const { return m_lastResult; }

    // The list handlers: the file dialog, then the lists' operation; what the lists
    // have to tell is shown in a box.
    void OnAddVideo();
    void OnDeleteVideo();
    void OnDeleteAllVideos();
    void OnAddPicture();
    void OnDeletePicture();
    void OnDeleteAllPictures();
    // Files whose list the caller has settled (a checked drop, a scripted run).
    void AddFiles(MediaKind kind, const std::vector<std::string>& paths);
    // One message box with text (any thread; waits until it is dismissed).
    void ShowMessage(const std::string& text);
    // Whether a build started from this window has not yet ended.
    bool JobRunning() const { return m_running; }
    // Whether a bundle is being checked.
    bool Verifying() const { return m_verifying; }
    // Whether the pack button waits for the last rows' findings before it asks.
    bool WaitingForProbes() const { return m_waitingForProbes; }

    // Replace the dialogs, for tests and scripted runs. A box presenter sees every box
    // (messages, outcomes, the question on closing); without one, a message presenter
    // gets the boxes' main text.
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    void SetListChooser(ListChooser chooser) { m_listChooser = std::move(chooser); }
    void SetBundleChooser(BundleChooser chooser) { m_bundleChooser = std::move(chooser); }
    void SetMessagePresenter(MessagePresenter presenter) { m_presenter = std::move(presenter); }
    void SetBoxPresenter(BoxPresenter presenter) { m_boxPresenter = std::move(presenter); }
    void SetProgressHook(ProgressHook hook);
    void SetCopyDialogPresenter(CopyDialogPresenter presenter) { m_copyPresenter = std::move(presenter); }
    void SetModeChooser(ModeChooser chooser) { m_modeChooser = std::move(chooser); }

    // The bar at pos (0..100; 0 hides it), from any thread.
    void SetProgressPos(int pos);
    // The runner's observer: both come on the worker thread and are queued here.
    void JobProgressed(const JobProgress& progress) override;
    void JobFinished(const JobResult& result) override;

    // Opens the About box (modal).
    void ShowAbout();

    // Files given to open (command line, "open with", a later start): media go to their
    // lists, a bundle given alone is checked, the rest are named in one notice.
    void OpenFiles(const QStringList& files);

    // List files. Opening asks first about unsaved changes; a list that cannot be read
    // leaves the lists as they are. False when refused, cancelled or failed (told).
    bool OpenList(const QString& path);
    bool SaveList();
    bool SaveListAs();
    // The list file the rows came from or went to last ("" for none).
    const QString& ListPath() const { return m_listPath; }
    // Whether the lists or the working folder changed since they were opened or saved.
    bool IsModified() const;
    QUndoStack& UndoStack() const { return *m_undo; }

    // The flagged-rows question's buttons (the texts are in window_texts.h).
    static constexpr const char* kFlaggedGoOn = ::kFlaggedGoOn;
    static constexpr const char* kFlaggedBack = ::kFlaggedBack;
    static constexpr const char* kFlaggedConvert = ::kFlaggedConvert;
    static constexpr int kFlaggedShown = 10;  // rows listed in the question; the rest are counted
    // Where the chosen working folder is remembered (QSettings, user scope).
    static constexpr const char* kSettingsOrganization = "Reelcrate";
    static constexpr const char* kSettingsApplication = "Reelcrate";
    static constexpr const char* kWorkDirKey = "workDir";
    static constexpr const char* kRecentListsKey = "recentLists";
    static constexpr int kRecentLists = 6;
    // 删除所有 asks first beyond this many rows.
    static constexpr int kDeleteAllQuietRows = 5;
    // The pack button ignores presses this long after it turned into 取消; a build that
    // has run longer than the second figure asks before it is cancelled.
    static constexpr int kCancelGuardMs = 800;
    static constexpr int kCancelAskAfterMs = 3000;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Panel {
        std::unique_ptr<CMediaListModel> model;
        CMediaListView* view = nullptr;
        CMediaList* list = nullptr;
        QLabel* totals = nullptr;
        bool videos = true;
    };
    struct PanelButton {
        const char* text;
        const char* objectName;
        void (CPackagerWindow::*handler)();
    };
    struct Outcome {
        JobResult result;
    };
    // A flagged row to convert, and a row that took a converted file.
    struct ConvertTarget {
        MediaKind kind;
        int row;
        std::string source;
    };
    struct ConvertedRow {
        MediaKind kind;
        int row;
        std::string converted;
        std::string original;
    };
    enum class FlaggedAnswer { Pack, Convert, Back };
    // A group box with its list and, to the right, its add/delete/delete-all buttons.
    QWidget* BuildPanel(Panel& panel, CMediaList& list, MediaKind kind, const char* title,
                        const char* listName, const PanelButton (&buttons)[3]);
    QPushButton* MakeButton(const char* text, const char* objectName, QWidget* parent);
    // Runs a delete handler and selects the row that took the first deleted row's place.
    void DeleteRows(Panel& panel, void (CPackagerWindow::*handler)());
    void Tell(const std::vector<std::string>& texts);
    std::vector<std::string> ChooseFiles(const char* filter);
    void AddDropped(const QStringList& paths, bool videos);
    // Runs change on the panel's list and, when the rows changed, makes it one step
    // that Ctrl+Z takes back.
    void Edit(Panel& panel, const QString& text, const std::function<void()>& change);
    void MoveRows(Panel& panel, int delta);
    void DragRows(Panel& panel, const std::vector<int>& rows, int to);
    void DeleteAll(Panel& panel, void (CPackagerWindow::*handler)());
    void Undo();
    void Redo();
    // True when the lists may go: saved, not wanted, or unchanged.
    bool MaybeSave();
    bool WriteList(const QString& path);
    QString ChooseList(bool save);
    void AddRecent(const QString& path);
    void FillRecentMenu();
    void UpdateTitle();
    void UpdateTotals(Panel& panel);
    // Whether the working folder can take the build; tells why not.
    bool RoomForPack();
    void PresentMessage(const QString& text);
    void RunBox(QMessageBox& box);
    void ApplyProgress(int pos);
    void ApplyReport(const JobProgress& progress);
    void OnPackClicked();
    // Pack, once every row's findings are in: asks about flagged rows, then starts.
    void PackAfterProbes();
    void OnProbesChanged();
    // Lists, their buttons and the folder and check buttons off, "打包" as "取消" (with
    // its tooltip), or all back.
    void LockControls(bool locked, const char* cancelTip);
    void SetWaitingForProbes(bool waiting);
    FlaggedAnswer AskAboutFlaggedRows();
    // The flagged rows that decode (only their shape is wrong), of both lists;
    // selectedOnly: those selected.
    std::vector<ConvertTarget> ConvertibleRows(bool selectedOnly) const;
    void UpdateConvertButtons();
    void OnConvertClicked();
    // Asks the mode, then converts the rows as a job of the runner; thenPack: the
    // build follows a conversion that succeeds.
    void StartConvert(std::vector<ConvertTarget> targets, bool thenPack);
    void OnConvertFinished(const JobResult& result);
    void OnUndoConvert();
    CMediaListModel* ModelOf(MediaKind kind) const;
    // The pack handler: a snapshot of the lists to the runner.
    void OnPack();
    void RequestCancel();
    // The operator's confirmation for cancelling a build that has run a while.
    bool ConfirmCancel();
    void SetRunning(bool running);
    void OnJobFinished(const JobResult& result);
    void PresentOutcome(const Outcome& outcome);
    // The bundle check runs on a thread of its own; the report comes back here.
    void OnVerifyClicked();
    void StartVerify(const QString& bundle);
    void ApplyVerifyProgress(std::uint64_t done, std::uint64_t total);
    void OnVerifyFinished(const VerifyReport& report);
    void StopVerifier();
    void EndVerify();
    // 写入U盘: the working folder's bundle onto a drive, in a dialog of its own.
    void OnCopyClicked();
    // On when the working folder holds a bundle and nothing else runs.
    void UpdateCopyButton();
    void ChangeWorkDir();
    void RestoreWorkDir();
    void ShowWorkDir();
    QStringList RunFileDialog(const QString& filter, const QString& startDir);

    CMediaLists m_lists;
    std::string m_workDir;
    JobResult m_lastResult;
    Panel m_video;
    Panel m_picture;
    std::vector<QPushButton*> m_listButtons;
    QPushButton* m_pack = nullptr;
    QPushButton* m_changeDir = nullptr;
    QPushButton* m_verify = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_undoConvert = nullptr;
    QProgressBar* m_progress = nullptr;
    CElidedLabel* m_status = nullptr;
    CElidedLabel* m_workDirLabel = nullptr;
    CJobAnnouncer* m_announcer = nullptr;  // the task bar and notifications; a child
    QString m_lastDir;  // folder of the last files chosen, where the next dialog opens
    QUndoStack* m_undo = nullptr;
    QString m_listPath;
    bool m_dirty = false;  // changed beyond the undo steps (the working folder)
    ListChooser m_listChooser;
    QMenu* m_recentMenu = nullptr;
    std::vector<QAction*> m_editActions;  // undo, redo, open: off while a build runs
    QSplitter* m_splitter = nullptr;
    QElapsedTimer m_packTurned;  // since 打包 became 取消
    CTimeLeft m_timeLeft;        // the figure of the build under way
    FileChooser m_chooser;
    FolderChooser m_folderChooser;
    BundleChooser m_bundleChooser;
    MessagePresenter m_presenter;
    BoxPresenter m_boxPresenter;
    CopyDialogPresenter m_copyPresenter;
    ModeChooser m_modeChooser;

    // The window thread's view of a build started here.
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_quitAfterJob = false;     // the operator chose to stop and quit
    bool m_asking = false;           // the stop-and-quit question is open
    bool m_waitingForProbes = false; // pack was pressed while rows were still being probed
    std::optional<Outcome> m_pendingOutcome;  // ended while the question was open
    QElapsedTimer m_jobClock;

    // The conversion: the rows it works on, and the last rows it changed (for undo).
    bool m_converting = false;
    bool m_packAfterConvert = false;
    std::vector<ConvertTarget> m_convertTargets;
    std::vector<ConvertedRow> m_lastConverted;

    // The bundle check.
    bool m_verifying = false;
    QString m_verifyPath;
    QElapsedTimer m_verifyClock;
    std::atomic<bool> m_verifyCancel{false};
    std::thread m_verifier;

    // Shared with the worker: once closing, nothing more is shown.
    std::mutex m_callMutex;
    bool m_closing = false;
    ProgressHook m_progressHook;
    // Last: the worker it runs is stopped and joined before anything else goes.
    CJobRunner m_runner;
};
