#pragma once

// The command line's own operator texts (the core's are in src/package/texts/texts.h).
inline constexpr const char* kVideoKindText = "视频";
inline constexpr const char* kPictureKindText = "图片";
inline constexpr const char* kRotationLead = " 旋转 ";
inline constexpr const char* kReasonSeparator = "，";
inline constexpr const char* kProbeWarningLead = " 警告: ";  // after a probe line's details
inline constexpr const char* kFlaggedWarningLead = "警告: ";  // a line of its own before a build
// --strict: how many files were flagged comes between the two parts.
inline constexpr const char* kStrictRefusalLead = "有 ";
inline constexpr const char* kStrictRefusalTail = " 个媒体文件未通过检查，未生成媒体包 (--strict)";
// convert and pack --convert.
inline constexpr const char* kCacheClearedFormat = "已清空转换缓存 %s (%d 个文件)\n";
inline constexpr const char* kConvertNotStarted = "无法开始转换";
inline constexpr const char* kAlreadyPortraitLead = "已是 1080×1920 竖屏，无需转换: ";
inline constexpr const char* kConvertFailedNoBundle = "转换失败，未生成媒体包";
inline constexpr const char* kConvertedLead = "已转换: ";
