// SPDX-License-Identifier: GPL-3.0-or-later
// The descriptor that travels beside each model's update package: what the package
// is (name, size, date, digest, model) and its zip password in sealed form.
#include "descriptor/package_descriptor.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "aes.h"
#include "archive/manifest_record.h"
#include "base64.h"
#include "models/device_model.h"
#include "profile.h"
#include "texts/texts.h"

namespace {

constexpr const char* kSection = "Package";

}  // namespace

Result<void> WriteDescriptorFile(const std::string& model, const std::string& path, const std::string& md5,
                         std::uint64_t size, std::time_t when, bool utc) {
    // Seal the package password: AES-128 ECB under the packaging key, '*'-filled.
    // A descriptor with a wrong password would lock the device out of its package.
    const std::string password = kPackagePassword;
    unsigned char sealed[256] = {};
    int sealedLength = 0;
    std::string sealedBase64;
    if (!password.empty()) {
        const int rest = static_cast<int>(password.size()) % 16;
        sealedLength = static_cast<int>(password.size()) + (rest ? 16 - rest : 0);
        // A key of this call's own: descriptors may be written on several threads.
        AES_CONTEXT context{};
        if (AesSetKeyText(&context, kPackagingKey, 128) != 0 ||
            AesSeal(&context, reinterpret_cast<const unsigned char*>(password.data()),
                    static_cast<int>(password.size()), sealed) != 0 ||
            !Base64Encode(sealed, static_cast<std::uint32_t>(sealedLength), sealedBase64))
            return FailureFromErrno({}, path, FormatText(kWriteFailFormat, path));
    }

    // Written from scratch: nothing of an earlier file is merged in.
    ::unlink(path.c_str());
    const std::string sizeText = std::to_string(size);
    const std::string date = FormatRecordDate(when, utc);
    const std::string packageName = PackageNameFor(model);
    struct Value {
        const char* key;
        std::string text;
    };
    const Value values[] = {
        {"Size", sizeText},
        {"Date", date},
        {"PackageType", "other"},
        {"MD5", md5},
        {"PackageName", packageName},
        {"Remark", ""},
        {"Vendor", "TAVRO"},
        {"Version", kPackageVersion},
        {"DeviceType", model},
        {"Base64PassWord", sealedBase64},
    };
    const char* file = path.c_str();
    bool written = true;
    for (const auto& v : values)
        written = written && ProfileWriteValue(kSection, v.key, v.text.data(), static_cast<int>(v.text.size()), file);
    written = written && ProfileWriteInt(kSection, "Len", sealedLength, file);
    written = written && ProfileWriteValue(kSection, "PassWord", sealed, sealedLength, file);
    if (!written) return FailureFromErrno({}, path, FormatText(kWriteFailFormat, path));
    return {};
}
