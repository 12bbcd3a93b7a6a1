// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text of the window, in one place, marked for the translation tools and shown
// through Tr(). The core's texts (the build's messages, the lists' refusals, the
// filters) are in src/package/texts/texts.h; "%1", "%2" are Qt's arguments.

#include "texts/ui_text.h"

// The window and its controls.
inline constexpr const char* kWindowTitle = RC_TRANSLATE_NOOP("Reelcrate", "TAVRO媒体打包工具");
// Left unmarked, so the translation tools do not collect it and it is not offered for translation.
inline constexpr const char* kCaption = "Reelcrate";
inline constexpr const char* kVideoPanelTitle = RC_TRANSLATE_NOOP("Reelcrate", "视频信息");
inline constexpr const char* kPicturePanelTitle = RC_TRANSLATE_NOOP("Reelcrate", "图片信息");
// In Qt the letter after & is the control's Alt shortcut; across this file V, D, C, P, R, E, A, B,
// K and W each appear once, so no two controls share one.
inline constexpr const char* kAddVideoText = RC_TRANSLATE_NOOP("Reelcrate", "添加视频(&V)");
inline constexpr const char* kDeleteVideoText = RC_TRANSLATE_NOOP("Reelcrate", "删除视频(&D)");
inline constexpr const char* kDeleteAllVideosText = RC_TRANSLATE_NOOP("Reelcrate", "删除所有视频(&C)");
inline constexpr const char* kAddPictureText = RC_TRANSLATE_NOOP("Reelcrate", "添加图片(&P)");
inline constexpr const char* kDeletePictureText = RC_TRANSLATE_NOOP("Reelcrate", "删除图片(&R)");
inline constexpr const char* kDeleteAllPicturesText = RC_TRANSLATE_NOOP("Reelcrate", "删除所有图片(&E)");
inline constexpr const char* kAboutEntry = RC_TRANSLATE_NOOP("Reelcrate", "关于 Reelcrate(&A)...");
inline constexpr const char* kPackText = RC_TRANSLATE_NOOP("Reelcrate", "打包(&B)");
// Shares its source text with kBackText; the translator looks a text up by context and source
// text, so both get one English rendering. The same holds for the repeated 返回 and 删除 entries
// further down.
inline constexpr const char* kCancelText = RC_TRANSLATE_NOOP("Reelcrate", "取消");
inline constexpr const char* kCancellingText = RC_TRANSLATE_NOOP("Reelcrate", "正在取消……");
inline constexpr const char* kCancelPackTip = RC_TRANSLATE_NOOP("Reelcrate", "停止正在进行的打包");
// This tip is for the case where the build still waits for the media checks; the text says
// cancelling there means no bundle is made.
inline constexpr const char* kCancelWaitTip = RC_TRANSLATE_NOOP("Reelcrate", "不再等待媒体检查，不打包");
inline constexpr const char* kVerifyText = RC_TRANSLATE_NOOP("Reelcrate", "校验媒体包…(&K)");
inline constexpr const char* kVerifyTip = RC_TRANSLATE_NOOP("Reelcrate", "按设备读取的方式检查一个媒体包");
inline constexpr const char* kStopVerifyText = RC_TRANSLATE_NOOP("Reelcrate", "停止校验");
inline constexpr const char* kCopyText = RC_TRANSLATE_NOOP("Reelcrate", "写入U盘…");
// The bundle's file name TavroUpdate.zip is written into this text, as it also is in
// kChangeWorkDirTip, kWorkDirTip and kEarlierBundleKept.
inline constexpr const char* kCopyTip = RC_TRANSLATE_NOOP("Reelcrate", "把工作目录中的 TavroUpdate.zip 写入U盘并读回校验");
inline constexpr const char* kOkText = RC_TRANSLATE_NOOP("Reelcrate", "确定");

// The working folder.
inline constexpr const char* kChangeWorkDirText = RC_TRANSLATE_NOOP("Reelcrate", "更改…(&W)");
inline constexpr const char* kChangeWorkDirTip = RC_TRANSLATE_NOOP("Reelcrate", "选择 TavroUpdate.zip 写入的工作目录");
inline constexpr const char* kChooseWorkDirTitle = RC_TRANSLATE_NOOP("Reelcrate", "选择工作目录");
inline constexpr const char* kWorkDirLead = RC_TRANSLATE_NOOP("Reelcrate", "工作目录：");
inline constexpr const char* kWorkDirUnusable = RC_TRANSLATE_NOOP("Reelcrate", "（不可用）");
// The text begins with a line break, so appended to the tip's first part it stands on a line of
// its own.
inline constexpr const char* kWorkDirTip = RC_TRANSLATE_NOOP("Reelcrate", "\nTavroUpdate.zip 将写入这里");

// File dialogs and drops.
inline constexpr const char* kOpenFilesTitle = RC_TRANSLATE_NOOP("Reelcrate", "打开");
// %1 takes the listed types. The text ends in a line break so that the refused names follow below
// it.
inline constexpr const char* kNotListedTypesFormat = RC_TRANSLATE_NOOP("Reelcrate", "以下文件不是所列类型（%1），未添加：\n");

// The probe's findings before a build.
inline constexpr const char* kProbesLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "正在检查媒体文件，还有 %1 个……");
// %1 is the number of flagged files.
inline constexpr const char* kFlaggedQuestion = RC_TRANSLATE_NOOP("Reelcrate", "以下 %1 个文件可能无法在设备上正常播放：");
// This is the same full-width colon as kStepFileSeparator, so one translation serves both.
inline constexpr const char* kFlaggedReasonLead = RC_TRANSLATE_NOOP("Reelcrate", "：");
// The operator's file, then the generated name.
inline constexpr const char* kFlaggedFileFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1（%2）");
// %1 is a count of files, for a list that does not name every one.
inline constexpr const char* kFlaggedMoreFormat = RC_TRANSLATE_NOOP("Reelcrate", "…等 %1 个");
// The two line breaks set the question apart from the list above it.
inline constexpr const char* kFlaggedAsk = RC_TRANSLATE_NOOP("Reelcrate", "\n\n仍要打包吗？");
inline constexpr const char* kFlaggedGoOn = RC_TRANSLATE_NOOP("Reelcrate", "仍然打包");
inline constexpr const char* kFlaggedBack = RC_TRANSLATE_NOOP("Reelcrate", "返回");
// This is a third choice beside going on and going back: convert the flagged files first, then
// pack.
inline constexpr const char* kFlaggedConvert = RC_TRANSLATE_NOOP("Reelcrate", "转换后打包");

// Converting flagged rows to 1080x1920 portrait.
inline constexpr const char* kConvertText = RC_TRANSLATE_NOOP("Reelcrate", "转换为竖屏…");
inline constexpr const char* kConvertTip = RC_TRANSLATE_NOOP("Reelcrate", "把可能无法播放的文件转换为 1080×1920 竖屏 (选中的，或全部)");
inline constexpr const char* kUndoConvertText = RC_TRANSLATE_NOOP("Reelcrate", "撤销转换");
inline constexpr const char* kUndoConvertTip = RC_TRANSLATE_NOOP("Reelcrate", "上次转换的行换回原文件");
inline constexpr const char* kCancelConvertTip = RC_TRANSLATE_NOOP("Reelcrate", "停止正在进行的转换");
// %1 is the number of files being converted, as in kConvertModeIntro.
inline constexpr const char* kConvertingFormat = RC_TRANSLATE_NOOP("Reelcrate", "正在转换 %1 个文件……");
inline constexpr const char* kConvertModeTitle = RC_TRANSLATE_NOOP("Reelcrate", "转换为竖屏");
inline constexpr const char* kConvertModeIntro = RC_TRANSLATE_NOOP("Reelcrate", "把 %1 个文件转换为 1080×1920 竖屏 (原文件不变)：");
inline constexpr const char* kConvertModeGo = RC_TRANSLATE_NOOP("Reelcrate", "转换");
inline constexpr const char* kConvertModeBack = RC_TRANSLATE_NOOP("Reelcrate", "返回");
// There is one hint per way of converting: fit with black borders, fill with a centred crop, and a
// quarter turn left or right before fitting.
inline constexpr const char* kConvertFitHint = RC_TRANSLATE_NOOP("Reelcrate", "整个画面放进屏幕，空出的地方填黑");
inline constexpr const char* kConvertFillHint = RC_TRANSLATE_NOOP("Reelcrate", "画面铺满屏幕，居中裁去多出的部分");
inline constexpr const char* kConvertLeftHint = RC_TRANSLATE_NOOP("Reelcrate", "横向画面向左转四分之一圈 (屏幕侧装)，再放进屏幕");
inline constexpr const char* kConvertRightHint = RC_TRANSLATE_NOOP("Reelcrate", "横向画面向右转四分之一圈 (屏幕侧装)，再放进屏幕");
// The text begins with a line break so that what follows it starts a new line in the text it is
// appended to.
inline constexpr const char* kConvertedFrom = RC_TRANSLATE_NOOP("Reelcrate", "\n转换自：");

// Closing while a build runs.
inline constexpr const char* kStopQuestion = RC_TRANSLATE_NOOP("Reelcrate", "正在生成媒体包。要停止打包并退出吗？");
inline constexpr const char* kStopAndQuit = RC_TRANSLATE_NOOP("Reelcrate", "停止并退出");
inline constexpr const char* kGoOnPacking = RC_TRANSLATE_NOOP("Reelcrate", "继续打包");

// How a build ended.
inline constexpr const char* kBundlePathLead = RC_TRANSLATE_NOOP("Reelcrate", "位置：");
inline constexpr const char* kBundleSizeLead = RC_TRANSLATE_NOOP("Reelcrate", "大小：");
// %1 is the size in readable form and %2 the exact count of bytes.
inline constexpr const char* kSizeFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1（%2 字节）");
inline constexpr const char* kOpenFolderText = RC_TRANSLATE_NOOP("Reelcrate", "打开所在文件夹");
inline constexpr const char* kEarlierBundleKept = RC_TRANSLATE_NOOP("Reelcrate", "工作目录中原有的 TavroUpdate.zip 未被改动。");

// Checking a bundle.
inline constexpr const char* kChooseBundleTitle = RC_TRANSLATE_NOOP("Reelcrate", "选择要校验的媒体包");
// This uses Qt's file-dialog filter syntax: a label with its patterns in parentheses, filters
// separated by ";;". The second filter takes any file.
inline constexpr const char* kBundleFilter = RC_TRANSLATE_NOOP("Reelcrate", "媒体包 (*.zip);;所有文件 (*)");
inline constexpr const char* kVerifyNoThread = RC_TRANSLATE_NOOP("Reelcrate", "无法开始校验：系统资源不足");
inline constexpr const char* kVerifyingLead = RC_TRANSLATE_NOOP("Reelcrate", "校验媒体包：");
inline constexpr const char* kStoppingVerify = RC_TRANSLATE_NOOP("Reelcrate", "正在停止校验……");
inline constexpr const char* kVerifyGood = RC_TRANSLATE_NOOP("Reelcrate", "媒体包校验通过：设备所读的内容全部正确。");
// %1 is the number of faults found.
inline constexpr const char* kVerifyFaultsFormat = RC_TRANSLATE_NOOP("Reelcrate", "媒体包有 %1 处错误，请勿发给设备。");
inline constexpr const char* kVerifyUnreadable = RC_TRANSLATE_NOOP("Reelcrate", "无法读取媒体包。");
inline constexpr const char* kVerifyCancelled = RC_TRANSLATE_NOOP("Reelcrate", "校验已取消。");

// The status line under the bar.
inline constexpr const char* kSecondsLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 秒");
inline constexpr const char* kMinutesLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 分 %2 秒");
inline constexpr const char* kHoursLeftFormat = RC_TRANSLATE_NOOP("Reelcrate", "剩余约 %1 小时 %2 分");
// StatusText puts this between the step text and the file name only when there is step text; a
// bare file name gets no separator.
inline constexpr const char* kStepFileSeparator = RC_TRANSLATE_NOOP("Reelcrate", "：");

// The lists' columns.
inline constexpr const char* kNameHeading = RC_TRANSLATE_NOOP("Reelcrate", "文件名             ");  // the blanks widen the column
inline constexpr const char* kPathHeading = RC_TRANSLATE_NOOP("Reelcrate", "全路径文件名");
inline constexpr const char* kInfoHeading = RC_TRANSLATE_NOOP("Reelcrate", "信息");
// This is the row's info text while its media check is still running.
inline constexpr const char* kProbingText = RC_TRANSLATE_NOOP("Reelcrate", "检查中…");

// The About box.
inline constexpr const char* kAboutTitle = RC_TRANSLATE_NOOP("Reelcrate", "关于 Reelcrate");
inline constexpr const char* kAboutSecondLine = RC_TRANSLATE_NOOP("Reelcrate", "为 Tavro 播放设备打包视频和图片");
// %1: the version's first two parts ("Reelcrate 1.0 版").
inline constexpr const char* kAboutVersionFormat = RC_TRANSLATE_NOOP("Reelcrate", "Reelcrate %1 版");

// Moving rows, undo.
inline constexpr const char* kMoveUpText = RC_TRANSLATE_NOOP("Reelcrate", "上移");
inline constexpr const char* kMoveDownText = RC_TRANSLATE_NOOP("Reelcrate", "下移");
// These are key names only and are left unmarked, so they stay the same in both languages.
inline constexpr const char* kMoveUpTip = "Alt+↑";
inline constexpr const char* kMoveDownTip = "Alt+↓";
inline constexpr const char* kDeleteRowsText = RC_TRANSLATE_NOOP("Reelcrate", "删除");
// These are names for the list's undoable changes.
inline constexpr const char* kAddStep = RC_TRANSLATE_NOOP("Reelcrate", "添加");
inline constexpr const char* kDeleteStep = RC_TRANSLATE_NOOP("Reelcrate", "删除");
inline constexpr const char* kDeleteAllStep = RC_TRANSLATE_NOOP("Reelcrate", "删除所有");
inline constexpr const char* kMoveStep = RC_TRANSLATE_NOOP("Reelcrate", "移动");
// %1 is the row count. The text names Ctrl+Z, so a delete-all made through this question is
// expected to be undoable.
inline constexpr const char* kDeleteAllQuestion = RC_TRANSLATE_NOOP("Reelcrate", "要删除列表中的全部 %1 行吗？（可用 Ctrl+Z 撤销）");
inline constexpr const char* kDeleteText = RC_TRANSLATE_NOOP("Reelcrate", "删除");
inline constexpr const char* kBackText = RC_TRANSLATE_NOOP("Reelcrate", "取消");

// List files.
inline constexpr const char* kOpenListText = RC_TRANSLATE_NOOP("Reelcrate", "打开列表…");
inline constexpr const char* kSaveListText = RC_TRANSLATE_NOOP("Reelcrate", "保存列表…");
inline constexpr const char* kSaveListAsText = RC_TRANSLATE_NOOP("Reelcrate", "另存为…");
inline constexpr const char* kRecentListsText = RC_TRANSLATE_NOOP("Reelcrate", "最近的列表");
inline constexpr const char* kNoRecentLists = RC_TRANSLATE_NOOP("Reelcrate", "（无）");
inline constexpr const char* kOpenListTitle = RC_TRANSLATE_NOOP("Reelcrate", "打开列表");
inline constexpr const char* kSaveListTitle = RC_TRANSLATE_NOOP("Reelcrate", "保存列表");
inline constexpr const char* kUntitled = RC_TRANSLATE_NOOP("Reelcrate", "未命名列表");
// This uses the same filter syntax as kBundleFilter; *.rclist is the pattern for list files.
inline constexpr const char* kListFilter = RC_TRANSLATE_NOOP("Reelcrate", "Reelcrate 列表 (*.rclist);;所有文件 (*)");
// %1 is the list's name.
inline constexpr const char* kUnsavedQuestion = RC_TRANSLATE_NOOP("Reelcrate", "列表“%1”有未保存的更改。要保存吗？");
inline constexpr const char* kSaveText = RC_TRANSLATE_NOOP("Reelcrate", "保存");
inline constexpr const char* kDiscardText = RC_TRANSLATE_NOOP("Reelcrate", "不保存");
// It is unmarked, so the order and the dash are the same in both languages.
inline constexpr const char* kTitleFormat = "%1%2 — %3";  // changed mark, list name, window title
// %1 is the folder the list names and %2 the folder used instead; kRememberedWorkDirGoneFormat
// below uses the same order.
inline constexpr const char* kListWorkDirGoneFormat = RC_TRANSLATE_NOOP("Reelcrate", "列表中的工作目录不可用：%1，现在使用 %2");

// The working folder's room and changes.
inline constexpr const char* kRememberedWorkDirGoneFormat = RC_TRANSLATE_NOOP("Reelcrate", "上次的工作目录已不存在：%1，现在使用 %2");
// %1 is the folder that was refused; %2 comes on a second line after the break.
inline constexpr const char* kWorkDirNotWritableFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法写入该文件夹，工作目录未更改：%1\n%2");

// Cancelling a build on purpose; the bundle's folder without a file manager.
inline constexpr const char* kCancelQuestion = RC_TRANSLATE_NOOP("Reelcrate", "打包已进行 %1 秒。要取消打包吗？");
inline constexpr const char* kCancelPackText = RC_TRANSLATE_NOOP("Reelcrate", "取消打包");
// %1 is the bundle's location, placed on its own line after the break.
inline constexpr const char* kNoFileManagerFormat = RC_TRANSLATE_NOOP("Reelcrate", "无法打开文件管理器。媒体包在：\n%1");
inline constexpr const char* kCopyPathText = RC_TRANSLATE_NOOP("Reelcrate", "复制路径");

// The closing line of a bundle check.
inline constexpr const char* kCheckUnreadableFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1：无法读取：%2");
inline constexpr const char* kCheckCancelledFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1：校验已取消");
// %1 leads the line and %2 is the number of faults.
inline constexpr const char* kCheckFaultsFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1：%2 处错误");
// %1 is how many faults are listed. The text is in parentheses so that it can follow a fault
// count.
inline constexpr const char* kCheckFirstShownFormat = RC_TRANSLATE_NOOP("Reelcrate", "（只列出前 %1 处）");
// %1 leads the line, %2 counts update packages and %3 counts media files.
inline constexpr const char* kCheckGoodFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1：正常（%2 个升级包，%3 个媒体文件，全部检查通过）");

// A probe that ran out of time.
inline constexpr const char* kNotCheckedText = RC_TRANSLATE_NOOP("Reelcrate", "未检查");

// Files given to open: the ones not added, and a second bundle while one is checked.
inline constexpr const char* kNotAddedNotice = RC_TRANSLATE_NOOP("Reelcrate", "以下文件不是可添加的视频或图片，未添加：");
inline constexpr const char* kVerifyingMessage = RC_TRANSLATE_NOOP("Reelcrate", "正在校验媒体包，请等待......");

// A desktop notification's action.
inline constexpr const char* kNotifyOpenFolderText = RC_TRANSLATE_NOOP("Reelcrate", "打开文件夹");

// The copy dialog: a drive (name, mount point, file system, free of size), the bundle,
// the target list's heading and a chosen folder.
inline constexpr const char* kCopyDriveFormat = RC_TRANSLATE_NOOP("Reelcrate", "%1  (%2, %3, 可用 %4 / %5)");
inline constexpr const char* kCopyBundleLead = RC_TRANSLATE_NOOP("Reelcrate", "媒体包：");
inline constexpr const char* kCopyTargetLead = RC_TRANSLATE_NOOP("Reelcrate", "写入到：");
inline constexpr const char* kCopyFolderLead = RC_TRANSLATE_NOOP("Reelcrate", "文件夹：");
