// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operator's texts of converting media, marked for the translation tools and shown
// through UiText(). Step names stay untranslated in a failure or a progress report: the
// front ends translate them when they show them.

#include "texts/ui_text.h"

// Steps, as the progress report and failures name them.
inline constexpr const char* kConvertStep = RC_TRANSLATE_NOOP("Reelcrate", "正在转换");
inline constexpr const char* kStepClearCache = RC_TRANSLATE_NOOP("Reelcrate", "清空转换缓存");

// The speed after the step: frames a second, then how that compares with playing.
inline constexpr const char* kConvertSpeedFormat = RC_TRANSLATE_NOOP("Reelcrate", "%s 帧/秒 (%s×)");

// The operator's names of the modes.
inline constexpr const char* kModeFit = RC_TRANSLATE_NOOP("Reelcrate", "适应");
inline constexpr const char* kModeFill = RC_TRANSLATE_NOOP("Reelcrate", "填充");
inline constexpr const char* kModeRotateLeft = RC_TRANSLATE_NOOP("Reelcrate", "向左旋转");
inline constexpr const char* kModeRotateRight = RC_TRANSLATE_NOOP("Reelcrate", "向右旋转");

// A conversion that stopped at a cancel request, and one that failed.
inline constexpr const char* kConvertCancelledText = RC_TRANSLATE_NOOP("Reelcrate", "转换已取消");
inline constexpr const char* kConvertFailed = RC_TRANSLATE_NOOP("Reelcrate", "转换失败");

// The source.
inline constexpr const char* kSourceUnreadable = RC_TRANSLATE_NOOP("Reelcrate", "无法读取媒体文件");
inline constexpr const char* kSourceNotRegular = RC_TRANSLATE_NOOP("Reelcrate", "不是普通文件，无法转换");
// The probe's reasons follow.
inline constexpr const char* kSourceNotConvertibleFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法转换媒体文件: %s");
inline constexpr const char* kUnknownFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法识别媒体文件的格式");
inline constexpr const char* kOpenFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法打开媒体文件");
inline constexpr const char* kStreamInfoFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法读取媒体文件的流信息");
inline constexpr const char* kNoVideoStream = RC_TRANSLATE_NOOP("Reelcrate", "媒体文件中没有视频");
inline constexpr const char* kNoDecoder = RC_TRANSLATE_NOOP("Reelcrate", "没有能解码该媒体流的解码器");
inline constexpr const char* kDecodeFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法解码媒体文件");
inline constexpr const char* kNoVideoSize = RC_TRANSLATE_NOOP("Reelcrate", "无法读取视频的尺寸");
inline constexpr const char* kNoAudioFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法读取音频的格式");
inline constexpr const char* kNoImage = RC_TRANSLATE_NOOP("Reelcrate", "图片文件中没有图像");
inline constexpr const char* kPictureDecodeFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法解码图片");

// Filters and encoders.
inline constexpr const char* kFilterFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法建立转换的滤镜");
inline constexpr const char* kPictureConvertFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法转换图片");
inline constexpr const char* kNoH264Encoder = RC_TRANSLATE_NOOP("Reelcrate", "没有 H.264 编码器 (libx264)");
inline constexpr const char* kH264EncoderFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法建立 H.264 编码器");
inline constexpr const char* kNoAacEncoder = RC_TRANSLATE_NOOP("Reelcrate", "没有 AAC 编码器");
inline constexpr const char* kAacEncoderFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法建立 AAC 编码器");
inline constexpr const char* kNoPictureEncoder = RC_TRANSLATE_NOOP("Reelcrate", "没有图片编码器");
inline constexpr const char* kPictureEncodeFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法编码图片");
inline constexpr const char* kEncodeFailed = RC_TRANSLATE_NOOP("Reelcrate", "编码失败");

// The output.
inline constexpr const char* kOutputCreateFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法在目录中创建转换后的文件");
inline constexpr const char* kOutputWriteFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法写入转换后的文件");
inline constexpr const char* kOutputExists = RC_TRANSLATE_NOOP("Reelcrate", "目标文件已存在，未覆盖");
// The probe's reasons follow.
inline constexpr const char* kOutputFlaggedFormat = RC_TRANSLATE_NOOP("Reelcrate", "转换后的文件未通过检查: %s");

// The cache.
inline constexpr const char* kNoCacheDir = RC_TRANSLATE_NOOP("Reelcrate", "找不到转换缓存目录 (未设置 HOME 或 XDG_CACHE_HOME)");
inline constexpr const char* kCacheCreateFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法创建转换缓存目录");
inline constexpr const char* kCacheOpenFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法打开转换缓存目录");
inline constexpr const char* kCacheRemoveFailed = RC_TRANSLATE_NOOP("Reelcrate", "无法删除转换缓存中的文件");
