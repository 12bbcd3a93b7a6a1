// SPDX-License-Identifier: GPL-3.0-or-later
// Converting flagged rows in the window: the 转换为竖屏… button, the 转换后打包 answer
// to the question before packing, the rows that take the results, and undo. Real media
// come from the ffmpeg command; the converted files go to a cache folder of the test.
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "elided_label.h"
#include "media_list_model.h"
#include "media_list_view.h"
#include "packager_window.h"

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

void RunFfmpeg(const QString& arguments) {
    const QString command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    if (std::system(command.toLocal8Bit().constData()) != 0)
        qFatal("%s failed (is ffmpeg installed?)", qPrintable(command));
}

// A window whose boxes are recorded; the question about flagged rows is answered with
// answer, the mode with 适应.
struct Fixture {
    Fixture() {
        window.SetBoxPresenter([this](QMessageBox& box) {
            if (box.objectName() != QStringLiteral("flaggedQuestion")) {
                messages << box.text();
                return;
            }
            for (QAbstractButton* button : box.buttons()) {
                buttons << button->text();
                if (button->text() == Text(answer)) button->click();
            }
        });
        window.SetModeChooser([this](int files) {
            modeAsked << files;
            return std::optional<ConvertMode>(ConvertMode::Fit);
        });
    }
    CMediaListView* View(MediaKind kind) {
        return window.findChild<CMediaListView*>(kind == MediaKind::Video ? "listVideo" : "listPicture");
    }
    CMediaListModel* Model(MediaKind kind) { return static_cast<CMediaListModel*>(View(kind)->model()); }
    bool Settled() {
        return Model(MediaKind::Video)->PendingProbes() == 0 && Model(MediaKind::Picture)->PendingProbes() == 0;
    }
    int Flagged() {
        return int(Model(MediaKind::Video)->FlaggedRows().size() + Model(MediaKind::Picture)->FlaggedRows().size());
    }
    QString Cell(MediaKind kind, int row, int column, int role = Qt::DisplayRole) {
        return Model(kind)->index(row, column).data(role).toString();
    }
    QPushButton* Button(const char* name) { return window.findChild<QPushButton*>(name); }

    QStringList messages, buttons;
    QList<int> modeAsked;
    const char* answer = CPackagerWindow::kFlaggedConvert;
    CPackagerWindow window;
};

}  // namespace

class ConvertWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void convertButtonReplacesFlaggedRowsAndUndoRestoresThem();
    void questionConvertsThenPacks();
    void cancelLeavesRowsAndCacheAsTheyWere();

private:
    QTemporaryDir m_media, m_cache;
    QString m_portrait, m_landscape, m_landscapePng;
};

void ConvertWindowTest::initTestCase() {
    QVERIFY(m_media.isValid() && m_cache.isValid());
    qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
    const QDir dir(m_media.path());
    m_portrait = dir.filePath("portrait.mp4");
    m_landscape = dir.filePath("landscape.avi");
    m_landscapePng = dir.filePath("landscape.png");
    RunFfmpeg("-f lavfi -i testsrc=s=1080x1920:r=5:d=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p " +
              m_portrait);
    RunFfmpeg("-f lavfi -i testsrc=s=640x480:r=5:d=1 -c:v mpeg4 " + m_landscape);
    RunFfmpeg("-f lavfi -i testsrc=s=640x480:d=1 -frames:v 1 " + m_landscapePng);
}

void ConvertWindowTest::convertButtonReplacesFlaggedRowsAndUndoRestoresThem() {
    Fixture f;
    f.window.AddFiles(MediaKind::Video, {Bytes(m_portrait), Bytes(m_landscape)});
    f.window.AddFiles(MediaKind::Picture, {Bytes(m_landscapePng)});
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    QCOMPARE(f.Flagged(), 2);
    QPushButton* convert = f.Button("convert");
    QVERIFY(convert->isEnabled());
    QVERIFY(!f.Button("undoConvert")->isEnabled());

    convert->click();
    QCOMPARE(f.modeAsked, QList<int>{2});
    QVERIFY(f.window.JobRunning());
    QCOMPARE(f.Button("pack")->text(), Text(kCancelText));
    QVERIFY(!f.Button("addVideo")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 120000);
    QCOMPARE(f.messages, QStringList());

    // Same places and numbers; the sources are the converted files, which play.
    const QString cache = QDir(m_cache.path()).filePath("reelcrate/converted/");
    QCOMPARE(f.Cell(MediaKind::Video, 0, 1), m_portrait);
    QCOMPARE(f.Cell(MediaKind::Video, 1, 0), Text("TavroVideo1.mp4"));
    QVERIFY2(f.Cell(MediaKind::Video, 1, 1).startsWith(cache), qPrintable(f.Cell(MediaKind::Video, 1, 1)));
    QCOMPARE(f.Cell(MediaKind::Picture, 0, 0), Text("TavroPicture0.png"));
    QVERIFY(f.Cell(MediaKind::Picture, 0, 1).startsWith(cache));
    QVERIFY2(f.Cell(MediaKind::Video, 1, 0, Qt::ToolTipRole).contains(m_landscape),
             qPrintable(f.Cell(MediaKind::Video, 1, 0, Qt::ToolTipRole)));
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    QCOMPARE(f.Flagged(), 0);
    QVERIFY(f.Cell(MediaKind::Video, 1, CMediaListModel::kInfoColumn).startsWith(Text("1080×1920 H.264")));
    QVERIFY(!convert->isEnabled());

    // Undo: the originals again, flagged as before.
    QVERIFY(f.Button("undoConvert")->isEnabled());
    f.Button("undoConvert")->click();
    QCOMPARE(f.Cell(MediaKind::Video, 1, 1), m_landscape);
    QCOMPARE(f.Cell(MediaKind::Video, 1, 0), Text("TavroVideo1.avi"));
    QCOMPARE(f.Cell(MediaKind::Picture, 0, 1), m_landscapePng);
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    QCOMPARE(f.Flagged(), 2);
    QVERIFY(convert->isEnabled());
}

void ConvertWindowTest::questionConvertsThenPacks() {
    QTemporaryDir work;
    Fixture f;
    QVERIFY(f.window.SetWorkDir(Bytes(work.path())));
    f.window.AddFiles(MediaKind::Video, {Bytes(m_landscape), Bytes(m_portrait)});
    f.window.AddFiles(MediaKind::Picture, {Bytes(m_landscapePng)});
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);

    f.Button("pack")->click();
    f.buttons.sort();
    QStringList offered{Text(CPackagerWindow::kFlaggedConvert), Text(CPackagerWindow::kFlaggedGoOn),
                        Text(CPackagerWindow::kFlaggedBack)};
    offered.sort();
    QCOMPARE(f.buttons, offered);
    QCOMPARE(f.modeAsked, QList<int>{2});
    // The conversion, then the build, as one press of the button.
    QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(Text("生成媒体包成功!")), 180000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    const QString bundle = QDir(work.path()).filePath("TavroUpdate.zip");
    QVERIFY(QFile::exists(bundle));
    QCOMPARE(f.Cell(MediaKind::Video, 0, 0), Text("TavroVideo0.mp4"));
    const QString verify = QString("'%1' verify --quiet '%2'").arg(REELCRATE_EXE, bundle);
    QCOMPARE(std::system(verify.toLocal8Bit().constData()), 0);
    // The bundle's media all play: the command line's probe of the rows finds nothing.
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    QCOMPARE(f.Flagged(), 0);
}

void ConvertWindowTest::cancelLeavesRowsAndCacheAsTheyWere() {
    // Long enough to be under way when 取消 is pressed.
    const QString clip = QDir(m_media.path()).filePath("long.mp4");
    RunFfmpeg("-f lavfi -i testsrc=s=1920x1080:r=30:d=10 -c:v libx264 -preset ultrafast " + clip);
    const QDir cache(QDir(m_cache.path()).filePath("reelcrate/converted"));
    const QStringList before = cache.entryList(QDir::Files | QDir::Hidden);
    Fixture f;
    f.window.AddFiles(MediaKind::Video, {Bytes(clip)});
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    f.Button("convert")->click();
    QVERIFY(f.window.JobRunning());
    // The status line tells the step, which file of how many, the speed once a second
    // has gone by, the file and how far it is.
    auto* status = f.window.findChild<CElidedLabel*>("status");
    const QRegularExpression told(Text("^正在转换 \\(1/1\\)( [0-9.]+ 帧/秒 \\([0-9.]+×\\))?：long\\.mp4  ·  "));
    QTRY_VERIFY_WITH_TIMEOUT(told.match(status->Body()).hasMatch(), 20000);
    QVERIFY2(status->Body().contains('%'), qPrintable(status->Body()));
    // 取消, once the button has been 取消 long enough to take a press.
    QTest::qWait(CPackagerWindow::kCancelGuardMs + 100);
    f.Button("pack")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 20000);
    QCOMPARE(f.messages, QStringList{Text("转换已取消")});
    QCOMPARE(f.Cell(MediaKind::Video, 0, 1), clip);
    QCOMPARE(cache.entryList(QDir::Files | QDir::Hidden), before);
    QVERIFY(f.Button("addVideo")->isEnabled());
    QCOMPARE(f.Button("pack")->text(), Text(kPackText));
}

QTEST_MAIN(ConvertWindowTest)
#include "convert_window_test.moc"
