// SPDX-License-Identifier: GPL-3.0-or-later
// 写入U盘… in the main window: on only when the working folder holds a bundle, and it
// opens the copy dialog on that bundle.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "copy_dialog.h"
#include "packager_window.h"
#include "window_texts.h"

// Each test gets its own temporary working folder and main window, and looks up the copy button by
// its object name "copy".
class CopyButtonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }  // settings away from the operator's

    void onlyWithABundleAndOpensTheDialogOnIt() {
        QTemporaryDir work;
        CPackagerWindow window;
        // The folder is still empty here, so no TavroUpdate.zip exists and the button must start
        // out disabled.
        QVERIFY(window.SetWorkDir(work.path().toStdString()));
        auto* copy = window.findChild<QPushButton*>("copy");
        QVERIFY(copy != nullptr);
        QCOMPARE(copy->text(), QString::fromUtf8(kCopyText));
        QVERIFY(!copy->isEnabled());

        // An empty file is enough: the button is expected to depend only on a file of this name
        // being present, not on what it holds.
        QFile bundle(QDir(work.path()).filePath("TavroUpdate.zip"));
        QVERIFY(bundle.open(QIODevice::WriteOnly));
        bundle.close();
        // SetWorkDir is called again on the same folder so the window looks at it once more; the
        // test does not expect the new file to be noticed any other way.
        QVERIFY(window.SetWorkDir(work.path().toStdString()));
        QVERIFY(copy->isEnabled());

        QString shownBundle;
        // The presenter takes the place of showing the dialog. It gives the dialog an empty drive
        // list so no real drives are listed, shows it, and keeps the text of the label naming the
        // bundle. The check after click() relies on this lambda having already run inside click().
        window.SetCopyDialogPresenter([&](CCopyDialog& dialog) {
            dialog.SetDriveLister([]() -> Result<std::vector<RemovableDrive>> { return std::vector<RemovableDrive>{}; });
            dialog.show();
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (label->text().contains("TavroUpdate.zip")) shownBundle = label->text();
        });
        copy->click();
        // The label must carry the full path inside the working folder, not just the file name.
        QVERIFY(shownBundle.contains(QDir(work.path()).filePath("TavroUpdate.zip")));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets here need.
QTEST_MAIN(CopyButtonTest)
#include "copy_button_test.moc"
