// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operator's texts of copying a bundle to removable media, marked for the
// translation tools and shown through UiText(). Step names stay untranslated in a
// failure or a progress report: the front ends translate them when they show them.

#include "texts/ui_text.h"

// Steps, as the progress report and failures name them.
inline constexpr const char* kStepCheckTarget = RC_TRANSLATE_NOOP("Reelcrate", "检查目标位置");
inline constexpr const char* kStepWriteCopy = RC_TRANSLATE_NOOP("Reelcrate", "写入U盘");
inline constexpr const char* kStepReadBack = RC_TRANSLATE_NOOP("Reelcrate", "读回校验");
inline constexpr const char* kStepVerifyCopy = RC_TRANSLATE_NOOP("Reelcrate", "检查U盘上的媒体包");
inline constexpr const char* kStepReplace = RC_TRANSLATE_NOOP("Reelcrate", "替换U盘上的媒体包");
inline constexpr const char* kStepDrives = RC_TRANSLATE_NOOP("Reelcrate", "查找U盘");
inline constexpr const char* kStepPowerOff = RC_TRANSLATE_NOOP("Reelcrate", "安全移除U盘");

inline constexpr const char* kSourceUnusable = RC_TRANSLATE_NOOP("Reelcrate", "无法读取要写入的媒体包");
inline constexpr const char* kSourceNotFile = RC_TRANSLATE_NOOP("Reelcrate", "要写入的媒体包不是普通文件");
inline constexpr const char* kTargetUnusable = RC_TRANSLATE_NOOP("Reelcrate", "无法使用目标文件夹");
inline constexpr const char* kTargetReadOnly = RC_TRANSLATE_NOOP("Reelcrate", "目标文件夹只读，无法写入");
inline constexpr const char* kTargetIsSource = RC_TRANSLATE_NOOP("Reelcrate", "目标文件夹中的 TavroUpdate.zip 就是要写入的媒体包");
inline constexpr const char* kMountTableUnreadable = RC_TRANSLATE_NOOP("Reelcrate", "无法读取挂载表");
inline constexpr const char* kMountNotFound = RC_TRANSLATE_NOOP("Reelcrate", "在挂载表中找不到目标文件夹所在的磁盘");
// Size of the bundle, then what to do.
inline constexpr const char* kFatTooLargeFormat = RC_TRANSLATE_NOOP(
    "Reelcrate",
    "媒体包大小为 %s，达到 4 GiB；目标是 FAT32 (%s) 格式，不能存放 4 GiB 及以上的单个文件。"
    "请把U盘格式化为 exFAT 或 ext4 后再写入");
// Needed, then free.
inline constexpr const char* kNoRoomFormat = RC_TRANSLATE_NOOP("Reelcrate", "U盘空间不足：需要 %s，可用 %s");
// Added when an earlier bundle lies there, with its size.
inline constexpr const char* kNoRoomEarlierFormat = RC_TRANSLATE_NOOP("Reelcrate", "（原有的 TavroUpdate.zip 占 %s，新文件写完并校验后才替换它，不计入可用空间）");
inline constexpr const char* kWriteFailed = RC_TRANSLATE_NOOP("Reelcrate", "写入U盘失败");
inline constexpr const char* kReadBackFailed = RC_TRANSLATE_NOOP("Reelcrate", "读回U盘上的文件失败");
inline constexpr const char* kReadBackLength = RC_TRANSLATE_NOOP("Reelcrate", "读回的文件长度与媒体包不同，U盘可能已损坏");
inline constexpr const char* kReadBackDigest = RC_TRANSLATE_NOOP("Reelcrate", "读回的文件与媒体包不一致（SHA-256 不同），U盘可能有坏块或已损坏");
// The check's summary follows.
inline constexpr const char* kCopyVerifyFailedFormat = RC_TRANSLATE_NOOP("Reelcrate", "U盘上的媒体包校验未通过：%s");
inline constexpr const char* kReplaceFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法把新的媒体包放到位，原有的媒体包保持不变");
inline constexpr const char* kSyncFolderFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法把目标文件夹写入U盘");
inline constexpr const char* kCopyCancelled = RC_TRANSLATE_NOOP("Reelcrate", "已取消写入U盘，U盘上原有的媒体包保持不变");
inline constexpr const char* kCopyBusy = RC_TRANSLATE_NOOP("Reelcrate", "正在进行其他任务，请稍后再写入U盘");
// Path, size and the SHA-256's first digits.
inline constexpr const char* kCopyVerifiedFormat = RC_TRANSLATE_NOOP("Reelcrate", "已写入并校验：%s（%s，SHA-256 %s…）");
inline constexpr const char* kNoDrives = RC_TRANSLATE_NOOP("Reelcrate", "没有找到已挂载的U盘");
inline constexpr const char* kSeveralDrives = RC_TRANSLATE_NOOP("Reelcrate", "有多个U盘，请用 --to 指定目标文件夹");
inline constexpr const char* kPowerOffFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法安全移除U盘");
// Mount point of the drive.
inline constexpr const char* kSafeToRemoveFormat = RC_TRANSLATE_NOOP("Reelcrate", "现在可以拔出U盘了（%s）");
inline constexpr const char* kUnmountedOnlyFormat = RC_TRANSLATE_NOOP("Reelcrate", "U盘已卸载，可以拔出（%s）");
// A text, then the path it is about.
inline constexpr const char* kAtPathFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s：%s");
// A size under one KiB, in bytes.
inline constexpr const char* kBytesFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s 字节");
// The system's reason why the drive could not be powered off.
inline constexpr const char* kReasonInParensFormat = RC_TRANSLATE_NOOP("Reelcrate", "（%s）");
// Write rate, then read-back rate.
inline constexpr const char* kCopyRatesFormat = RC_TRANSLATE_NOOP("Reelcrate", "写入 %s，读回 %s");
// Command line: no drive found, then how to name a folder instead.
inline constexpr const char* kNoDrivesUseToFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s（或用 --to 指定目标文件夹）");
// Command line: the written file's path, then that it lies on no removable drive.
inline constexpr const char* kNotOnRemovableFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s：%s 不在可移动磁盘上");
