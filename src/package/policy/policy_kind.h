// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "models/device_model.h"

// The four play-policy documents: which list each describes and the values it carries;
// their file names are the device model table's.
struct PolicyKind {
    const char* fileName;
    bool videos;
    const char* group;
    int firstId;
    int voice;  // 0: no "voice" attribute
    const char* play;
    int playId;
};

// By kind number 1..4.
inline constexpr PolicyKind kPolicyKinds[] = {
    {kDeviceModels[0].videoPolicyFile, true, "media", 100000, 50, "media_play", 1},
    {kDeviceModels[0].picturePolicyFile, false, "pic", 200000, 0, "pic_play", 2},
    {kDeviceModels[2].videoPolicyFile, true, "media", 100000, 100, "media_play", 1},
    {kDeviceModels[2].picturePolicyFile, false, "pic", 200000, 0, "pic_play", 2},
};

// Values every document carries.
inline constexpr const char* kPolicyResolution = "1080*1920";
inline constexpr const char* kPolicyVer = "8888888888";
inline constexpr const char* kPolicyTemplet = "p1f5d83ojs1edj1agd1nvh1nhi1gg53.zip";
inline constexpr const char* kPolicyFirstDay = "19700101";
inline constexpr const char* kPolicyLastDay = "20990101";
inline constexpr int kPolicyElipse = 30;
inline constexpr int kPolicyLoop = 1;

// The kind saved under fileName, or null.
inline const PolicyKind* PolicyKindNamed(const std::string& fileName) {
    for (const auto& kind : kPolicyKinds)
        if (fileName == kind.fileName) return &kind;
    return nullptr;
}
