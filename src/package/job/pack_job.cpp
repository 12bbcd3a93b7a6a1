// The pack button and the build job that runs on the window's worker thread.
#include <cstdio>
#include <string>

#include "archive/zip_writer.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"
#include "models/device_model.h"

namespace {

constexpr const char* kFailed = "生成媒体包失败!";
constexpr const char* kSucceeded = "生成媒体包成功!";
// The bundle is written under this name and renamed into place once it is whole, so
// a failed build never leaves a partial bundle or touches an earlier one.
constexpr const char* kBundleTempSuffix = ".tmp";

}  // namespace

void CPackagerDlg::OnPack() {
    int idle = 0;
    if (!m_nBusy.compare_exchange_strong(idle, 1)) {
        m_window.ShowMessage(kBusyMessage);
        return;
    }
    // Busy was 0, so an earlier worker has finished its job; collect its thread.
    if (m_worker.joinable()) m_worker.join();
    m_jobSucceeded.store(false);
    try {
        m_worker = std::thread(&CPackagerDlg::PackThreadProc, this);
    } catch (const std::system_error&) {
        m_nBusy.store(0);
        m_window.ShowMessage(kFailed);
    }
}

void CPackagerDlg::WaitForJob() {
    if (m_worker.joinable()) m_worker.join();
}

std::int32_t CPackagerDlg::PackThreadProc(CPackagerDlg* dlg) {
    if (!dlg) return -1;
    CPackagerDlg& d = *dlg;
    d.SetBusy(1);

    // Every failure ends here: the step has told the operator what failed; the busy
    // flag drops last, once the working folder is clean and the last message is read.
    auto fail = [&d](bool summary) {
        d.RemoveGeneratedFiles();
        if (summary) d.m_window.ShowMessage(kFailed);
        d.SetBusy(0);
        return 0;
    };

    if (!d.StageMedia()) return fail(false);

    for (int kind = 1; kind <= 4; ++kind)
        if (d.WritePolicyDocument(kind) < 0) return fail(true);

    for (const auto& model : kDeviceModels) {
        if (!d.BuildModelPackage(model.name)) return fail(true);
        d.SetProgress(model.progressAfter);
    }

    const std::string bundlePath = d.m_szWorkDir + kBundleName;
    const std::string tempPath = bundlePath + kBundleTempSuffix;
    if (!d.m_jobFiles.MayWrite(tempPath) || !d.m_jobFiles.MayWrite(bundlePath)) {
        d.m_window.ShowMessage("error opening " + bundlePath);
        return fail(true);
    }
    ZipFileList bundle;
    for (const auto& model : kDeviceModels) {
        bundle.Add(PackageNameFor(model.name));
        bundle.Add(DescriptorNameFor(model.name));
    }
    // The archive by its bare name, like its items: the working folder is current, and
    // the archive name's length limit then does not depend on the folder's depth.
    const std::string tempName = std::string(kBundleName) + kBundleTempSuffix;
    int packed = 0;
    {
        CZipWriter writer(1, -1, 1, tempName.c_str(), nullptr, d.m_window);
        packed = writer.PackFiles(&bundle);
    }
    d.m_jobFiles.Add(tempPath);
    if (packed && std::rename(tempPath.c_str(), bundlePath.c_str()) != 0) {
        d.m_window.ShowMessage(FormatText(kWriteFailFormat, bundlePath));
        packed = 0;
    }
    if (!packed) {
        d.m_jobFiles.Remove(tempPath);
        return fail(true);
    }
    d.SetProgress(100);
    d.RemoveGeneratedFiles();
    d.m_jobSucceeded.store(true);
    d.m_window.ShowMessage(kSucceeded);
    d.SetProgress(0);
    d.SetBusy(0);
    return 0;
}
