// One device model's update package: policy documents, staged media and the
// manifest in a password-protected zip, then the model's descriptor beside it.
#include <string>

#include "archive/zip_writer.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"
#include "models/device_model.h"

int CPackagerDlg::BuildModelPackage(const char* model) {
    const int videos = m_listVideo.GetItemCount();
    const int pictures = m_listPicture.GetItemCount();
    if (videos + pictures < 1) {
        m_window.ShowMessage(kNoMediaMessage);
        return 0;
    }

    const std::string packageName = PackageNameFor(model);
    const std::string packagePath = m_szWorkDir + packageName;
    const std::string manifestPath = m_szWorkDir + kManifestName;
    // Neither may replace a media source or a file this job wrote already.
    for (const auto& path : {packagePath, manifestPath}) {
        if (!m_jobFiles.MayWrite(path)) {
            m_window.ShowMessage("error opening " + path);
            return 0;
        }
    }

    // Bare names, for the archive as for its entries: the staging step made the working
    // folder current, and the names inside the package carry no folder.
    ZipFileList list;
    if (videos > 0) list.Add(VideoPolicyFileFor(model), kDeviceMediaFolder, kPackageVersion);
    if (pictures > 0) list.Add(PicturePolicyFileFor(model), kDeviceMediaFolder, kPackageVersion);
    for (int i = 0; i < videos; ++i) list.Add(m_listVideo.GetItemText(i, 0), kDeviceMediaFolder, kPackageVersion);
    for (int i = 0; i < pictures; ++i)
        list.Add(m_listPicture.GetItemText(i, 0), kDeviceMediaFolder, kPackageVersion);
    list.Add(kManifestName);

    const char* password = *kPackagePassword ? kPackagePassword : nullptr;
    CZipWriter writer(1, -1, 1, packageName.c_str(), password, m_window);
    const int packed = writer.PackWithManifest(&list);
    m_jobFiles.Add(packagePath);
    // The manifest lives on only inside the package.
    m_jobFiles.Remove(manifestPath);
    if (!packed) return 0;
    return WritePackageDescriptor(model);
}
