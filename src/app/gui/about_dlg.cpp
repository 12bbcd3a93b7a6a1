// SPDX-License-Identifier: GPL-3.0-or-later
#include "about_dlg.h"

#include "window_texts.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app_icon.h"
#include "ui_translations.h"

// Lays out a fixed-size box: the icon over two rows on the left, two plain lines in the middle and
// the OK button at the top right.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(kAboutTitle));
    setObjectName("aboutDlg");

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    // A 32-pixel pixmap centred in a 40x40 cell leaves 4 pixels on each side.
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);

    auto* version = new QLabel(Tr(kAboutVersionFormat).arg(QStringLiteral(REELCRATE_VERSION_SHORT)), this);
    // Plain text, so a translated string is never read as rich text.
    version->setTextFormat(Qt::PlainText);
    auto* second = new QLabel(Tr(kAboutSecondLine), this);
    second->setTextFormat(Qt::PlainText);

    auto* ok = new QPushButton(Tr(kOkText), this);
    ok->setObjectName("aboutOk");
    ok->setDefault(true);
    // Text width plus 48 pixels, so a longer translation still leaves room around the label.
    ok->setMinimumWidth(ok->fontMetrics().horizontalAdvance(ok->text()) + 48);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 14, 14, 14);
    grid->setHorizontalSpacing(14);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(version, 0, 1);
    grid->addWidget(second, 1, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);
    // Column 1 takes the spare width; the empty row 2 takes spare height, keeping rows 0 and 1 at
    // the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    // Fixed at the layout's own size, but never smaller than 360x90.
    setFixedSize(sizeHint().expandedTo(QSize(360, 90)));
}
