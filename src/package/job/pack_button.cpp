// The pack button, the worker that runs the build job, and the window logic's named
// build steps, each an entry into the job.
#include <ctime>

#include "dialog/packager_dlg.h"
#include "dialog/texts.h"
#include "job/pack_job.h"
#include "job/source_date_epoch.h"
#include "models/device_model.h"
#include "text/ui_text.h"

JobSnapshot CPackagerDlg::TakeSnapshot() const {
    JobSnapshot snapshot;
    for (auto [list, rows] : {std::pair{&m_listVideo, &snapshot.videos}, std::pair{&m_listPicture, &snapshot.pictures}})
        for (int i = 0, n = list->GetItemCount(); i < n; ++i)
            rows->push_back({list->GetItemText(i, 0), list->GetItemText(i, 1)});
    snapshot.workDir = m_szWorkDir;
    snapshot.clock = [] { return std::time(nullptr); };
    // A malformed value is refused by the command line before it gets here.
    if (!SourceDateEpochFromEnvironment(snapshot.epoch)) snapshot.epoch.reset();
    snapshot.models.assign(kDeviceModels.begin(), kDeviceModels.end());
    snapshot.verify = m_verifyBundle;
    return snapshot;
}

CPackJob& CPackagerDlg::CurrentJob() {
    std::lock_guard lock(m_jobMutex);
    if (!m_job)
        m_job = std::make_unique<CPackJob>(TakeSnapshot(), m_window,
                                           [this](const JobProgress& p) { ReportProgress(p); });
    return *m_job;
}

void CPackagerDlg::OnPack() {
    int idle = 0;
    if (!m_nBusy.compare_exchange_strong(idle, 1)) {
        m_window.ShowMessage(UiText(kBusyMessage));
        return;
    }
    // Busy was 0, so an earlier worker has finished its job; collect its thread.
    if (m_worker.joinable()) m_worker.join();
    m_jobSucceeded.store(false);
    {
        std::lock_guard lock(m_jobMutex);
        m_job = std::make_unique<CPackJob>(TakeSnapshot(), m_window,
                                           [this](const JobProgress& p) { ReportProgress(p); });
    }
    try {
        m_worker = std::thread(&CPackagerDlg::PackThreadProc, this);
    } catch (const std::system_error&) {
        m_nBusy.store(0);
        m_window.ShowMessage(UiText(kPackFailedMessage));
    }
}

void CPackagerDlg::CancelJob() {
    std::lock_guard lock(m_jobMutex);
    if (m_job && IsBusy()) m_job->Cancel();
}

void CPackagerDlg::WaitForJob() {
    if (m_worker.joinable()) m_worker.join();
}

JobResult CPackagerDlg::LastResult() const {
    std::lock_guard lock(m_jobMutex);
    return m_job ? m_job->Result() : JobResult{};
}

std::int32_t CPackagerDlg::PackThreadProc(CPackagerDlg* dlg) {
    if (!dlg) return -1;
    CPackagerDlg& d = *dlg;
    d.SetBusy(1);
    CPackJob& job = d.CurrentJob();
    const JobResult result = job.Run();
    // The job has told the operator what failed; the busy flag drops last, once the
    // job folder is gone and the last message is read.
    if (result.outcome == JobOutcome::Succeeded) {
        d.m_jobSucceeded.store(true);
        d.m_window.ShowMessage(UiText(kPackSucceededMessage));
        d.SetProgress(0);
    } else if (result.outcome == JobOutcome::Cancelled) {
        d.SetProgress(0);
    }
    d.SetBusy(0);
    d.m_window.JobFinished(result);
    return 0;
}

int CPackagerDlg::StageMedia() { return CurrentJob().Stage(); }

int CPackagerDlg::RemoveGeneratedFiles() {
    std::lock_guard lock(m_jobMutex);
    return m_job ? m_job->RemoveFolder() : 1;
}

int CPackagerDlg::WritePolicyDocument(int kind) { return CurrentJob().WritePolicyDocument(kind); }

int CPackagerDlg::BuildModelPackage(const char* model) {
    const DeviceModel* row = FindDeviceModel(model ? model : "");
    CPackJob& job = CurrentJob();
    if (!row) return 0;
    if (!job.BuildPackages({*row})) return 0;
    return job.WriteDescriptor(row->name);
}

int CPackagerDlg::WritePackageDescriptor(const char* model) {
    return model ? CurrentJob().WriteDescriptor(model) : 0;
}

std::string CPackagerDlg::JobFolder() const {
    std::lock_guard lock(m_jobMutex);
    return m_job ? m_job->Folder() : std::string();
}
