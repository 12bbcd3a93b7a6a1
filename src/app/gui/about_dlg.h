// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "reelcrate_version.h"

// The About box: icon, program name and version, one line on what it is for.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The version as the box shows it (its first two parts); the other texts are in
    // window_texts.h.
};
