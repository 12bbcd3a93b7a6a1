// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's own operator texts (the core's are in src/package/texts/texts.h),
// marked for the translation tools and shown through UiText().

#include "texts/ui_text.h"

inline constexpr const char* kVideoKindText = RC_TRANSLATE_NOOP("Reelcrate", "视频");
inline constexpr const char* kPictureKindText = RC_TRANSLATE_NOOP("Reelcrate", "图片");
inline constexpr const char* kRotationFormat = RC_TRANSLATE_NOOP("Reelcrate", " 旋转 %s°");  // the degrees
inline constexpr const char* kProbeWarningLead = RC_TRANSLATE_NOOP("Reelcrate", " 警告: ");  // after a probe line's details
inline constexpr const char* kFlaggedWarningLead = RC_TRANSLATE_NOOP("Reelcrate", "警告: ");  // a line of its own before a build
// --strict: how many files were flagged.
inline constexpr const char* kStrictRefusalFormat = RC_TRANSLATE_NOOP("Reelcrate", "有 %s 个媒体文件未通过检查，未生成媒体包 (--strict)");
// convert and pack --convert.
inline constexpr const char* kCacheClearedFormat = RC_TRANSLATE_NOOP("Reelcrate", "已清空转换缓存 %s (%d 个文件)\n");
inline constexpr const char* kConvertNotStarted = RC_TRANSLATE_NOOP("Reelcrate", "无法开始转换");
inline constexpr const char* kAlreadyPortraitLead = RC_TRANSLATE_NOOP("Reelcrate", "已是 1080×1920 竖屏，无需转换: ");
inline constexpr const char* kConvertFailedNoBundle = RC_TRANSLATE_NOOP("Reelcrate", "转换失败，未生成媒体包");
inline constexpr const char* kConvertedLead = RC_TRANSLATE_NOOP("Reelcrate", "已转换: ");
