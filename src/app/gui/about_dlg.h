#pragma once

#include <QDialog>

// The About box: icon, program name and version, one line on what it is for.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static constexpr const char* kTitle = "关于 Reelcrate";
    static constexpr const char* kVersionLine = "Reelcrate 1.0 版";
    static constexpr const char* kSecondLine = "为 Tavro 播放设备打包视频和图片";
};
