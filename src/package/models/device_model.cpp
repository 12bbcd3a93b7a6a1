// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/device_model.h"

#include <cstring>

// The table is searched in order, and the pointer returned lies in the constant table, so it stays
// valid for the program's lifetime.
const DeviceModel* FindDeviceModel(const std::string& model) {
    for (const auto& row : kDeviceModels)
        if (model == row.name) return &row;
    return nullptr;
}

namespace {

// An unknown model falls back to the first row, so the policy lookups below never get null.
const DeviceModel& RowFor(const std::string& model) {
    const DeviceModel* row = FindDeviceModel(model);
    return row ? *row : kDeviceModels.front();
}

}  // namespace

const char* VideoPolicyFileFor(const std::string& model) { return RowFor(model).videoPolicyFile; }

const char* PicturePolicyFileFor(const std::string& model) { return RowFor(model).picturePolicyFile; }

// For example, "abc" gives "abcupdate1.0.0.zip".
std::string PackageNameFor(const std::string& model) { return model + "update" + kPackageVersion + ".zip"; }

std::string DescriptorNameFor(const std::string& model) { return model + ".config"; }
