// The descriptor that travels beside each model's update package: what the package
// is (name, size, date, digest, model) and its zip password in sealed form.
#include <cstdio>
#include <ctime>
#include <string>

#include "aes.h"
#include "archive/manifest_record.h"
#include "base64.h"
#include "dialog/packager_dlg.h"
#include "dialog/texts.h"
#include "file.h"
#include "file_error.h"
#include "md5.h"
#include "models/device_model.h"
#include "profile.h"

namespace {

constexpr const char* kSection = "Package";

}  // namespace

int CPackagerDlg::WritePackageDescriptor(const char* model) {
    const std::string packageName = PackageNameFor(model);
    const std::string packagePath = m_szWorkDir + packageName;
    const std::string descriptorPath = m_szWorkDir + DescriptorNameFor(model);

    // Seal the package password: AES-128 ECB under the packaging key, '*'-filled.
    const std::string password = kPackagePassword;
    unsigned char sealed[256] = {};
    int sealedLength = 0;
    std::string sealedBase64;
    if (!password.empty()) {
        const int rest = static_cast<int>(password.size()) % 16;
        sealedLength = static_cast<int>(password.size()) + (rest ? 16 - rest : 0);
        // A descriptor with a wrong password would lock the device out of its package.
        if (AesSetKeyText(kPackagingKey, 128) != 0 ||
            AesSeal(reinterpret_cast<const unsigned char*>(password.data()), static_cast<int>(password.size()),
                    sealed) != 0 ||
            !Base64Encode(sealed, static_cast<std::uint32_t>(sealedLength), sealedBase64)) {
            m_window.ShowMessage(FormatText(kWriteFailFormat, descriptorPath));
            return 0;
        }
    }

    // A descriptor that does not describe the package it sits beside must never ship:
    // an unreadable package fails the step.
    std::string digest;
    std::uint64_t length = 0;
    try {
        CFile package(packagePath, CFile::modeRead);
        length = package.GetLength();
        digest = MD5ToUpper(MD5OfFile(package));
    } catch (const CFileException&) {
        m_window.ShowMessage(FormatText(kReadFailFormat, packagePath));
        return 0;
    }

    // Written from scratch: a leftover of an interrupted job is replaced, not merged.
    if (!m_jobFiles.MayWrite(descriptorPath)) {
        m_window.ShowMessage(FormatText(kWriteFailFormat, descriptorPath));
        return 0;
    }
    m_jobFiles.Remove(descriptorPath);

    const std::string size = std::to_string(length);
    const std::string date = FormatRecordDate(std::time(nullptr));
    struct Value {
        const char* key;
        std::string text;
    };
    const Value values[] = {
        {"Size", size},
        {"Date", date},
        {"PackageType", "other"},
        {"MD5", digest},
        {"PackageName", packageName},
        {"Remark", ""},
        {"Vendor", "TAVRO"},
        {"Version", kPackageVersion},
        {"DeviceType", model},
        {"Base64PassWord", sealedBase64},
    };
    const char* path = descriptorPath.c_str();
    bool written = true;
    for (const auto& v : values)
        written = written && ProfileWriteValue(kSection, v.key, v.text.data(), static_cast<int>(v.text.size()), path);
    written = written && ProfileWriteInt(kSection, "Len", sealedLength, path);
    written = written && ProfileWriteValue(kSection, "PassWord", sealed, sealedLength, path);
    // Recorded once complete: every write replaces the file.
    if (!written || !m_jobFiles.Add(descriptorPath)) {
        m_window.ShowMessage(FormatText(kWriteFailFormat, descriptorPath));
        return 0;
    }
    return 1;
}
