#include "dialog/packager_dlg.h"

#include <filesystem>
#include <system_error>

#include "dialog/texts.h"
#include "job/pack_job.h"
#include "text/ui_text.h"

CPackagerDlg::CPackagerDlg(IWindowLayer& window) : m_window(window) {
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    // A current directory that cannot be read or does not fit stays unset: the job
    // refuses to run until a front end gives a usable folder.
    if (!error && dir.size() + 1 < kMaxPath) m_szWorkDir = dir + '/';
}

CPackagerDlg::~CPackagerDlg() {
    if (m_worker.joinable()) m_worker.join();
}

bool CPackagerDlg::SetWorkDir(const std::string& dir) {
    if (dir.empty()) {
        m_window.ShowMessage(UiText(kNoWorkDirMessage));
        return false;
    }
    // dir, '/' and the terminator must fit the 512-byte working folder: refuse, never cut.
    if (dir.size() + 1 >= kMaxPath) {
        m_window.ShowMessage(FormatText(kWorkDirTooLongFormat, dir));
        return false;
    }
    m_szWorkDir = dir + '/';
    return true;
}

void CPackagerDlg::SetProgress(int pos) {
    m_nProgress.store(pos);
    m_window.SetProgressPos(pos);
}

void CPackagerDlg::ReportProgress(const JobProgress& progress) {
    m_nProgress.store(progress.percent);
    m_window.ReportProgress(progress);
}
