// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "texts/ui_text.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include "copy/removable_drives.h"
#include "job/job_runner.h"
#include "result.h"

class QLabel;
class QListWidget;
class QMessageBox;
class QProgressBar;
class QPushButton;

// "写入U盘": picks a removable drive (or any folder), copies the bundle there, reads it
// back and checks it, with the progress and its status line and a cancel button; then
// one box with the outcome: the copy's path, size and SHA-256 prefix with 安全移除 for
// a drive, or the fault with its reason. The copy is a job of the window's runner, so
// it never runs beside a build; this thread never waits for it.
class CCopyDialog : public QDialog, public IJobObserver {
    Q_OBJECT
public:
    using DriveLister = std::function<Result<std::vector<RemovableDrive>>()>;
    using FolderChooser = std::function<QString(const QString& startDir)>;
    using BoxPresenter = std::function<void(QMessageBox& box)>;
    using Ejector = std::function<Result<std::string>(const RemovableDrive& drive)>;

    CCopyDialog(std::string bundle, CJobRunner& runner, QWidget* parent = nullptr);
    ~CCopyDialog() override;

    // Replace the system's parts, for tests: the drive list, the folder dialog, the
    // boxes' exec(), the power-off, and a hook between the write and the read back.
    void SetDriveLister(DriveLister lister) { m_lister = std::move(lister); }
    void SetFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }
    void SetBoxPresenter(BoxPresenter presenter) { m_presenter = std::move(presenter); }
    void SetEjector(Ejector ejector) { m_ejector = std::move(ejector); }
    void SetAfterWrite(std::function<void(const std::string&)> hook) { m_afterWrite = std::move(hook); }

    // Lists the drives again (the dialog does it once when shown).
    void RefreshDrives();
    bool Copying() const { return m_copying; }
    // How the last copy ended, once it has.
    const std::optional<JobResult>& LastResult() const { return m_last; }

    // The runner's observer: both come on the worker thread and are queued here.
    void JobProgressed(const JobProgress& progress) override;
    void JobFinished(const JobResult& result) override;

    static constexpr const char* kTitle = RC_TRANSLATE_NOOP("Reelcrate", "写入U盘");
    static constexpr const char* kStartText = RC_TRANSLATE_NOOP("Reelcrate", "写入");
    static constexpr const char* kCancelText = RC_TRANSLATE_NOOP("Reelcrate", "取消");
    static constexpr const char* kCloseText = RC_TRANSLATE_NOOP("Reelcrate", "关闭");
    static constexpr const char* kRefreshText = RC_TRANSLATE_NOOP("Reelcrate", "刷新");
    static constexpr const char* kFolderText = RC_TRANSLATE_NOOP("Reelcrate", "选择文件夹…");
    static constexpr const char* kEjectText = RC_TRANSLATE_NOOP("Reelcrate", "安全移除");
    static constexpr const char* kNoDriveHint = RC_TRANSLATE_NOOP("Reelcrate", "没有找到U盘：插入U盘后点“刷新”，或选择一个文件夹。");
    static constexpr const char* kVerifiedText = RC_TRANSLATE_NOOP("Reelcrate", "已写入U盘并校验通过");
    static constexpr const char* kFailedText = RC_TRANSLATE_NOOP("Reelcrate", "写入U盘失败");
    static constexpr const char* kEarlierKept = RC_TRANSLATE_NOOP("Reelcrate", "U盘上原有的 TavroUpdate.zip 未被改动。");

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void ChooseFolder();
    void StartCopy();
    void ApplyProgress();
    void OnFinished(const JobResult& result);
    void PresentOutcome(const JobResult& result, const std::optional<RemovableDrive>& drive);
    void Eject(const RemovableDrive& drive);
    void RunBox(QMessageBox& box);
    void UpdateButtons();

    std::string m_bundle;
    CJobRunner& m_runner;
    std::vector<RemovableDrive> m_drives;
    QString m_folder;  // a folder the operator chose, listed after the drives
    QListWidget* m_targets = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    bool m_listed = false;

    DriveLister m_lister;
    FolderChooser m_chooser;
    BoxPresenter m_presenter;
    Ejector m_ejector;
    std::function<void(const std::string&)> m_afterWrite;

    bool m_copying = false;
    std::optional<RemovableDrive> m_target;  // the drive being written, when it is one
    std::optional<JobResult> m_last;
    QElapsedTimer m_clock;
    bool m_cancelling = false;
    // The newest report; one queued call at a time carries it over.
    std::mutex m_progressMutex;
    JobProgress m_latest;
    bool m_progressQueued = false;
};
