#include "packager_app.h"

#include <QFont>
#include <QTimer>

#include "app_icon.h"
#include "packager_window.h"
#include "qt_translations.h"
#include "reelcrate_version.h"

CPackagerApp::CPackagerApp(int& argc, char** argv) : QApplication(argc, argv) { SetUpLook(); }

int CPackagerApp::InitInstance() {
    CPackagerWindow window;
    window.show();
    // A list file named on the command line opens once the window is up, so that a
    // fault in it is told over the window.
    const QStringList args = arguments();
    if (args.size() == 2) QTimer::singleShot(0, &window, [&window, path = args[1]] { window.OpenList(path); });
    return exec();
}

void CPackagerApp::SetUpLook() {
    QApplication::setApplicationName(QStringLiteral("Reelcrate"));
    QApplication::setApplicationVersion(QStringLiteral(REELCRATE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("reelcrate"));
    QApplication::setWindowIcon(AppIcon());
    // Qt's own dialogs and standard buttons in the operator's language.
    InstallQtTranslations(QLocale::system());
    // Prefer the Simplified Chinese forms of Han characters whatever the locale says.
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
}
