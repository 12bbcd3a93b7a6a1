#pragma once

// Operator texts of list files, totals and the room check.

// A list file that cannot be opened, read or written (the path follows; the system's
// reason after it).
inline constexpr const char* kListReadFailFormat = "无法读取列表文件：%s";
inline constexpr const char* kListWriteFailFormat = "无法保存列表文件：%s";
// A fault in a list file: its path, then the line number, then what is wrong.
inline constexpr const char* kListLineFaultFormat = "列表文件 %s 第 %d 行有误：%s";
inline constexpr const char* kListNotAList = "不是 Reelcrate 列表文件";
inline constexpr const char* kListTooNew = "列表文件的版本比本程序新，请用新版 Reelcrate 打开";
inline constexpr const char* kListTooLarge = "文件太大，不是列表文件";
inline constexpr const char* kListUnknownRecord = "无法识别的记录";
inline constexpr const char* kListFieldCount = "字段数目不对";
inline constexpr const char* kListBadEscape = "反斜杠后只能是 \\\\、\\t、\\n 或 \\r";
inline constexpr const char* kListNulByte = "含有空字符";
inline constexpr const char* kListBadName = "生成名不合规则";
inline constexpr const char* kListDuplicateName = "生成名与前面的行重复";
inline constexpr const char* kListEmptyPath = "路径为空";
inline constexpr const char* kListPathTooLong = "路径超过511字节";
inline constexpr const char* kListTwoWorkDirs = "工作文件夹出现了两次";

// The room check (folder first, then amounts).
inline constexpr const char* kWorkDirNotWritableFormat = "工作文件夹不可写入，未生成媒体包：%s";
inline constexpr const char* kWorkDirNoRoomFormat = "工作文件夹空间不足，未生成媒体包：%s";
// Needed, free, missing.
inline constexpr const char* kRoomAmountsFormat = "需要约 %s，可用 %s，还缺 %s";
