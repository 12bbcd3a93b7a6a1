// SPDX-License-Identifier: GPL-3.0-or-later
#include "packager_app.h"

#include <QFont>
#include <QTimer>

#include "app_icon.h"
#include "packager_window.h"
#include "reelcrate_version.h"
#include "single_instance.h"
#include "ui_translations.h"

CPackagerApp::CPackagerApp(int& argc, char** argv) : QApplication(argc, argv) { SetUpLook(); }

int CPackagerApp::InitInstance() {
    const QStringList files = arguments().mid(1);
    CSingleInstance instance(CSingleInstance::DefaultSocketPath());
    if (instance.HandOver(files)) return 0;
    QString why;
    // Without the socket this window runs alone; a later start opens one of its own.
    if (!instance.Listen(&why)) qWarning("reelcrate: later starts open windows of their own: %s", qPrintable(why));

    CPackagerWindow window;
    connect(&instance, &CSingleInstance::FilesReceived, &window, [&window](const QStringList& handed) {
        window.OpenFiles(handed);
        window.raise();
        window.activateWindow();
    });
    window.show();
    // Once the window is up, so that a notice about the files has it as its parent.
    QTimer::singleShot(0, &window, [&window, files] { window.OpenFiles(files); });
    return exec();
}

void CPackagerApp::SetUpLook() {
    QApplication::setApplicationName(QStringLiteral("Reelcrate"));
    QApplication::setApplicationVersion(QStringLiteral(REELCRATE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("reelcrate"));
    QApplication::setWindowIcon(AppIcon());
    // The window's texts, Qt's own dialogs and standard buttons in the operator's
    // language (main chose it; tools that make their own application choose it here).
    InstallUiTranslations(UiLanguageFromEnvironment());
    InstallAppTranslations();
    // Prefer the Simplified Chinese forms of Han characters whatever the locale says.
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
}
