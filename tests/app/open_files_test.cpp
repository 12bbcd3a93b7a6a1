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

QString MakeFile(const QDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write("not really media") < 0) qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
}

// A window whose boxes are recorded (main text and informative text) instead of shown.
struct Fixture {
    Fixture() {
        window.SetMessagePresenter([this](const QString& text) { boxes << text; });
        window.SetBoxPresenter([this](QMessageBox& box) {
            boxes << (box.informativeText().isEmpty() ? box.text() : box.text() + '\n' + box.informativeText());
        });
    }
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
        QCOMPARE(f.Column("listPicture", 0), (QStringList{"TavroPicture0.png", "TavroPicture1.png"}));
        QCOMPARE(f.boxes.size(), 1);
    }

    void aBundleAloneIsCheckedAsTheCheckButtonChecksIt() {
        QTemporaryDir dir;
        const QString bundle = MakeFile(QDir(dir.path()), "TavroUpdate.zip");
        Fixture opened;
        opened.window.OpenFiles({bundle});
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

    void sortingTable_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("sorted");  // one letter per name: v, p, r(efused), b(undle)
        QTest::newRow("bundle alone") << QStringList{"TavroUpdate.zip"} << "b";
        QTest::newRow("other zip alone") << QStringList{"other.zip"} << "r";
        QTest::newRow("bundle name in other case") << QStringList{"tavroupdate.zip"} << "r";
        QTest::newRow("bundle with media") << QStringList{"TavroUpdate.zip", "x.avi"} << "rv";
        QTest::newRow("every filter type") << QStringList{"a.wmv", "b.FLV", "c.jpg", "d.Tif", "e.ico", "f.gif"} << "vvpppp";
        QTest::newRow("no extension") << QStringList{"README", "mp4"} << "rr";
    }
    void sortingTable() {
        QFETCH(QStringList, names);
        QFETCH(QString, sorted);
        QTemporaryDir dir;
        QStringList paths;
        for (const QString& name : names) paths << MakeFile(QDir(dir.path()), name);
        const OpenRequest request = SortFilesToOpen(paths);
        QString seen;
        for (const QString& path : paths)
            seen += request.bundle == path ? 'b' : request.videos.contains(path) ? 'v'
                    : request.pictures.contains(path) ? 'p' : request.refused.contains(path) ? 'r' : '?';
        QCOMPARE(seen, sorted);
    }

    // The program itself: a second start hands its files to the first and ends; the
    // first stays. Command words and options stay the command line's.
    void aSecondStartHandsItsFilesToTheFirst() {
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QTemporaryDir dir;
        const QString a = MakeFile(QDir(dir.path()), "a.mp4");

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(REELCRATE_EXE, {a});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime.filePath("reelcrate.socket")), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(REELCRATE_EXE, {MakeFile(QDir(dir.path()), "b.png")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess typo;
        typo.setProcessEnvironment(env);
        typo.start(REELCRATE_EXE, {"pakc"});
        QVERIFY(typo.waitForFinished(10000));
        QCOMPARE(typo.exitCode(), 2);
        QVERIFY(typo.readAllStandardError().contains("unknown command pakc"));

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_MAIN(OpenFilesTest)
#include "open_files_test.moc"
