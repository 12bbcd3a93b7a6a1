// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "texts/ui_text.h"

// The lists' file-dialog filters ("description|*.a;*.b||"): the one file-type rule.
inline constexpr const char* kVideoFilter =
    RC_TRANSLATE_NOOP("Reelcrate", "所有视频(*.wmv *.mp4 *.avi *.mkv *.flv)|*.wmv;*.mp4;*.avi;*.mkv;*.flv;||");
inline constexpr const char* kPictureFilter =
    RC_TRANSLATE_NOOP("Reelcrate", "所有图片(*.jpg *.ico *.bmp *.png *.gif *.tif)|*.jpg;*.ico;*.bmp;*.png;*.gif;*.tif||");
// Told for every list change and every build asked for while a build runs.
inline constexpr const char* kBusyMessage = RC_TRANSLATE_NOOP("Reelcrate", "正在生成媒体包，请等待......");

// Between the reasons a file is flagged or fails for, told in one line.
inline constexpr const char* kReasonSeparator = RC_TRANSLATE_NOOP("Reelcrate", "，");

// Operator messages of the lists and the build.
inline constexpr const char* kDeleteVideoHint = RC_TRANSLATE_NOOP("Reelcrate", "请选中要删除的视频信息......");
inline constexpr const char* kDeletePictureHint = RC_TRANSLATE_NOOP("Reelcrate", "请选中要删除的图片信息......");
inline constexpr const char* kNoExtensionFormat = RC_TRANSLATE_NOOP("Reelcrate", "文件没有扩展名，无法添加：%s");
inline constexpr const char* kNotListTypeFormat = RC_TRANSLATE_NOOP("Reelcrate", "文件不是所列类型，无法添加：%s");
inline constexpr const char* kWorkDirTooLongFormat = RC_TRANSLATE_NOOP("Reelcrate", "工作文件夹路径超过511字节，无法使用：%s");
inline constexpr const char* kNoWorkDirMessage = RC_TRANSLATE_NOOP("Reelcrate", "没有可用的工作文件夹，无法生成媒体包");
inline constexpr const char* kNoMediaMessage = RC_TRANSLATE_NOOP("Reelcrate", "请选择媒体文件");
inline constexpr const char* kOpenFailFormat = "Open %s fail";
inline constexpr const char* kCopyFailFormat = "Copy %s fail";
inline constexpr const char* kReadFailFormat = "Read %s fail";
inline constexpr const char* kWriteFailFormat = "Write %s fail";

// The one formatter of every text above: replaces the "%s" of the format, in the
// operator's language, with texts in their order (bytes as they are, no length limit);
// a "%s" beyond the texts stays as it is.
std::string FormatText(const char* format, std::initializer_list<std::string_view> texts);
inline std::string FormatText(const char* format, const std::string& text) {
    return FormatText(format, {std::string_view(text)});
}

inline constexpr const char* kPackFailedMessage = RC_TRANSLATE_NOOP("Reelcrate", "生成媒体包失败!");
inline constexpr const char* kPackSucceededMessage = RC_TRANSLATE_NOOP("Reelcrate", "生成媒体包成功!");
// A source whose bytes differ between the digest and the packing pass.
inline constexpr const char* kSourceChangedFormat = RC_TRANSLATE_NOOP("Reelcrate", "文件在打包过程中被修改，请重新打包：%s");
// Another job holds the working folder (the folder follows).
inline constexpr const char* kWorkDirBusyFormat = RC_TRANSLATE_NOOP("Reelcrate", "该工作目录中已有打包任务正在进行：%s");
// The working folder cannot be locked against a second job (the system's reason follows).
inline constexpr const char* kWorkDirLockFailedFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法锁定工作目录，未开始打包：%s");
// The working folder's file system takes no locks: the build goes on unguarded.
inline constexpr const char* kWorkDirNoLocksFormat =
    RC_TRANSLATE_NOOP("Reelcrate", "警告：工作目录所在的文件系统不支持文件锁，无法防止另一打包任务同时使用它：%s");
// The job's own folder could not be removed; the bundle still counts.
inline constexpr const char* kJobFolderLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "警告：未能删除临时文件夹，请手动删除：%s");
// A fault that does not undo the build, told before its outcome.
inline constexpr const char* kWarningFormat = RC_TRANSLATE_NOOP("Reelcrate", "警告：%s");
// A new bundle of 4 GiB or more, with its size in GiB.
inline constexpr const char* kBundleTooLargeForFatFormat =
    RC_TRANSLATE_NOOP("Reelcrate", "警告：媒体包大小为 %s，达到 4 GiB，不能写入 FAT32 格式的U盘（请用 exFAT 或 ext4 格式的U盘）");
inline constexpr const char* kPackCancelledMessage = RC_TRANSLATE_NOOP("Reelcrate", "已取消生成媒体包");
// Steps as the progress report names them.
inline constexpr const char* kStepReadMedia = RC_TRANSLATE_NOOP("Reelcrate", "读取媒体文件");
inline constexpr const char* kStepPackages = RC_TRANSLATE_NOOP("Reelcrate", "生成升级包");
inline constexpr const char* kStepBundle = RC_TRANSLATE_NOOP("Reelcrate", "生成媒体包");
inline constexpr const char* kStepVerify = RC_TRANSLATE_NOOP("Reelcrate", "校验媒体包");
// The new bundle did not pass its check; the summary of the check follows.
inline constexpr const char* kVerifyFailedFormat = RC_TRANSLATE_NOOP("Reelcrate", "媒体包校验未通过：%s");

// text followed by the system's reason for errno, when there is one.
std::string WithReason(const std::string& text, int errorNumber);
