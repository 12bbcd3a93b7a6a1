#include "models/device_model.h"

#include <cstring>

const DeviceModel* FindDeviceModel(const std::string& model) {
    for (const auto& row : kDeviceModels)
        if (model == row.name) return &row;
    return nullptr;
}

const char* VideoPolicyFileFor(const std::string& model) {
    return model == kDeviceModels[2].name ? kDeviceModels[2].videoPolicyFile : kDeviceModels[0].videoPolicyFile;
}

const char* PicturePolicyFileFor(const std::string& model) {
    return model == kDeviceModels[2].name ? kDeviceModels[2].picturePolicyFile : kDeviceModels[0].picturePolicyFile;
}

std::string PackageNameFor(const std::string& model) { return model + "update" + kPackageVersion + ".zip"; }

std::string DescriptorNameFor(const std::string& model) { return model + ".config"; }
