#pragma once

// Every text of the window, in one place, marked for the translation tools and shown
// through Tr(). The core's texts (the build's messages, the lists' refusals, the
// filters) are in src/package/texts/texts.h; "%1", "%2" are Qt's arguments.

#include "texts/ui_text.h"

// The window and its controls.
inline constexpr const char* kWindowTitle = RC_TRANSLATE_NOOP("Reelcrate", "TAVRO媒体打包工具");
inline constexpr const char* kCaption = "Reelcrate";
inline constexpr const char* kVideoPanelTitle = RC_TRANSLATE_NOOP("Reelcrate", "视频信息");
inline constexpr const char* kPicturePanelTitle = RC_TRANSLATE_NOOP("Reelcrate", "图片信息");
inline constexpr const char* kAddVideoText = RC_TRANSLATE_NOOP("Reelcrate", "添加视频(&V)");
inline constexpr const char* kDeleteVideoText = RC_TRANSLATE_NOOP("Reelcrate", "删除视频(&D)");
inline constexpr const char* kDeleteAllVideosText = RC_TRANSLATE_NOOP("Reelcrate", "删除所有视频(&C)");
inline constexpr const char* kAddPictureText = RC_TRANSLATE_NOOP("Reelcrate", "添加图片(&P)");
inline constexpr const char* kDeletePictureText = RC_TRANSLATE_NOOP("Reelcrate", "删除图片(&R)");
inline constexpr const char* kDeleteAllPicturesText = RC_TRANSLATE_NOOP("Reelcrate", "删除所有图片(&E)");
inline constexpr const char* kAboutEntry = RC_TRANSLATE_NOOP("Reelcrate", "关于 Reelcrate(&A)...");
inline constexpr const char* kPackText = RC_TRANSLATE_NOOP("Reelcrate", "打包");
inline constexpr const char* kCancelText = RC_TRANSLATE_NOOP("Reelcrate", "取消");
inline constexpr const char* kCancellingText = RC_TRANSLATE_NOOP("Reelcrate", "正在取消……");
inline constexpr const char* kCancelPackTip = RC_TRANSLATE_NOOP("Reelcrate", "停止正在进行的打包");
inline constexpr const char* kCancelWaitTip = RC_TRANSLATE_NOOP("Reelcrate", "不再等待媒体检查，不打包");
inline constexpr const char* kVerifyText = RC_TRANSLATE_NOOP("Reelcrate", "校验媒体包…");
inline constexpr const char* kVerifyTip = RC_TRANSLATE_NOOP("Reelcrate", "按设备读取的方式检查一个媒体包");
inline constexpr const char* kStopVerifyText = RC_TRANSLATE_NOOP("Reelcrate", "停止校验");
inline constexpr const char* kOkText = RC_TRANSLATE_NOOP("Reelcrate", "确定");

// The working folder.
inline constexpr const char* kChangeWorkDirText = RC_TRANSLATE_NOOP("Reelcrate", "更改…");
inline constexpr const char* kChangeWorkDirTip = RC_TRANSLATE_NOOP("Reelcrate", "选择 TavroUpdate.zip 写入的工作目录");
inline constexpr const char* kChooseWorkDirTitle = RC_TRANSLATE_NOOP("Reelcrate", "选择工作目录");
inline constexpr const char* kWorkDirLead = RC_TRANSLATE_NOOP("Reelcrate", "工作目录：");
inline constexpr const char* kWorkDirUnusable = RC_TRANSLATE_NOOP("Reelcrate", "（不可用）");
inline constexpr const char* kWorkDirTip = RC_TRANSLATE_NOOP("Reelcrate", "\nTavroUpdate.zip 将写入这里");

// File dialogs and drops.
inline constexpr const char* kOpenFilesTitle = RC_TRANSLATE_NOOP("Reelcrate", "打开");
inline constexpr const char* kNotListedTypesFormat = RC_TRANSLATE_NOOP("Reelcrate", "以下文件不是所列类型（%1），未添加：\n");

// The probe's findings before a build.
inline constexpr const char* kProbesLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "正在检查媒体文件，还有 %1 个……");
inline constexpr const char* kFlaggedQuestion = RC_TRANSLATE_NOOP("Reelcrate", "以下 %1 个文件可能无法在设备上正常播放：");
inline constexpr const char* kFlaggedReasonLead = RC_TRANSLATE_NOOP("Reelcrate", "：");
inline constexpr const char* kFlaggedReasonSeparator = RC_TRANSLATE_NOOP("Reelcrate", "，");
inline constexpr const char* kFlaggedMoreFormat = RC_TRANSLATE_NOOP("Reelcrate", "…等 %1 个");
inline constexpr const char* kFlaggedAsk = RC_TRANSLATE_NOOP("Reelcrate", "\n\n仍要打包吗？");
inline constexpr const char* kFlaggedGoOn = RC_TRANSLATE_NOOP("Reelcrate", "仍然打包");
inline constexpr const char* kFlaggedBack = RC_TRANSLATE_NOOP("Reelcrate", "返回");

// Closing while a build runs.
inline constexpr const char* kStopQuestion = RC_TRANSLATE_NOOP("Reelcrate", "正在生成媒体包。要停止打包并退出吗？");
inline constexpr const char* kStopAndQuit = RC_TRANSLATE_NOOP("Reelcrate", "停止并退出");
inline constexpr const char* kGoOnPacking = RC_TRANSLATE_NOOP("Reelcrate", "继续打包");

// How a build ended.
inline constexpr const char* kBundlePathLead = RC_TRANSLATE_NOOP("Reelcrate", "位置：");
inline constexpr const char* kBundleSizeLead = RC_TRANSLATE_NOOP("Reelcrate", "大小：");
inline constexpr const char* kSizeFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1（%2 字节）");
inline constexpr const char* kOpenFolderText = RC_TRANSLATE_NOOP("Reelcrate", "打开所在文件夹");
inline constexpr const char* kEarlierBundleKept = RC_TRANSLATE_NOOP("Reelcrate", "工作目录中原有的 TavroUpdate.zip 未被改动。");

// Checking a bundle.
inline constexpr const char* kChooseBundleTitle = RC_TRANSLATE_NOOP("Reelcrate", "选择要校验的媒体包");
inline constexpr const char* kBundleFilter = RC_TRANSLATE_NOOP("Reelcrate", "媒体包 (*.zip);;所有文件 (*)");
inline constexpr const char* kVerifyNoThread = RC_TRANSLATE_NOOP("Reelcrate", "无法开始校验：系统资源不足");
inline constexpr const char* kVerifyingLead = RC_TRANSLATE_NOOP("Reelcrate", "校验媒体包：");
inline constexpr const char* kStoppingVerify = RC_TRANSLATE_NOOP("Reelcrate", "正在停止校验……");
inline constexpr const char* kVerifyGood = RC_TRANSLATE_NOOP("Reelcrate", "媒体包校验通过：设备所读的内容全部正确。");
inline constexpr const char* kVerifyFaultsFormat = RC_TRANSLATE_NOOP("Reelcrate", "媒体包有 %1 处错误，请勿发给设备。");
inline constexpr const char* kVerifyUnreadable = RC_TRANSLATE_NOOP("Reelcrate", "无法读取媒体包。");
inline constexpr const char* kVerifyCancelled = RC_TRANSLATE_NOOP("Reelcrate", "校验已取消。");

// The status line under the bar.
inline constexpr const char* kSecondsLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 秒");
inline constexpr const char* kMinutesLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 分 %2 秒");
inline constexpr const char* kHoursLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 小时 %2 分");
inline constexpr const char* kStepFileSeparator = RC_TRANSLATE_NOOP("Reelcrate", "：");

// The lists' columns.
inline constexpr const char* kNameHeading = RC_TRANSLATE_NOOP("Reelcrate", "文件名             ");  // the blanks widen the column
inline constexpr const char* kPathHeading = RC_TRANSLATE_NOOP("Reelcrate", "全路径文件名");
inline constexpr const char* kInfoHeading = RC_TRANSLATE_NOOP("Reelcrate", "信息");
inline constexpr const char* kProbingText = RC_TRANSLATE_NOOP("Reelcrate", "检查中…");

// The About box.
inline constexpr const char* kAboutTitle = RC_TRANSLATE_NOOP("Reelcrate", "关于 Reelcrate");
inline constexpr const char* kAboutSecondLine = RC_TRANSLATE_NOOP("Reelcrate", "为 Tavro 播放设备打包视频和图片");
// %1: the version's first two parts ("Reelcrate 1.0 版").
inline constexpr const char* kAboutVersionFormat = RC_TRANSLATE_NOOP("Reelcrate", "Reelcrate %1 版");

// Files given to open: the ones not added, and a second bundle while one is checked.
inline constexpr const char* kNotAddedNotice = RC_TRANSLATE_NOOP("Reelcrate", "以下文件不是可添加的视频或图片，未添加：");
inline constexpr const char* kVerifyingMessage = RC_TRANSLATE_NOOP("Reelcrate", "正在校验媒体包，请等待......");

// A desktop notification's action.
inline constexpr const char* kNotifyOpenFolderText = RC_TRANSLATE_NOOP("Reelcrate", "打开文件夹");
