#pragma once

#include <QDialog>

#include "reelcrate_version.h"

// The About box: icon, program name and version, one line on what it is for.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static constexpr const char* kTitle = "关于 Reelcrate";
    static constexpr const char* kVersionLine = "Reelcrate " REELCRATE_VERSION_SHORT " 版";
    static constexpr const char* kSecondLine = "为 Tavro 播放设备打包视频和图片";
};
