#pragma once

#include "texts/ui_text.h"

#include <QDialog>

#include "reelcrate_version.h"

// The About box: icon, program name and version, one line on what it is for.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static constexpr const char* kTitle = RC_TRANSLATE_NOOP("Reelcrate", "关于 Reelcrate");
    // %1: the version's first two parts ("Reelcrate 1.0 版").
    static constexpr const char* kVersionLine = RC_TRANSLATE_NOOP("Reelcrate", "Reelcrate %1 版");
    static constexpr const char* kSecondLine = RC_TRANSLATE_NOOP("Reelcrate", "为 Tavro 播放设备打包视频和图片");
};
