// SPDX-License-Identifier: GPL-3.0-or-later
// The window's conversion of flagged rows to 1080x1920 portrait: the mode question, the
// job through the runner, the rows that take the results, and undoing it.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "ui_translations.h"
#include "convert/convert_job.h"
#include "convert/convert_texts.h"
#include "convert_mode_dialog.h"
#include "texts/texts.h"
#include "elided_label.h"
#include "job/outcome_texts.h"
#include "message_box.h"
#include "packager_window.h"

namespace {

// Decodes a path held as the file system's bytes into Qt text, the same decoding that FromBytes in
// path_text.h does.
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

// Walks the video panel, then the picture panel, and keeps each flagged row marked convertible, in
// FlaggedRows order. With selectedOnly, rows that are not selected in the list are dropped.
std::vector<CPackagerWindow::ConvertTarget> CPackagerWindow::ConvertibleRows(bool selectedOnly) const {
    std::vector<ConvertTarget> targets;
    for (const Panel* panel : {&m_video, &m_picture}) {
        const MediaKind kind = panel == &m_video ? MediaKind::Video : MediaKind::Picture;
        for (const CMediaListModel::FlaggedRow& row : panel->model->FlaggedRows()) {
            if (!row.convertible) continue;
            if (selectedOnly && !panel->list->IsItemSelected(row.row)) continue;
            // Column 1 holds the row's source as it reads now. OnConvertFinished reads it again to
            // tell whether the row changed while the job ran.
            targets.push_back({kind, row.row, panel->list->GetItemText(row.row, 1)});
        }
    }
    return targets;
}

void CPackagerWindow::UpdateConvertButtons() {
    if (m_convert == nullptr) return;
    // Idle means no build is running, no probes are awaited and nothing is being verified. Either
    // button stays off while any of these is true.
    const bool idle = !m_running && !m_waitingForProbes && !m_verifying;
    // Looks at every flagged row, selected or not, so the button is on whenever anything at all
    // can be converted.
    m_convert->setEnabled(idle && !ConvertibleRows(false).empty());
    m_undoConvert->setEnabled(idle && !m_lastConverted.empty());
}

void CPackagerWindow::OnConvertClicked() {
    if (m_running || m_runner.Busy()) return PresentMessage(Tr(kBusyMessage));
    // The selected flagged rows, or every flagged row when none of them is selected.
    std::vector<ConvertTarget> targets = ConvertibleRows(true);
    // Example: three convertible rows and none selected gives an empty first pass, so all three
    // are taken.
    if (targets.empty()) targets = ConvertibleRows(false);
    if (targets.empty()) return;
    StartConvert(std::move(targets), false);
}

// One mode is asked for the whole batch. When m_modeChooser is set, it answers in place of the
// dialog. An empty answer means the operator declined, and nothing starts.
void CPackagerWindow::StartConvert(std::vector<ConvertTarget> targets, bool thenPack) {
    const int count = static_cast<int>(targets.size());
    const std::optional<ConvertMode> mode =
        m_modeChooser ? m_modeChooser(count) : CConvertModeDialog::Ask(count, this);
    if (!mode) return;
    std::vector<ConvertRequest> requests;
    for (const ConvertTarget& target : targets) {
        ConvertRequest request;
        request.source = target.source;
        request.kind = target.kind;
        request.mode = *mode;
        requests.push_back(std::move(request));
    }
    // Started before the job so that ConfirmCancel can measure how long it has run.
    m_jobClock.start();
    // The requests are captured by value, so the job keeps its own copy. On refusal, the targets
    // and flags are left as they were.
    if (!m_runner.Start([requests](CJobContext& job) { return RunConvertJob(requests, job); }, *this))
        return PresentMessage(Tr(kBusyMessage));
    // Kept in request order: OnConvertFinished pairs result.details[i] with targets[i] by index.
    m_convertTargets = std::move(targets);
    m_converting = true;
    m_packAfterConvert = thenPack;
    SetRunning(true);
    ApplyProgress(1);
    m_status->SetTexts({}, Tr(kConvertingFormat).arg(count));
}

void CPackagerWindow::OnConvertFinished(const JobResult& result) {
    // The targets are taken and the state is reset before any early return below, so closing,
    // failure or cancel leaves no stale batch behind.
    const std::vector<ConvertTarget> targets = std::move(m_convertTargets);
    m_convertTargets.clear();
    ApplyProgress(0);
    SetRunning(false);
    m_converting = false;
    {
        std::lock_guard lock(m_callMutex);
        if (m_closing) return;
    }
    if (m_quitAfterJob) {
        close();
        return;
    }
    // A success with a different number of details than targets is also treated as failure,
    // because the index pairing could not hold.
    if (result.outcome != JobOutcome::Succeeded || result.details.size() != targets.size()) {
        m_packAfterConvert = false;
        QString text = Tr(result.outcome == JobOutcome::Cancelled ? kConvertCancelledText : kConvertFailed);
        // Failed and Refused put the failure's own text first. Cancelled gets only the cancelled
        // text.
        if (result.outcome == JobOutcome::Failed || result.outcome == JobOutcome::Refused)
            text = QString::fromStdString(FailureText(result.failure)) + '\n' + text;
        return PresentMessage(text);
    }
    // Each row keeps its place and number; its source becomes the converted file.
    std::vector<ConvertedRow> converted;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ConvertTarget& target = targets[i];
        const std::string& path = result.details[i];
        CMediaList& list = m_lists.List(target.kind);
        // Skipped when the job gave back the same path (nothing was converted), or when column 1
        // no longer shows the source. For example, the row was dragged elsewhere while the job
        // ran.
        if (path == target.source || list.GetItemText(target.row, 1) != target.source) continue;
        Tell(m_lists.ReplaceSource(target.kind, target.row, path));
        ModelOf(target.kind)->NoteOriginal(path, PathText(target.source));
        converted.push_back({target.kind, target.row, path, target.source});
    }
    // Replaces the previous set, so only the latest conversion can be undone.
    m_lastConverted = std::move(converted);
    UpdateConvertButtons();
    // Reached only after a full success. The pack runs only when StartConvert was called with
    // thenPack.
    if (m_packAfterConvert) {
        m_packAfterConvert = false;
        OnPack();
    }
}

// Restores the original source only to rows whose column 1 still shows the converted path. The set
// is then emptied, so a second undo has nothing to do.
void CPackagerWindow::OnUndoConvert() {
    if (m_running || m_runner.Busy()) return PresentMessage(Tr(kBusyMessage));
    for (const ConvertedRow& row : m_lastConverted) {
        // A row changed since (deleted, moved) is left alone.
        if (m_lists.List(row.kind).GetItemText(row.row, 1) != row.converted) continue;
        Tell(m_lists.ReplaceSource(row.kind, row.row, row.original));
    }
    m_lastConverted.clear();
    UpdateConvertButtons();
}

CMediaListModel* CPackagerWindow::ModelOf(MediaKind kind) const {
    return (kind == MediaKind::Video ? m_video : m_picture).model.get();
}
