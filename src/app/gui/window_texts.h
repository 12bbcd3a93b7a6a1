#pragma once

// Every text of the window, in one place (ready for translation tools). The core's
// texts (the build's messages, the lists' refusals, the filters) are in
// src/package/texts/texts.h; "%1", "%2" are Qt's arguments.

// The window and its controls.
inline constexpr const char* kWindowTitle = "TAVRO媒体打包工具";
inline constexpr const char* kCaption = "Reelcrate";
inline constexpr const char* kVideoPanelTitle = "视频信息";
inline constexpr const char* kPicturePanelTitle = "图片信息";
inline constexpr const char* kAddVideoText = "添加视频(&V)";
inline constexpr const char* kDeleteVideoText = "删除视频(&D)";
inline constexpr const char* kDeleteAllVideosText = "删除所有视频(&C)";
inline constexpr const char* kAddPictureText = "添加图片(&P)";
inline constexpr const char* kDeletePictureText = "删除图片(&R)";
inline constexpr const char* kDeleteAllPicturesText = "删除所有图片(&E)";
inline constexpr const char* kAboutEntry = "关于 Reelcrate(&A)...";
inline constexpr const char* kPackText = "打包(&B)";
inline constexpr const char* kCancelText = "取消";
inline constexpr const char* kCancellingText = "正在取消……";
inline constexpr const char* kCancelPackTip = "停止正在进行的打包";
inline constexpr const char* kCancelWaitTip = "不再等待媒体检查，不打包";
inline constexpr const char* kVerifyText = "校验媒体包…(&K)";
inline constexpr const char* kVerifyTip = "按设备读取的方式检查一个媒体包";
inline constexpr const char* kStopVerifyText = "停止校验";
inline constexpr const char* kCopyText = "写入U盘…";
inline constexpr const char* kOkText = "确定";

// The working folder.
inline constexpr const char* kChangeWorkDirText = "更改…(&W)";
inline constexpr const char* kChangeWorkDirTip = "选择 TavroUpdate.zip 写入的工作目录";
inline constexpr const char* kChooseWorkDirTitle = "选择工作目录";
inline constexpr const char* kWorkDirLead = "工作目录：";
inline constexpr const char* kWorkDirUnusable = "（不可用）";
inline constexpr const char* kWorkDirTip = "\nTavroUpdate.zip 将写入这里";

// File dialogs and drops.
inline constexpr const char* kOpenFilesTitle = "打开";
inline constexpr const char* kNotListedTypesFormat = "以下文件不是所列类型（%1），未添加：\n";

// The probe's findings before a build.
inline constexpr const char* kProbesLeftFormat = "正在检查媒体文件，还有 %1 个……";
inline constexpr const char* kFlaggedQuestion = "以下 %1 个文件可能无法在设备上正常播放：";
inline constexpr const char* kFlaggedReasonLead = "：";
// The operator's file, then the generated name.
inline constexpr const char* kFlaggedFileFormat = "%1（%2）";
inline constexpr const char* kFlaggedReasonSeparator = "，";
inline constexpr const char* kFlaggedMoreFormat = "…等 %1 个";
inline constexpr const char* kFlaggedAsk = "\n\n仍要打包吗？";
inline constexpr const char* kFlaggedGoOn = "仍然打包";
inline constexpr const char* kFlaggedBack = "返回";
inline constexpr const char* kFlaggedConvert = "转换后打包";

// Converting flagged rows to 1080x1920 portrait.
inline constexpr const char* kConvertText = "转换为竖屏…";
inline constexpr const char* kConvertTip = "把可能无法播放的文件转换为 1080×1920 竖屏 (选中的，或全部)";
inline constexpr const char* kUndoConvertText = "撤销转换";
inline constexpr const char* kUndoConvertTip = "上次转换的行换回原文件";
inline constexpr const char* kCancelConvertTip = "停止正在进行的转换";
inline constexpr const char* kConvertingFormat = "正在转换 %1 个文件……";
inline constexpr const char* kConvertFailed = "转换失败";
inline constexpr const char* kConvertModeTitle = "转换为竖屏";
inline constexpr const char* kConvertModeIntro = "把 %1 个文件转换为 1080×1920 竖屏 (原文件不变)：";
inline constexpr const char* kConvertModeGo = "转换";
inline constexpr const char* kConvertModeBack = "返回";
inline constexpr const char* kConvertFitHint = "整个画面放进屏幕，空出的地方填黑";
inline constexpr const char* kConvertFillHint = "画面铺满屏幕，居中裁去多出的部分";
inline constexpr const char* kConvertLeftHint = "横向画面向左转四分之一圈 (屏幕侧装)，再放进屏幕";
inline constexpr const char* kConvertRightHint = "横向画面向右转四分之一圈 (屏幕侧装)，再放进屏幕";
inline constexpr const char* kConvertedFrom = "\n转换自：";

// Closing while a build runs.
inline constexpr const char* kStopQuestion = "正在生成媒体包。要停止打包并退出吗？";
inline constexpr const char* kStopAndQuit = "停止并退出";
inline constexpr const char* kGoOnPacking = "继续打包";

// How a build ended.
inline constexpr const char* kBundlePathLead = "位置：";
inline constexpr const char* kBundleSizeLead = "大小：";
inline constexpr const char* kSizeFormat = "%1（%2 字节）";
inline constexpr const char* kOpenFolderText = "打开所在文件夹";
inline constexpr const char* kEarlierBundleKept = "工作目录中原有的 TavroUpdate.zip 未被改动。";

// Checking a bundle.
inline constexpr const char* kChooseBundleTitle = "选择要校验的媒体包";
inline constexpr const char* kBundleFilter = "媒体包 (*.zip);;所有文件 (*)";
inline constexpr const char* kVerifyNoThread = "无法开始校验：系统资源不足";
inline constexpr const char* kVerifyingLead = "校验媒体包：";
inline constexpr const char* kStoppingVerify = "正在停止校验……";
inline constexpr const char* kVerifyGood = "媒体包校验通过：设备所读的内容全部正确。";
inline constexpr const char* kVerifyFaultsFormat = "媒体包有 %1 处错误，请勿发给设备。";
inline constexpr const char* kVerifyUnreadable = "无法读取媒体包。";
inline constexpr const char* kVerifyCancelled = "校验已取消。";

// The status line under the bar.
inline constexpr const char* kSecondsLeftFormat = "剩余约 %1 秒";
inline constexpr const char* kMinutesLeftFormat = "剩余约 %1 分 %2 秒";
inline constexpr const char* kHoursLeftFormat = "剩余约 %1 小时 %2 分";
inline constexpr const char* kStepFileSeparator = "：";

// The lists' columns.
inline constexpr const char* kNameHeading = "文件名             ";  // the blanks widen the column
inline constexpr const char* kPathHeading = "全路径文件名";
inline constexpr const char* kInfoHeading = "信息";
inline constexpr const char* kProbingText = "检查中…";

// The About box.
inline constexpr const char* kAboutTitle = "关于 Reelcrate";
inline constexpr const char* kAboutSecondLine = "为 Tavro 播放设备打包视频和图片";

// Moving rows, undo.
inline constexpr const char* kMoveUpText = "上移";
inline constexpr const char* kMoveDownText = "下移";
inline constexpr const char* kMoveUpTip = "Alt+↑";
inline constexpr const char* kMoveDownTip = "Alt+↓";
inline constexpr const char* kDeleteRowsText = "删除";
inline constexpr const char* kAddStep = "添加";
inline constexpr const char* kDeleteStep = "删除";
inline constexpr const char* kDeleteAllStep = "删除所有";
inline constexpr const char* kMoveStep = "移动";
inline constexpr const char* kDeleteAllQuestion = "要删除列表中的全部 %1 行吗？（可用 Ctrl+Z 撤销）";
inline constexpr const char* kDeleteText = "删除";
inline constexpr const char* kBackText = "取消";

// List files.
inline constexpr const char* kOpenListText = "打开列表…";
inline constexpr const char* kSaveListText = "保存列表…";
inline constexpr const char* kSaveListAsText = "另存为…";
inline constexpr const char* kRecentListsText = "最近的列表";
inline constexpr const char* kNoRecentLists = "（无）";
inline constexpr const char* kOpenListTitle = "打开列表";
inline constexpr const char* kSaveListTitle = "保存列表";
inline constexpr const char* kUntitled = "未命名列表";
inline constexpr const char* kListFilter = "Reelcrate 列表 (*.rclist);;所有文件 (*)";
inline constexpr const char* kUnsavedQuestion = "列表“%1”有未保存的更改。要保存吗？";
inline constexpr const char* kSaveText = "保存";
inline constexpr const char* kDiscardText = "不保存";
inline constexpr const char* kTitleFormat = "%1%2 — %3";  // changed mark, list name, window title
inline constexpr const char* kListWorkDirGoneFormat = "列表中的工作目录不可用：%1，现在使用 %2";

// The working folder's room and changes.
inline constexpr const char* kRememberedWorkDirGoneFormat = "上次的工作目录已不存在：%1，现在使用 %2";
inline constexpr const char* kWorkDirNotWritableFormat = "无法写入该文件夹，工作目录未更改：%1\n%2";

// Cancelling a build on purpose; the bundle's folder without a file manager.
inline constexpr const char* kCancelQuestion = "打包已进行 %1 秒。要取消打包吗？";
inline constexpr const char* kCancelPackText = "取消打包";
inline constexpr const char* kNoFileManagerFormat = "无法打开文件管理器。媒体包在：\n%1";
inline constexpr const char* kCopyPathText = "复制路径";

// The closing line of a bundle check.
inline constexpr const char* kCheckUnreadableFormat = "%1：无法读取：%2";
inline constexpr const char* kCheckCancelledFormat = "%1：校验已取消";
inline constexpr const char* kCheckFaultsFormat = "%1：%2 处错误";
inline constexpr const char* kCheckFirstShownFormat = "（只列出前 %1 处）";
inline constexpr const char* kCheckGoodFormat = "%1：正常（%2 个升级包，%3 个媒体文件，全部检查通过）";

// A probe that ran out of time.
inline constexpr const char* kNotCheckedText = "未检查";
