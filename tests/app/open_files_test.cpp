// SPDX-License-Identifier: GPL-3.0-or-later
// Files given to the program to open: `reelcrate FILE...`, "open with" from a file
// manager, and a later start handing its files to the window already open.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "media_list_view.h"
#include "open_files.h"
#include "packager_window.h"
#include "window_texts.h"

namespace {

// Writes content to name inside dir and returns the full path. The default bytes are no real
// media, which is enough because sorting goes by name and, for lists, by the first line. A file
// that can't be written stops the run.
QString MakeFile(const QDir& dir, const QString& name, const QByteArray& content = "not really media") {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0) qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
}

// A window whose boxes are recorded (main text and informative text) instead of shown.
struct Fixture {
    // Both presenters record instead of showing, so OpenFiles never blocks on a modal box. A box
    // with informative text is recorded as its text, a newline, then that text.
    Fixture() {
        window.SetMessagePresenter([this](const QString& text) { boxes << text; });
        window.SetBoxPresenter([this](QMessageBox& box) {
            boxes << (box.informativeText().isEmpty() ? box.text() : box.text() + '\n' + box.informativeText());
        });
    }
    // Texts of one column of the named list, top to bottom: column 0 holds the assigned name,
    // column 1 the source path.
    QStringList Column(const char* list, int column) {
        auto* view = window.findChild<CMediaListView*>(QString::fromLatin1(list));
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }
    QStringList boxes;
    CPackagerWindow window;  // last: goes first
};

}  // namespace

class OpenFilesTest : public QObject {
    Q_OBJECT
private slots:
    // Media go to their lists in the order given, numbered per list from 0 with the file's own
    // extension kept, so C.MKV becomes TavroVideo1.MKV. Everything else, including a missing file,
    // is named in one notice in the order given.
    void mediaGoToTheirListsAndTheRestAreNamedInOneNotice() {
        QTemporaryDir dir;
        const QDir d(dir.path());
        const QString a = MakeFile(d, "a.mp4"), b = MakeFile(d, "b.png"), c = MakeFile(d, "C.MKV");
        const QString notes = MakeFile(d, "notes.txt"), bundle = MakeFile(d, "TavroUpdate.zip");
        const QString missing = d.filePath("gone.mp4");
        Fixture f;
        f.window.show();
        // Among other files a bundle is no media: it is named with the rest.
        f.window.OpenFiles({a, notes, b, missing, c, bundle});
        QCOMPARE(f.Column("listVideo", 0), (QStringList{"TavroVideo0.mp4", "TavroVideo1.MKV"}));
        QCOMPARE(f.Column("listVideo", 1), (QStringList{a, c}));
        QCOMPARE(f.Column("listPicture", 0), QStringList{"TavroPicture0.png"});
        QCOMPARE(f.Column("listPicture", 1), QStringList{b});
        const QStringList named{notes, missing, bundle};
        QCOMPARE(f.boxes, QStringList{QString::fromUtf8(kNotAddedNotice) + '\n' + named.join('\n')});
        QVERIFY(!f.window.Verifying());

        // Only media: no notice; rows follow the ones there.
        f.window.OpenFiles({b});
        // The new picture takes number 1 after the row already there, and no second notice is
        // recorded.
        QCOMPARE(f.Column("listPicture", 0), (QStringList{"TavroPicture0.png", "TavroPicture1.png"}));
        QCOMPARE(f.boxes.size(), 1);
    }

    // A bundle opened alone starts a check at once, and that check must report exactly what the
    // verify button reports for the same bundle.
    void aBundleAloneIsCheckedAsTheCheckButtonChecksIt() {
        QTemporaryDir dir;
        const QString bundle = MakeFile(QDir(dir.path()), "TavroUpdate.zip");
        Fixture opened;
        opened.window.OpenFiles({bundle});
        // Still true right after OpenFiles returns: the check goes on and reports later, so the
        // test waits up to 60 seconds for its end.
        QVERIFY(opened.window.Verifying());
        QTRY_VERIFY_WITH_TIMEOUT(!opened.window.Verifying(), 60000);
        QCOMPARE(opened.boxes.size(), 1);
        QVERIFY(opened.Column("listVideo", 0).isEmpty());

        Fixture clicked;
        clicked.window.SetBundleChooser([&](const QString&) { return bundle; });
        QTest::mouseClick(clicked.window.findChild<QPushButton*>("verify"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!clicked.window.Verifying(), 60000);
        QCOMPARE(opened.boxes, clicked.boxes);
    }

    // A saved list given with media: it becomes the lists, and the media join its rows.
    void aSavedListOpensAsTheListsWithTheMediaAfterIt() {
        QTemporaryDir dir;
        const QDir d(dir.path());
        const QString a = MakeFile(d, "a.mp4"), b = MakeFile(d, "b.png");
        // After the header line, each row is tab-separated kind, name and source. Here the source
        // is relative to the list's folder, since the row must end up with the full path of a. The
        // name TavroVideo5 is kept as written.
        const QString list = MakeFile(d, "show.rclist", "reelcrate-list 1\nvideo\tTavroVideo5.mp4\ta.mp4\n");
        Fixture f;
        f.window.OpenFiles({b, list});
        QCOMPARE(f.boxes, QStringList());
        QCOMPARE(f.window.ListPath(), list);
        QCOMPARE(f.Column("listVideo", 0), QStringList{"TavroVideo5.mp4"});
        QCOMPARE(f.Column("listVideo", 1), QStringList{a});
        // The picture given with the list joins it, and opening both records no box.
        QCOMPARE(f.Column("listPicture", 1), QStringList{b});

        // A damaged list is told, and nothing named with it is added.
        const QString bad = MakeFile(d, "bad.rclist", "reelcrate-list 1\nsong\tx\n");
        Fixture damaged;
        damaged.window.OpenFiles({bad, a});
        QCOMPARE(damaged.boxes.size(), 1);
        QVERIFY2(damaged.boxes[0].contains(bad), qPrintable(damaged.boxes[0]));
        QVERIFY(damaged.Column("listVideo", 0).isEmpty());
        QVERIFY(damaged.window.ListPath().isEmpty());
    }

    // Every name in a row gets the same content. Per these rows, the bundle counts only under its
    // exact name and only alone, and extensions match in any case. A list is known by its
    // extension or by a first line of the word, a space and a number.
    void sortingTable_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("content");  // of every file
        QTest::addColumn<QString>("sorted");  // one letter per name: v, p, l(ist), r(efused), b(undle)
        const QByteArray media = "not really media";
        QTest::newRow("bundle alone") << QStringList{"TavroUpdate.zip"} << media << "b";
        QTest::newRow("other zip alone") << QStringList{"other.zip"} << media << "r";
        QTest::newRow("bundle name in other case") << QStringList{"tavroupdate.zip"} << media << "r";
        QTest::newRow("bundle with media") << QStringList{"TavroUpdate.zip", "x.avi"} << media << "rv";
        QTest::newRow("every filter type") << QStringList{"a.wmv", "b.FLV", "c.jpg", "d.Tif", "e.ico", "f.gif"} << media
                                           << "vvpppp";
        QTest::newRow("no extension") << QStringList{"README", "mp4"} << media << "rr";
        QTest::newRow("lists by extension") << QStringList{"a.rclist", "B.RCLIST", "x.mp4"} << media << "llv";
        QTest::newRow("list by its first line") << QStringList{"show.txt"} << QByteArray("reelcrate-list 1\n") << "l";
        QTest::newRow("newer list by its first line") << QStringList{"show"} << QByteArray("reelcrate-list 9\n") << "l";
        QTest::newRow("the word alone is no list") << QStringList{"show.txt"} << QByteArray("reelcrate-listing\n") << "r";
    }
    void sortingTable() {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, content);
        QFETCH(QString, sorted);
        QTemporaryDir dir;
        QStringList paths;
        for (const QString& name : names) paths << MakeFile(QDir(dir.path()), name, content);
        const OpenRequest request = SortFilesToOpen(paths);
        QString seen;
        for (const QString& path : paths)
            seen += request.bundle == path ? 'b' : request.videos.contains(path) ? 'v'
                    : request.pictures.contains(path) ? 'p' : request.lists.contains(path) ? 'l'
                    : request.refused.contains(path) ? 'r' : '?';
        QCOMPARE(seen, sorted);
    }

    // The program itself: a second start hands its files to the first and ends; the
    // first stays. Command words and options stay the command line's.
    void aSecondStartHandsItsFilesToTheFirst() {
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A private runtime folder keeps the socket apart from any instance already running, and
        // the offscreen platform lets the program start without a display.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QTemporaryDir dir;
        const QString a = MakeFile(QDir(dir.path()), "a.mp4");

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(REELCRATE_EXE, {a});
        QVERIFY(first.waitForStarted());
        // The socket appearing in the runtime folder shows that the first start is ready to take
        // files from a later one.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime.filePath("reelcrate.socket")), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(REELCRATE_EXE, {MakeFile(QDir(dir.path()), "b.png")});
        // The second start must end by itself, normally and with status 0, while the first keeps
        // running.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess typo;
        typo.setProcessEnvironment(env);
        // pakc is taken as a mistyped command, not a file to hand over: it ends with status 2 and
        // names the word on standard error.
        typo.start(REELCRATE_EXE, {"pakc"});
        QVERIFY(typo.waitForFinished(10000));
        QCOMPARE(typo.exitCode(), 2);
        QVERIFY(typo.readAllStandardError().contains("unknown command pakc"));

        // The first start would otherwise keep running after the test.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_MAIN(OpenFilesTest)
#include "open_files_test.moc"
