<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Reelcrate</name>
    <message>
        <source>有 %s 个媒体文件未通过检查，未生成媒体包 (--strict)</source>
        <translation>%s media files failed the check; no package was built (--strict)</translation>
    </message>
    <message>
        <source>视频</source>
        <translation>video</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>picture</translation>
    </message>
    <message>
        <source> 旋转 %s°</source>
        <translation> rotated %s°</translation>
    </message>
    <message>
        <source> 警告: </source>
        <translation> warning: </translation>
    </message>
    <message>
        <source>警告: </source>
        <translation>Warning: </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关于 Reelcrate</source>
        <translation>About Reelcrate</translation>
    </message>
    <message>
        <source>Reelcrate %1 版</source>
        <translation>Reelcrate version %1</translation>
    </message>
    <message>
        <source>为 Tavro 播放设备打包视频和图片</source>
        <translation>Packs videos and pictures for Tavro playback devices</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>文件名             </source>
        <translation>File name             </translation>
    </message>
    <message>
        <source>全路径文件名</source>
        <translation>Full path</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>检查中…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>%1（%2 字节）</source>
        <translation>%1 (%2 bytes)</translation>
    </message>
    <message>
        <source>位置：</source>
        <translation>Location: </translation>
    </message>
    <message>
        <source>大小：</source>
        <translation>Size: </translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open containing folder</translation>
    </message>
    <message>
        <source>原因：</source>
        <translation type="vanished">Reason: </translation>
    </message>
    <message>
        <source>工作目录中原有的 TavroUpdate.zip 未被改动。</source>
        <translation>The TavroUpdate.zip already in the working folder was left unchanged.</translation>
    </message>
    <message>
        <source>媒体包校验通过：设备所读的内容全部正确。</source>
        <translation>The package passed the check: everything the devices read is correct.</translation>
    </message>
    <message>
        <source>媒体包有 %1 处错误，请勿发给设备。</source>
        <translation>The package has %1 faults; do not send it to the devices.</translation>
    </message>
    <message>
        <source>无法读取媒体包。</source>
        <translation>The package cannot be read.</translation>
    </message>
    <message>
        <source>校验已取消。</source>
        <translation>The check was cancelled.</translation>
    </message>
    <message>
        <source>以下文件不是可添加的视频或图片，未添加：</source>
        <translation>These files are not videos or pictures that can be added and were not added:</translation>
    </message>
    <message>
        <source>添加视频(&amp;V)</source>
        <translation>Add &amp;videos</translation>
    </message>
    <message>
        <source>删除视频(&amp;D)</source>
        <translation>&amp;Delete videos</translation>
    </message>
    <message>
        <source>删除所有视频(&amp;C)</source>
        <translation>&amp;Clear videos</translation>
    </message>
    <message>
        <source>添加图片(&amp;P)</source>
        <translation>Add &amp;pictures</translation>
    </message>
    <message>
        <source>删除图片(&amp;R)</source>
        <translation>D&amp;elete pictures</translation>
    </message>
    <message>
        <source>删除所有图片(&amp;E)</source>
        <translation>Clea&amp;r pictures</translation>
    </message>
    <message>
        <source>视频信息</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>图片信息</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>选择 TavroUpdate.zip 写入的工作目录</source>
        <translation>Choose the working folder that TavroUpdate.zip is written to</translation>
    </message>
    <message>
        <source>按设备读取的方式检查一个媒体包</source>
        <translation>Check a package the way the devices read it</translation>
    </message>
    <message>
        <source>选择工作目录</source>
        <translation>Choose the working folder</translation>
    </message>
    <message>
        <source>工作目录：</source>
        <translation>Working folder: </translation>
    </message>
    <message>
        <source>（不可用）</source>
        <translation> (unavailable)</translation>
    </message>
    <message>
        <source>
TavroUpdate.zip 将写入这里</source>
        <translation>
TavroUpdate.zip will be written here</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>正在检查媒体文件，还有 %1 个……</source>
        <translation>Checking media files, %1 to go…</translation>
    </message>
    <message>
        <source>不再等待媒体检查，不打包</source>
        <translation>Stop waiting for the media check; do not pack</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>…等 %1 个</source>
        <translation>… and %1 more</translation>
    </message>
    <message>
        <source>

仍要打包吗？</source>
        <translation>

Pack them all the same?</translation>
    </message>
    <message>
        <source>停止正在进行的打包</source>
        <translation>Stop the running build</translation>
    </message>
    <message>
        <source>正在停止校验……</source>
        <translation>Stopping the check…</translation>
    </message>
    <message>
        <source>选择要校验的媒体包</source>
        <translation>Choose the package to check</translation>
    </message>
    <message>
        <source>媒体包 (*.zip);;所有文件 (*)</source>
        <translation>Packages (*.zip);;All files (*)</translation>
    </message>
    <message>
        <source>无法开始校验：系统资源不足</source>
        <translation>Cannot start the check: the system is out of resources</translation>
    </message>
    <message>
        <source>校验媒体包：</source>
        <translation>Checking the package: </translation>
    </message>
    <message>
        <source>以下文件不是所列类型（%1），未添加：
</source>
        <translation>These files are not of the listed types (%1) and were not added:
</translation>
    </message>
    <message>
        <source>停止并退出</source>
        <translation>Stop and quit</translation>
    </message>
    <message>
        <source>继续打包</source>
        <translation>Keep packing</translation>
    </message>
    <message>
        <source>正在校验媒体包，请等待......</source>
        <translation>A package is being checked, please wait......</translation>
    </message>
    <message>
        <source>TAVRO媒体打包工具</source>
        <translation>TAVRO Media Packager</translation>
    </message>
    <message>
        <source>关于 Reelcrate(&amp;A)...</source>
        <translation>&amp;About Reelcrate...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在取消……</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>正在生成媒体包。要停止打包并退出吗？</source>
        <translation>A package is being built. Stop the build and quit?</translation>
    </message>
    <message>
        <source>以下 %1 个文件可能无法在设备上正常播放：</source>
        <translation>These %1 files may not play properly on the devices:</translation>
    </message>
    <message>
        <source>仍然打包</source>
        <translation>Pack anyway</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>停止校验</source>
        <translation>Stop check</translation>
    </message>
    <message>
        <source>剩余约 %1 秒</source>
        <translation>about %1 s left</translation>
    </message>
    <message>
        <source>剩余约 %1 分 %2 秒</source>
        <translation>about %1 min %2 s left</translation>
    </message>
    <message>
        <source>剩余约 %1 小时 %2 分</source>
        <translation>about %1 h %2 min left</translation>
    </message>
    <message>
        <source>所有视频(*.wmv *.mp4 *.avi *.mkv *.flv)|*.wmv;*.mp4;*.avi;*.mkv;*.flv;||</source>
        <translation>All videos(*.wmv *.mp4 *.avi *.mkv *.flv)|*.wmv;*.mp4;*.avi;*.mkv;*.flv;||</translation>
    </message>
    <message>
        <source>所有图片(*.jpg *.ico *.bmp *.png *.gif *.tif)|*.jpg;*.ico;*.bmp;*.png;*.gif;*.tif||</source>
        <translation>All pictures(*.jpg *.ico *.bmp *.png *.gif *.tif)|*.jpg;*.ico;*.bmp;*.png;*.gif;*.tif||</translation>
    </message>
    <message>
        <source>正在生成媒体包，请等待......</source>
        <translation>A package is being built, please wait......</translation>
    </message>
    <message>
        <source>请选中要删除的视频信息......</source>
        <translation>Please select the videos to delete......</translation>
    </message>
    <message>
        <source>请选中要删除的图片信息......</source>
        <translation>Please select the pictures to delete......</translation>
    </message>
    <message>
        <source>文件没有扩展名，无法添加：%s</source>
        <translation>The file has no extension and cannot be added: %s</translation>
    </message>
    <message>
        <source>文件不是所列类型，无法添加：%s</source>
        <translation>The file is not of the listed types and cannot be added: %s</translation>
    </message>
    <message>
        <source>工作文件夹路径超过511字节，无法使用：%s</source>
        <translation>The working folder path is longer than 511 bytes and cannot be used: %s</translation>
    </message>
    <message>
        <source>没有可用的工作文件夹，无法生成媒体包</source>
        <translation>There is no usable working folder; the package cannot be built</translation>
    </message>
    <message>
        <source>请选择媒体文件</source>
        <translation>Please choose media files</translation>
    </message>
    <message>
        <source>生成媒体包失败!</source>
        <translation>Building the package failed!</translation>
    </message>
    <message>
        <source>生成媒体包成功!</source>
        <translation>The package was built successfully!</translation>
    </message>
    <message>
        <source>文件在打包过程中被修改，请重新打包：%s</source>
        <translation>The file was changed during the build; please pack again: %s</translation>
    </message>
    <message>
        <source>该工作目录中已有打包任务正在进行：%s</source>
        <translation>A build is already running in this working folder: %s</translation>
    </message>
    <message>
        <source>警告：未能删除临时文件夹，请手动删除：%s</source>
        <translation>Warning: the temporary folder could not be removed; please remove it yourself: %s</translation>
    </message>
    <message>
        <source>警告：%s</source>
        <translation>Warning: %s</translation>
    </message>
    <message>
        <source>已取消生成媒体包</source>
        <translation>Building the package was cancelled</translation>
    </message>
    <message>
        <source>读取媒体文件</source>
        <translation>Reading media files</translation>
    </message>
    <message>
        <source>生成升级包</source>
        <translation>Building update packages</translation>
    </message>
    <message>
        <source>生成媒体包</source>
        <translation>Building the package</translation>
    </message>
    <message>
        <source>校验媒体包</source>
        <translation>Checking the package</translation>
    </message>
    <message>
        <source>媒体包校验未通过：%s</source>
        <translation>The package failed its check: %s</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>无法解码</source>
        <translation>does not decode</translation>
    </message>
    <message>
        <source>不是视频</source>
        <translation>not a video</translation>
    </message>
    <message>
        <source>不是图片</source>
        <translation>not a picture</translation>
    </message>
    <message>
        <source>不是 1080×1920 竖屏</source>
        <translation>not 1080×1920 portrait</translation>
    </message>
    <message>
        <source>读取超时</source>
        <translation>reading timed out</translation>
    </message>
    <message>
        <source>打包(&amp;B)</source>
        <translation>Pac&amp;k</translation>
    </message>
    <message>
        <source>校验媒体包…(&amp;K)</source>
        <translation>C&amp;heck package…</translation>
    </message>
    <message>
        <source>更改…(&amp;W)</source>
        <translation>Chan&amp;ge…</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除所有</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>要删除列表中的全部 %1 行吗？（可用 Ctrl+Z 撤销）</source>
        <translation>Delete all %1 rows of the list? (Ctrl+Z takes it back)</translation>
    </message>
    <message>
        <source>打开列表…</source>
        <translation>Open list…</translation>
    </message>
    <message>
        <source>保存列表…</source>
        <translation>Save list…</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>最近的列表</source>
        <translation>Recent lists</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>打开列表</source>
        <translation>Open list</translation>
    </message>
    <message>
        <source>保存列表</source>
        <translation>Save list</translation>
    </message>
    <message>
        <source>未命名列表</source>
        <translation>Untitled list</translation>
    </message>
    <message>
        <source>Reelcrate 列表 (*.rclist);;所有文件 (*)</source>
        <translation>Reelcrate lists (*.rclist);;All files (*)</translation>
    </message>
    <message>
        <source>列表“%1”有未保存的更改。要保存吗？</source>
        <translation>The list “%1” has unsaved changes. Save them?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Don’t save</translation>
    </message>
    <message>
        <source>列表中的工作目录不可用：%1，现在使用 %2</source>
        <translation>The list’s working folder is unavailable: %1; using %2</translation>
    </message>
    <message>
        <source>上次的工作目录已不存在：%1，现在使用 %2</source>
        <translation>The last working folder no longer exists: %1; using %2</translation>
    </message>
    <message>
        <source>无法写入该文件夹，工作目录未更改：%1
%2</source>
        <translation>The folder cannot be written to; the working folder was not changed: %1
%2</translation>
    </message>
    <message>
        <source>打包已进行 %1 秒。要取消打包吗？</source>
        <translation>The build has run for %1 s. Cancel it?</translation>
    </message>
    <message>
        <source>取消打包</source>
        <translation>Cancel the build</translation>
    </message>
    <message>
        <source>无法打开文件管理器。媒体包在：
%1</source>
        <translation>No file manager could be opened. The package is at:
%1</translation>
    </message>
    <message>
        <source>复制路径</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>%1：无法读取：%2</source>
        <translation>%1: cannot be read: %2</translation>
    </message>
    <message>
        <source>%1：校验已取消</source>
        <translation>%1: check cancelled</translation>
    </message>
    <message>
        <source>%1：%2 处错误</source>
        <translation>%1: %2 faults</translation>
    </message>
    <message>
        <source>（只列出前 %1 处）</source>
        <translation> (only the first %1 shown)</translation>
    </message>
    <message>
        <source>%1：正常（%2 个升级包，%3 个媒体文件，全部检查通过）</source>
        <translation>%1: good (%2 update packages, %3 media files, all passed the check)</translation>
    </message>
    <message>
        <source>未检查</source>
        <translation>not checked</translation>
    </message>
    <message>
        <source>无法读取列表文件：%s</source>
        <translation>Cannot read the list file: %s</translation>
    </message>
    <message>
        <source>无法保存列表文件：%s</source>
        <translation>Cannot save the list file: %s</translation>
    </message>
    <message>
        <source>列表文件 %s 第 %d 行有误：%s</source>
        <translation>List file %s, line %d is wrong: %s</translation>
    </message>
    <message>
        <source>不是 Reelcrate 列表文件</source>
        <translation>not a Reelcrate list file</translation>
    </message>
    <message>
        <source>列表文件的版本比本程序新，请用新版 Reelcrate 打开</source>
        <translation>the list file is newer than this program; open it with a newer Reelcrate</translation>
    </message>
    <message>
        <source>文件太大，不是列表文件</source>
        <translation>the file is too large to be a list file</translation>
    </message>
    <message>
        <source>无法识别的记录</source>
        <translation>unknown record</translation>
    </message>
    <message>
        <source>字段数目不对</source>
        <translation>wrong number of fields</translation>
    </message>
    <message>
        <source>反斜杠后只能是 \\、\t、\n 或 \r</source>
        <translation>a backslash may only start \\, \t, \n or \r</translation>
    </message>
    <message>
        <source>含有空字符</source>
        <translation>contains a NUL character</translation>
    </message>
    <message>
        <source>生成名不合规则</source>
        <translation>the generated name breaks the naming rule</translation>
    </message>
    <message>
        <source>生成名与前面的行重复</source>
        <translation>the generated name repeats an earlier row’s</translation>
    </message>
    <message>
        <source>路径为空</source>
        <translation>the path is empty</translation>
    </message>
    <message>
        <source>路径超过511字节</source>
        <translation>the path is longer than 511 bytes</translation>
    </message>
    <message>
        <source>工作文件夹出现了两次</source>
        <translation>the working folder appears twice</translation>
    </message>
    <message>
        <source>工作文件夹不可写入，未生成媒体包：%s</source>
        <translation>The working folder cannot be written to; no package was built: %s</translation>
    </message>
    <message>
        <source>工作文件夹空间不足，未生成媒体包：%s</source>
        <translation>The working folder has too little room; no package was built: %s</translation>
    </message>
    <message>
        <source>需要约 %s，可用 %s，还缺 %s</source>
        <translation>about %s needed, %s free, %s short</translation>
    </message>
    <message>
        <source>%s 个视频</source>
        <translation>videos: %s</translation>
    </message>
    <message>
        <source>%s 张图片</source>
        <translation>pictures: %s</translation>
    </message>
    <message>
        <source>时长 %s</source>
        <translation>duration %s</translation>
    </message>
    <message>
        <source>时长 ≥ %s</source>
        <translation>duration ≥ %s</translation>
    </message>
    <message>
        <source>%s 个文件缺失</source>
        <translation>missing: %s</translation>
    </message>
    <message>
        <source>已清空转换缓存 %s (%d 个文件)
</source>
        <translation>Cleared the conversion cache %s (%d files)
</translation>
    </message>
    <message>
        <source>无法开始转换</source>
        <translation>Cannot start the conversion</translation>
    </message>
    <message>
        <source>已是 1080×1920 竖屏，无需转换: </source>
        <translation>Already 1080×1920 portrait, not converted: </translation>
    </message>
    <message>
        <source>转换失败，未生成媒体包</source>
        <translation>The conversion failed; no package was built</translation>
    </message>
    <message>
        <source>已转换: </source>
        <translation>Converted: </translation>
    </message>
    <message>
        <source>写入U盘</source>
        <translation>Copy to USB stick</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>选择文件夹…</source>
        <translation>Choose folder…</translation>
    </message>
    <message>
        <source>安全移除</source>
        <translation>Safely remove</translation>
    </message>
    <message>
        <source>没有找到U盘：插入U盘后点“刷新”，或选择一个文件夹。</source>
        <translation>No USB stick found: plug one in and click “Refresh”, or choose a folder.</translation>
    </message>
    <message>
        <source>已写入U盘并校验通过</source>
        <translation>Copied to the USB stick and checked</translation>
    </message>
    <message>
        <source>写入U盘失败</source>
        <translation>Copying to the USB stick failed</translation>
    </message>
    <message>
        <source>U盘上原有的 TavroUpdate.zip 未被改动。</source>
        <translation>The TavroUpdate.zip already on the USB stick was left unchanged.</translation>
    </message>
    <message>
        <source>写入U盘…</source>
        <translation>Copy to USB…</translation>
    </message>
    <message>
        <source>把工作目录中的 TavroUpdate.zip 写入U盘并读回校验</source>
        <translation>Copy the TavroUpdate.zip of the working folder to a USB stick and read it back to check it</translation>
    </message>
    <message>
        <source>转换后打包</source>
        <translation>Convert, then pack</translation>
    </message>
    <message>
        <source>转换为竖屏…</source>
        <translation>Convert to portrait…</translation>
    </message>
    <message>
        <source>把可能无法播放的文件转换为 1080×1920 竖屏 (选中的，或全部)</source>
        <translation>Convert the files that may not play to 1080×1920 portrait (the selected ones, or all)</translation>
    </message>
    <message>
        <source>撤销转换</source>
        <translation>Undo conversion</translation>
    </message>
    <message>
        <source>上次转换的行换回原文件</source>
        <translation>Put the original files back in the rows converted last</translation>
    </message>
    <message>
        <source>停止正在进行的转换</source>
        <translation>Stop the running conversion</translation>
    </message>
    <message>
        <source>正在转换 %1 个文件……</source>
        <translation>Converting %1 files…</translation>
    </message>
    <message>
        <source>转换失败</source>
        <translation>The conversion failed</translation>
    </message>
    <message>
        <source>转换为竖屏</source>
        <translation>Convert to portrait</translation>
    </message>
    <message>
        <source>把 %1 个文件转换为 1080×1920 竖屏 (原文件不变)：</source>
        <translation>Convert %1 files to 1080×1920 portrait (the originals stay as they are):</translation>
    </message>
    <message>
        <source>转换</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>整个画面放进屏幕，空出的地方填黑</source>
        <translation>the whole picture fits the screen, the rest is black</translation>
    </message>
    <message>
        <source>画面铺满屏幕，居中裁去多出的部分</source>
        <translation>the picture fills the screen, what sticks out is cut off evenly</translation>
    </message>
    <message>
        <source>横向画面向左转四分之一圈 (屏幕侧装)，再放进屏幕</source>
        <translation>a landscape picture turned a quarter left (screen mounted sideways), then fitted</translation>
    </message>
    <message>
        <source>横向画面向右转四分之一圈 (屏幕侧装)，再放进屏幕</source>
        <translation>a landscape picture turned a quarter right (screen mounted sideways), then fitted</translation>
    </message>
    <message>
        <source>
转换自：</source>
        <translation>
Converted from: </translation>
    </message>
    <message>
        <source>%1  (%2, %3, 可用 %4 / %5)</source>
        <translation>%1  (%2, %3, %4 free of %5)</translation>
    </message>
    <message>
        <source>媒体包：</source>
        <translation>Package: </translation>
    </message>
    <message>
        <source>写入到：</source>
        <translation>Copy to:</translation>
    </message>
    <message>
        <source>文件夹：</source>
        <translation>Folder: </translation>
    </message>
    <message>
        <source>转换已取消</source>
        <translation>The conversion was cancelled</translation>
    </message>
    <message>
        <source>适应</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>填充</source>
        <translation>Fill</translation>
    </message>
    <message>
        <source>向左旋转</source>
        <translation>Turn left</translation>
    </message>
    <message>
        <source>向右旋转</source>
        <translation>Turn right</translation>
    </message>
    <message>
        <source>无法锁定工作目录，未开始打包：%s</source>
        <translation>The working folder cannot be locked; the build did not start: %s</translation>
    </message>
    <message>
        <source>警告：工作目录所在的文件系统不支持文件锁，无法防止另一打包任务同时使用它：%s</source>
        <translation>Warning: the working folder’s file system takes no locks, so another build cannot be kept out of it: %s</translation>
    </message>
    <message>
        <source>警告：媒体包大小为 %s，达到 4 GiB，不能写入 FAT32 格式的U盘（请用 exFAT 或 ext4 格式的U盘）</source>
        <translation>Warning: the package is %s, 4 GiB or more, and cannot be copied to a FAT32 USB stick (use one formatted exFAT or ext4)</translation>
    </message>
    <message>
        <source>检查目标位置</source>
        <translation>Checking the target</translation>
    </message>
    <message>
        <source>读回校验</source>
        <translation>Reading back</translation>
    </message>
    <message>
        <source>检查U盘上的媒体包</source>
        <translation>Checking the package on the USB stick</translation>
    </message>
    <message>
        <source>替换U盘上的媒体包</source>
        <translation>Replacing the package on the USB stick</translation>
    </message>
    <message>
        <source>查找U盘</source>
        <translation>Finding USB sticks</translation>
    </message>
    <message>
        <source>安全移除U盘</source>
        <translation>Safely removing the USB stick</translation>
    </message>
    <message>
        <source>无法读取要写入的媒体包</source>
        <translation>Cannot read the package to write</translation>
    </message>
    <message>
        <source>要写入的媒体包不是普通文件</source>
        <translation>The package to write is not a regular file</translation>
    </message>
    <message>
        <source>无法使用目标文件夹</source>
        <translation>Cannot use the target folder</translation>
    </message>
    <message>
        <source>目标文件夹只读，无法写入</source>
        <translation>The target folder is read-only and cannot be written</translation>
    </message>
    <message>
        <source>目标文件夹中的 TavroUpdate.zip 就是要写入的媒体包</source>
        <translation>The TavroUpdate.zip in the target folder is the package to write itself</translation>
    </message>
    <message>
        <source>无法读取挂载表</source>
        <translation>Cannot read the mount table</translation>
    </message>
    <message>
        <source>在挂载表中找不到目标文件夹所在的磁盘</source>
        <translation>The disk holding the target folder is not in the mount table</translation>
    </message>
    <message>
        <source>媒体包大小为 %s，达到 4 GiB；目标是 FAT32 (%s) 格式，不能存放 4 GiB 及以上的单个文件。请把U盘格式化为 exFAT 或 ext4 后再写入</source>
        <translation>The package is %s, 4 GiB or more; the target is formatted FAT32 (%s), which cannot hold a single file of 4 GiB or more. Format the USB stick as exFAT or ext4, then write again</translation>
    </message>
    <message>
        <source>U盘空间不足：需要 %s，可用 %s</source>
        <translation>Not enough space on the USB stick: %s needed, %s free</translation>
    </message>
    <message>
        <source>（原有的 TavroUpdate.zip 占 %s，新文件写完并校验后才替换它，不计入可用空间）</source>
        <translation> (the existing TavroUpdate.zip takes %s; it is replaced only after the new file is written and checked, so it does not count as free space)</translation>
    </message>
    <message>
        <source>读回U盘上的文件失败</source>
        <translation>Reading back the file on the USB stick failed</translation>
    </message>
    <message>
        <source>读回的文件长度与媒体包不同，U盘可能已损坏</source>
        <translation>The file read back differs in length from the package; the USB stick may be damaged</translation>
    </message>
    <message>
        <source>读回的文件与媒体包不一致（SHA-256 不同），U盘可能有坏块或已损坏</source>
        <translation>The file read back differs from the package (different SHA-256); the USB stick may have bad blocks or be damaged</translation>
    </message>
    <message>
        <source>U盘上的媒体包校验未通过：%s</source>
        <translation>The package on the USB stick failed its check: %s</translation>
    </message>
    <message>
        <source>无法把新的媒体包放到位，原有的媒体包保持不变</source>
        <translation>Cannot put the new package in place; the existing package is unchanged</translation>
    </message>
    <message>
        <source>无法把目标文件夹写入U盘</source>
        <translation>Cannot flush the target folder to the USB stick</translation>
    </message>
    <message>
        <source>已取消写入U盘，U盘上原有的媒体包保持不变</source>
        <translation>Writing to the USB stick cancelled; the existing package on it is unchanged</translation>
    </message>
    <message>
        <source>正在进行其他任务，请稍后再写入U盘</source>
        <translation>Another task is running; write to the USB stick later</translation>
    </message>
    <message>
        <source>已写入并校验：%s（%s，SHA-256 %s…）</source>
        <translation>Written and checked: %s (%s, SHA-256 %s…)</translation>
    </message>
    <message>
        <source>没有找到已挂载的U盘</source>
        <translation>No mounted USB stick found</translation>
    </message>
    <message>
        <source>有多个U盘，请用 --to 指定目标文件夹</source>
        <translation>There are several USB sticks; name the target folder with --to</translation>
    </message>
    <message>
        <source>无法安全移除U盘</source>
        <translation>Cannot safely remove the USB stick</translation>
    </message>
    <message>
        <source>现在可以拔出U盘了（%s）</source>
        <translation>The USB stick can be unplugged now (%s)</translation>
    </message>
    <message>
        <source>U盘已卸载，可以拔出（%s）</source>
        <translation>The USB stick is unmounted and can be unplugged (%s)</translation>
    </message>
    <message>
        <source>%s：%s</source>
        <translation>%s: %s</translation>
    </message>
    <message>
        <source>%s 字节</source>
        <translation>%s bytes</translation>
    </message>
    <message>
        <source>（%s）</source>
        <translation> (%s)</translation>
    </message>
    <message>
        <source>写入 %s，读回 %s</source>
        <translation>Write %s, read back %s</translation>
    </message>
    <message>
        <source>%s（或用 --to 指定目标文件夹）</source>
        <translation>%s (or name the target folder with --to)</translation>
    </message>
    <message>
        <source>%s：%s 不在可移动磁盘上</source>
        <translation>%s: %s is not on a removable drive</translation>
    </message>
    <message>
        <source>正在转换</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>清空转换缓存</source>
        <translation>Clearing the conversion cache</translation>
    </message>
    <message>
        <source>%s 帧/秒 (%s×)</source>
        <translation>%s fps (%s×)</translation>
    </message>
    <message>
        <source>无法读取媒体文件</source>
        <translation>Cannot read the media file</translation>
    </message>
    <message>
        <source>不是普通文件，无法转换</source>
        <translation>Not a regular file; it cannot be converted</translation>
    </message>
    <message>
        <source>无法转换媒体文件: %s</source>
        <translation>Cannot convert the media file: %s</translation>
    </message>
    <message>
        <source>无法识别媒体文件的格式</source>
        <translation>Cannot recognise the media file’s format</translation>
    </message>
    <message>
        <source>无法打开媒体文件</source>
        <translation>Cannot open the media file</translation>
    </message>
    <message>
        <source>无法读取媒体文件的流信息</source>
        <translation>Cannot read the media file’s stream information</translation>
    </message>
    <message>
        <source>媒体文件中没有视频</source>
        <translation>The media file holds no video</translation>
    </message>
    <message>
        <source>没有能解码该媒体流的解码器</source>
        <translation>No decoder can decode this stream</translation>
    </message>
    <message>
        <source>无法解码媒体文件</source>
        <translation>Cannot decode the media file</translation>
    </message>
    <message>
        <source>无法读取视频的尺寸</source>
        <translation>Cannot read the video’s size</translation>
    </message>
    <message>
        <source>无法读取音频的格式</source>
        <translation>Cannot read the audio’s format</translation>
    </message>
    <message>
        <source>图片文件中没有图像</source>
        <translation>The picture file holds no image</translation>
    </message>
    <message>
        <source>无法解码图片</source>
        <translation>Cannot decode the picture</translation>
    </message>
    <message>
        <source>无法建立转换的滤镜</source>
        <translation>Cannot set up the conversion’s filters</translation>
    </message>
    <message>
        <source>无法转换图片</source>
        <translation>Cannot convert the picture</translation>
    </message>
    <message>
        <source>没有 H.264 编码器 (libx264)</source>
        <translation>No H.264 encoder (libx264)</translation>
    </message>
    <message>
        <source>无法建立 H.264 编码器</source>
        <translation>Cannot set up the H.264 encoder</translation>
    </message>
    <message>
        <source>没有 AAC 编码器</source>
        <translation>No AAC encoder</translation>
    </message>
    <message>
        <source>无法建立 AAC 编码器</source>
        <translation>Cannot set up the AAC encoder</translation>
    </message>
    <message>
        <source>没有图片编码器</source>
        <translation>No picture encoder</translation>
    </message>
    <message>
        <source>无法编码图片</source>
        <translation>Cannot encode the picture</translation>
    </message>
    <message>
        <source>编码失败</source>
        <translation>Encoding failed</translation>
    </message>
    <message>
        <source>无法在目录中创建转换后的文件</source>
        <translation>Cannot create the converted file in the folder</translation>
    </message>
    <message>
        <source>无法写入转换后的文件</source>
        <translation>Cannot write the converted file</translation>
    </message>
    <message>
        <source>目标文件已存在，未覆盖</source>
        <translation>The target file already exists and was not overwritten</translation>
    </message>
    <message>
        <source>转换后的文件未通过检查: %s</source>
        <translation>The converted file failed the check: %s</translation>
    </message>
    <message>
        <source>找不到转换缓存目录 (未设置 HOME 或 XDG_CACHE_HOME)</source>
        <translation>No folder for the conversion cache (neither HOME nor XDG_CACHE_HOME is set)</translation>
    </message>
    <message>
        <source>无法创建转换缓存目录</source>
        <translation>Cannot create the conversion cache folder</translation>
    </message>
    <message>
        <source>无法打开转换缓存目录</source>
        <translation>Cannot open the conversion cache folder</translation>
    </message>
    <message>
        <source>无法删除转换缓存中的文件</source>
        <translation>Cannot remove a file from the conversion cache</translation>
    </message>
</context>
</TS>
