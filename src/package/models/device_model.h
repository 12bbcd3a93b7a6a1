// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The device models the build knows, in the order they are always processed.
struct DeviceModel {
    const char* name;
    const char* videoPolicyFile;
    const char* picturePolicyFile;
};

inline constexpr std::array<DeviceModel, 3> kDeviceModels{{
    {"dqk1800s2.0a", "Policy2.xml", "Policy1.xml"},
    {"dqk1800s2.0b", "Policy2.xml", "Policy1.xml"},
    {"dqk2600qsx3.0", "media_policy.config", "picture_policy.config"},
}};

inline constexpr const char* kPackageVersion = "1.0.0";
inline constexpr const char* kDeviceMediaFolder = "/mnt/flash/mediafiles/";
inline constexpr const char* kPackagePassword = "qovmt";
// The AES-128 key (its 16 ASCII bytes) that seals the package password in each descriptor.
inline constexpr const char* kPackagingKey = "7c3a9d2e5b8f1046";
inline constexpr const char* kManifestName = "Package.xml";
inline constexpr const char* kBundleName = "TavroUpdate.zip";
// FAT32 holds files of at most one byte less.
inline constexpr std::uint64_t kFatFileLimit = 4ull << 30;

// The row whose name equals model exactly (case-sensitive), or nullptr.
const DeviceModel* FindDeviceModel(const std::string& model);
// Policy documents for a model, from its row of the table (the first row's for a model
// the table does not know).
const char* VideoPolicyFileFor(const std::string& model);
const char* PicturePolicyFileFor(const std::string& model);
// "<model>update1.0.0.zip" and "<model>.config".
std::string PackageNameFor(const std::string& model);
std::string DescriptorNameFor(const std::string& model);
