// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language follows the locale: English texts for an English locale,
// the program's own Chinese texts under C.UTF-8 and zh_CN.UTF-8. ctest runs this once
// per locale with REELCRATE_EXPECT_LANGUAGE naming the language to see.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "packager_app.h"
#include "packager_window.h"

namespace {

// Every text the window shows at rest: titles, labels, buttons, tooltips, headings.
QStringList ShownTexts(QWidget& window) {
    QStringList texts{window.windowTitle()};
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty()) texts << widget->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) texts << group->title();
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            for (int column = 0; column < view->model()->columnCount(); ++column)
                texts << view->model()->headerData(column, Qt::Horizontal).toString();
        }
    }
    texts.removeAll(QString());
    return texts;
}

const QRegularExpression kHan(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

}  // namespace

class UiLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CPackagerApp::SetUpLook(); }

    void theWindowSpeaksTheLocalesLanguage() {
        const bool english = qEnvironmentVariable("REELCRATE_EXPECT_LANGUAGE") == QStringLiteral("English");
        CPackagerWindow window;
        QStringList messages;
        window.SetMessagePresenter([&](const QString& text) { messages << text; });
        window.SetBoxPresenter([&](QMessageBox& box) { messages << box.text(); });
        const QStringList texts = ShownTexts(window);
        QVERIFY(texts.size() > 10);
        auto* pack = window.findChild<QPushButton*>(QStringLiteral("pack"));
        window.OpenFiles({QStringLiteral("/nonexistent/notes.txt")});
        QCOMPARE(messages.size(), 1);
        QDialogButtonBox qtButtons(QDialogButtonBox::Cancel);
        if (english) {
            QStringList chinese;
            for (const QString& text : texts)
                if (text.contains(kHan)) chinese << text;
            QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QStringLiteral(" | "))));
            QCOMPARE(window.windowTitle(), QStringLiteral("TAVRO Media Packager"));
            QCOMPARE(pack->text(), QStringLiteral("Pac&k"));
            QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("openList"))->text(), QStringLiteral("Open list…"));
            QVERIFY2(!messages[0].contains(kHan), qPrintable(messages[0]));
            QCOMPARE(qtButtons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
        } else {
            // The texts exactly as the program gives them, and Qt's own in Chinese too.
            QCOMPARE(window.windowTitle(), QString::fromUtf8("TAVRO媒体打包工具"));
            QCOMPARE(pack->text(), QString::fromUtf8("打包(&B)"));
            for (const char* text : {"视频信息", "图片信息", "添加视频(&V)", "删除所有图片(&E)", "全路径文件名", "打开列表…"})
                QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
            QVERIFY(messages[0].startsWith(QString::fromUtf8("以下文件不是可添加的视频或图片，未添加：")));
            QCOMPARE(qtButtons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
        }
    }

    // The command line's texts follow the same choice, the core's texts through it: a
    // failure of each layer that talks to the operator. "<dir>" stands for a fresh
    // folder holding notes.mp4, a text file.
    void theCommandLineSpeaksTheLocalesLanguage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("pack into a folder that cannot be made")
            << QStringList{"pack", "--workdir", "/nonexistent/\x01/dir", "/nonexistent/a.mp4"};
        QTest::newRow("convert a file that is not media")
            << QStringList{"convert", "--quiet", "--out", "<dir>", "<dir>/notes.mp4"};
        QTest::newRow("copy a folder as the bundle") << QStringList{"copy", "--quiet", "--to", "<dir>", "<dir>"};
    }

    void theCommandLineSpeaksTheLocalesLanguage() {
        QFETCH(QStringList, arguments);
        const bool english = qEnvironmentVariable("REELCRATE_EXPECT_LANGUAGE") == QStringLiteral("English");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile notes(dir.filePath(QStringLiteral("notes.mp4")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("shopping list, not a video\n");
        notes.close();
        arguments.replaceInStrings(QStringLiteral("<dir>"), dir.path());
        QProcess cli;
        cli.start(QStringLiteral(REELCRATE_EXE), arguments);
        QVERIFY(cli.waitForFinished(30000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(cli.exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains(kHan) != english, qPrintable(err));
    }
};

QTEST_MAIN(UiLanguageTest)
#include "ui_language_test.moc"
