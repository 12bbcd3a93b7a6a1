// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "models/device_model.h"

namespace {

// Tests index rows 0 to 2, so the table's order matters. The package name is the model name with a
// suffix, and the descriptor name is the model name with ".config".
TEST(DeviceModelTable, RowsInOrderWithTheirFiles) {
    ASSERT_EQ(kDeviceModels.size(), 3u);
    EXPECT_STREQ(kDeviceModels[0].name, "dqk1800s2.0a");
    EXPECT_STREQ(kDeviceModels[1].name, "dqk1800s2.0b");
    EXPECT_STREQ(kDeviceModels[2].name, "dqk2600qsx3.0");
    EXPECT_STREQ(kDeviceModels[1].videoPolicyFile, "Policy2.xml");
    EXPECT_STREQ(kDeviceModels[1].picturePolicyFile, "Policy1.xml");
    EXPECT_EQ(PackageNameFor("dqk1800s2.0a"), "dqk1800s2.0aupdate1.0.0.zip");
    EXPECT_EQ(DescriptorNameFor("dqk2600qsx3.0"), "dqk2600qsx3.0.config");
}

// Lookups are exact and case-sensitive. Upper case, a trailing space and the empty name all fall
// back to the pair of policy files the first two rows use. FindDeviceModel returns a pointer into
// the table, or null on a miss.
TEST(DeviceModelTable, OnlyTheExactThirdNameGetsItsOwnPolicyDocuments) {
    EXPECT_STREQ(VideoPolicyFileFor("dqk2600qsx3.0"), "media_policy.config");
    EXPECT_STREQ(PicturePolicyFileFor("dqk2600qsx3.0"), "picture_policy.config");
    for (const char* other : {"dqk1800s2.0a", "dqk1800s2.0b", "DQK2600QSX3.0", "dqk2600qsx3.0 ", ""}) {
        EXPECT_STREQ(VideoPolicyFileFor(other), "Policy2.xml") << other;
        EXPECT_STREQ(PicturePolicyFileFor(other), "Policy1.xml") << other;
    }
    EXPECT_EQ(FindDeviceModel("DQK1800S2.0A"), nullptr);
    EXPECT_EQ(FindDeviceModel("dqk1800s2.0b"), &kDeviceModels[1]);
}

}  // namespace
