// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "copy/copy_texts.h"
#include "copy/copy_format.h"
#include "copy/copy_job.h"
#include "job/outcome_texts.h"
#include "message_box.h"
#include "path_text.h"
#include "status_line.h"
#include "ui_translations.h"
#include "window_texts.h"

namespace {

QString DriveText(const RemovableDrive& drive) {
    // A drive is shown by its label, or by its mount point when it has no label; an unknown file
    // system shows as "?", and free and total sizes go through HumanSize.
    const QString name = drive.label.empty() ? FromBytes(drive.mountPoint) : FromBytes(drive.label);
    return Tr(kCopyDriveFormat)
        .arg(name, FromBytes(drive.mountPoint), QString::fromStdString(drive.fileSystem.empty() ? "?" : drive.fileSystem),
             QString::fromStdString(HumanSize(drive.freeBytes)), QString::fromStdString(HumanSize(drive.size)));
}

}  // namespace

CCopyDialog::CCopyDialog(std::string bundle, CJobRunner& runner, QWidget* parent)
    : QDialog(parent), m_bundle(std::move(bundle)), m_runner(runner), m_lister(ListRemovableDrives), m_ejector(EjectDrive) {
    setWindowTitle(Tr(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* source = new QLabel(Tr(kCopyBundleLead) + FromBytes(m_bundle), this);
    // Plain text, so a path holding markup characters shows as it is.
    source->setTextFormat(Qt::PlainText);
    layout->addWidget(source);
    layout->addWidget(new QLabel(Tr(kCopyTargetLead), this));
    m_targets = new QListWidget(this);
    m_targets->setObjectName("targets");
    layout->addWidget(m_targets);
    m_hint = new QLabel(Tr(kNoDriveHint), this);
    m_hint->setObjectName("hint");
    // Hidden until a listing finds no drive.
    m_hint->setVisible(false);
    layout->addWidget(m_hint);

    auto* pickRow = new QHBoxLayout;
    m_refresh = new QPushButton(Tr(kRefreshText), this);
    m_refresh->setObjectName("refresh");
    m_chooseFolder = new QPushButton(Tr(kFolderText), this);
    m_chooseFolder->setObjectName("chooseFolder");
    pickRow->addWidget(m_refresh);
    pickRow->addWidget(m_chooseFolder);
    pickRow->addStretch();
    layout->addLayout(pickRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress");
    // 0 to 100, the range of the percent values the job reports.
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    m_start = new QPushButton(Tr(kStartText), this);
    m_start->setObjectName("start");
    m_start->setDefault(true);
    m_cancel = new QPushButton(Tr(kCloseText), this);
    m_cancel->setObjectName("cancel");
    buttonRow->addWidget(m_start);
    buttonRow->addWidget(m_cancel);
    layout->addLayout(buttonRow);

    connect(m_refresh, &QPushButton::clicked, this, &CCopyDialog::RefreshDrives);
    connect(m_chooseFolder, &QPushButton::clicked, this, &CCopyDialog::ChooseFolder);
    connect(m_start, &QPushButton::clicked, this, &CCopyDialog::StartCopy);
    connect(m_cancel, &QPushButton::clicked, this, &CCopyDialog::reject);
    // A changed selection decides again whether Start may be pressed.
    connect(m_targets, &QListWidget::currentRowChanged, this, &CCopyDialog::UpdateButtons);
    resize(520, 320);
    // Nothing is selected yet, so Start begins disabled.
    UpdateButtons();
}

CCopyDialog::~CCopyDialog() {
    // The job reports to this object: it ends before the object does.
    if (m_copying) {
        // Cancel only asks the job to stop; Wait blocks this thread until it has.
        m_runner.Cancel();
        m_runner.Wait();
    }
}

void CCopyDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Listing waits for the first show, so a lister set after construction is the one used; later
    // shows do not list again.
    if (!m_listed) RefreshDrives();
}

void CCopyDialog::RefreshDrives() {
    m_listed = true;
    m_drives.clear();
    m_targets->clear();
    auto listed = m_lister();
    if (listed) m_drives = std::move(*listed);
    else m_status->setText(FromBytes(FailureText(listed.error())));
    for (const auto& drive : m_drives) m_targets->addItem(DriveText(drive));
    // The chosen folder is always the last row, after the drives; StartCopy relies on this to tell
    // it apart by row number.
    if (!m_folder.isEmpty()) m_targets->addItem(Tr(kCopyFolderLead) + m_folder);
    // The hint shows whenever no drive was found, even when a folder is listed.
    m_hint->setVisible(m_drives.empty());
    // The one drive there is, or the folder just chosen, is the obvious target.
    if (m_targets->count() == 1 || !m_folder.isEmpty()) m_targets->setCurrentRow(m_targets->count() - 1);
    UpdateButtons();
}

void CCopyDialog::ChooseFolder() {
    // The folder dialog opens at the last chosen folder, or else at the home folder.
    const QString start = m_folder.isEmpty() ? QDir::homePath() : m_folder;
    const QString folder = m_chooser ? m_chooser(start)
                                     : QFileDialog::getExistingDirectory(this, Tr(kFolderText), start);
    // An empty answer means the dialog was cancelled; the earlier folder stays.
    if (folder.isEmpty()) return;
    m_folder = folder;
    // Listing again also reads the drives anew and selects the new folder row.
    RefreshDrives();
}

void CCopyDialog::UpdateButtons() {
    // Start needs a selected row and no copy running; while copying, the one live control is the
    // cancel button, which then reads Cancel instead of Close.
    m_start->setEnabled(!m_copying && m_targets->currentRow() >= 0);
    m_targets->setEnabled(!m_copying);
    m_refresh->setEnabled(!m_copying);
    m_chooseFolder->setEnabled(!m_copying);
    m_cancel->setText(Tr(m_copying ? kCancelText : kCloseText));
}

void CCopyDialog::StartCopy() {
    const int row = m_targets->currentRow();
    // Guards against the default button being pressed by Enter while copying or with nothing
    // selected.
    if (m_copying || row < 0) return;
    std::string folder;
    // Cleared first, so a folder copy never offers to eject a drive from an earlier copy.
    m_target.reset();
    // Rows below the drive count are drives, the next row is the folder; e.g. with two drives and
    // a folder, rows 0 and 1 are drives and row 2 is the folder.
    if (row < static_cast<int>(m_drives.size())) {
        m_target = m_drives[static_cast<std::size_t>(row)];
        folder = m_target->mountPoint;
    } else {
        folder = ToBytes(m_folder);
    }
    // The request is captured by value in the job below, so the worker thread reads no member of
    // the dialog.
    const CopyRequest request{m_bundle, folder, m_afterWrite};
    m_last.reset();
    {
        std::lock_guard lock(m_progressMutex);
        // Cleared before the job starts, so its first report always posts a call.
        m_progressQueued = false;
    }
    // When the runner will not take the job, a Refused result is built and shown at once, and the
    // dialog never enters the copying state.
    if (!m_runner.Start([request](CJobContext& job) { return RunCopyJob(request, job); }, *this)) {
        JobResult refused;
        refused.outcome = JobOutcome::Refused;
        refused.failure = Failure{kStepWriteCopy, folder, UiText(kCopyBusy), 0};
        m_last = refused;
        PresentOutcome(refused, std::nullopt);
        return;
    }
    m_copying = true;
    m_cancelling = false;
    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_status->clear();
    // Its elapsed seconds are what StatusText is given with each report.
    m_clock.start();
    UpdateButtons();
}

// Runs on the worker thread: the newest report overwrites m_latest, and only the first report
// since the last ApplyProgress posts a call, so a burst of reports becomes one repaint.
void CCopyDialog::JobProgressed(const JobProgress& progress) {
    std::lock_guard lock(m_progressMutex);
    m_latest = progress;
    if (m_progressQueued) return;
    m_progressQueued = true;
    QMetaObject::invokeMethod(this, [this] { ApplyProgress(); }, Qt::QueuedConnection);
}

void CCopyDialog::JobFinished(const JobResult& result) {
    // The result is copied into the lambda, since the reference does not outlive this call;
    // OnFinished runs on the dialog's thread.
    QMetaObject::invokeMethod(this, [this, result] { OnFinished(result); }, Qt::QueuedConnection);
}

void CCopyDialog::ApplyProgress() {
    JobProgress progress;
    {
        std::lock_guard lock(m_progressMutex);
        // The flag is cleared under the lock, so a report arriving after this posts a fresh call.
        progress = m_latest;
        m_progressQueued = false;
    }
    // A report that lands after the finish or during a cancel is dropped, so the cancelling text
    // stays in the status line.
    if (!m_copying || m_cancelling) return;
    m_progress->setValue(progress.percent);
    m_status->setText(StatusText(progress, static_cast<double>(m_clock.elapsed()) / 1000.0));
}

void CCopyDialog::reject() {
    // With no copy running, Close and Escape just close the dialog.
    if (!m_copying) return QDialog::reject();
    // Cancel; the outcome box follows when the copy has cleaned up.
    m_cancelling = true;
    m_runner.Cancel();
    // Disabled so the copy is cancelled once; OnFinished enables the button again.
    m_cancel->setEnabled(false);
    m_status->setText(Tr(::kCancellingText));
}

void CCopyDialog::OnFinished(const JobResult& result) {
    // A finish with no copy marked as running is ignored.
    if (!m_copying) return;
    m_copying = false;
    m_cancel->setEnabled(true);
    m_progress->setVisible(false);
    m_status->clear();
    UpdateButtons();
    m_last = result;
    // m_target holds a drive only for a drive copy, so only then can the outcome offer to eject.
    PresentOutcome(result, m_target);
}

void CCopyDialog::RunBox(QMessageBox& box) {
    FitTitle(box);
    // A test's presenter takes the place of the modal exec.
    if (m_presenter) m_presenter(box);
    else box.exec();
}

void CCopyDialog::PresentOutcome(const JobResult& result, const std::optional<RemovableDrive>& drive) {
    // On the stack: it is modal and gone when this method returns.
    QMessageBox box(this);
    box.setWindowTitle(Tr(kTitle));
    box.setTextFormat(Qt::PlainText);
    QAbstractButton* eject = nullptr;
    if (result.outcome == JobOutcome::Succeeded) {
        box.setIcon(QMessageBox::Information);
        box.setText(Tr(kVerifiedText));
        QStringList details;
        details << Tr(kBundlePathLead) + FromBytes(result.outputPath)
                << Tr(kBundleSizeLead) + SizeText(result.outputSize);
        // The digest's first digits: enough to compare by eye with a published sum.
        for (const auto& line : result.details)
            if (line.rfind(kShaDetailLead, 0) == 0)
                details << Tr(kShaDetailLead) +
                               QString::fromStdString(line.substr(std::string(kShaDetailLead).size(), 16)) +
                               QString::fromUtf8("…");
        SetPlainInformativeText(box, details.join('\n'));
        // The eject button is added only for a drive target.
        if (drive) {
            eject = box.addButton(Tr(kEjectText), QMessageBox::ActionRole);
            eject->setObjectName("eject");
        }
        box.addButton(QMessageBox::Ok);
    } else if (result.outcome == JobOutcome::Cancelled) {
        box.setIcon(QMessageBox::Information);
        box.setText(Tr(kCopyCancelled));
        box.addButton(QMessageBox::Ok);
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setText(Tr(kFailedText));
        SetPlainInformativeText(box, FromBytes(FailureText(result.failure)) + '\n' + Tr(kEarlierKept));
        box.addButton(QMessageBox::Ok);
    }
    RunBox(box);
    // eject is set only when drive holds a value, so dereferencing drive here is sound.
    if (eject && box.clickedButton() == eject) Eject(*drive);
}

void CCopyDialog::Eject(const RemovableDrive& drive) {
    // The ejector gives either a message to show or a failure.
    const auto ejected = m_ejector(drive);
    QMessageBox box(this);
    box.setWindowTitle(Tr(kEjectText));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(ejected ? QMessageBox::Information : QMessageBox::Warning);
    box.setText(ejected ? FromBytes(*ejected) : FromBytes(FailureText(ejected.error())));
    box.addButton(QMessageBox::Ok);
    RunBox(box);
    // After a successful eject the drives are listed again.
    if (ejected) RefreshDrives();
}
