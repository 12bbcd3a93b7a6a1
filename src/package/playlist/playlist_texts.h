// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Operator texts of list files, totals and the room check, marked for the translation
// tools and shown through UiText().

#include "texts/ui_text.h"

// A list file that cannot be opened, read or written (the path follows; the system's
// reason after it).
inline constexpr const char* kListReadFailFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法读取列表文件：%s");
inline constexpr const char* kListWriteFailFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法保存列表文件：%s");
// A fault in a list file: its path, then the line number, then what is wrong.
inline constexpr const char* kListLineFaultFormat = RC_TRANSLATE_NOOP("Reelcrate", "列表文件 %s 第 %d 行有误：%s");
inline constexpr const char* kListNotAList = RC_TRANSLATE_NOOP("Reelcrate", "不是 Reelcrate 列表文件");
inline constexpr const char* kListTooNew = RC_TRANSLATE_NOOP("Reelcrate", "列表文件的版本比本程序新，请用新版 Reelcrate 打开");
inline constexpr const char* kListTooLarge = RC_TRANSLATE_NOOP("Reelcrate", "文件太大，不是列表文件");
inline constexpr const char* kListUnknownRecord = RC_TRANSLATE_NOOP("Reelcrate", "无法识别的记录");
inline constexpr const char* kListFieldCount = RC_TRANSLATE_NOOP("Reelcrate", "字段数目不对");
inline constexpr const char* kListBadEscape = RC_TRANSLATE_NOOP("Reelcrate", "反斜杠后只能是 \\\\、\\t、\\n 或 \\r");
inline constexpr const char* kListNulByte = RC_TRANSLATE_NOOP("Reelcrate", "含有空字符");
inline constexpr const char* kListBadName = RC_TRANSLATE_NOOP("Reelcrate", "生成名不合规则");
inline constexpr const char* kListDuplicateName = RC_TRANSLATE_NOOP("Reelcrate", "生成名与前面的行重复");
inline constexpr const char* kListEmptyPath = RC_TRANSLATE_NOOP("Reelcrate", "路径为空");
inline constexpr const char* kListPathTooLong = RC_TRANSLATE_NOOP("Reelcrate", "路径超过511字节");
inline constexpr const char* kListTwoWorkDirs = RC_TRANSLATE_NOOP("Reelcrate", "工作文件夹出现了两次");

// The room check (folder first, then amounts).
inline constexpr const char* kWorkDirNotWritableFormat = RC_TRANSLATE_NOOP("Reelcrate", "工作文件夹不可写入，未生成媒体包：%s");
inline constexpr const char* kWorkDirNoRoomFormat = RC_TRANSLATE_NOOP("Reelcrate", "工作文件夹空间不足，未生成媒体包：%s");
// Needed, free, missing.
inline constexpr const char* kRoomAmountsFormat = RC_TRANSLATE_NOOP("Reelcrate", "需要约 %s，可用 %s，还缺 %s");

// The totals under each list: "3 个视频 · 1.2 GB · 时长 00:45 · 2 个文件缺失".
inline constexpr const char* kVideoCountFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s 个视频");
inline constexpr const char* kPictureCountFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s 张图片");
inline constexpr const char* kDurationFormat = RC_TRANSLATE_NOOP("Reelcrate", "时长 %s");
// While some durations are unknown.
inline constexpr const char* kAtLeastDurationFormat = RC_TRANSLATE_NOOP("Reelcrate", "时长 ≥ %s");
inline constexpr const char* kMissingFilesFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s 个文件缺失");
