// SPDX-License-Identifier: GPL-3.0-or-later
// What the probe finds, in the window: the 信息 column, the warning icon and its
// reasons, findings arriving after the rows, and the question before packing
// flagged rows. Real media come from the ffmpeg command.
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPixmap>
#include <QTest>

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

// Bytes no format starts with: the probe cannot decode them.
QString WriteNoise(const QDir& dir, const QString& name, int size = 4096) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file.fileName()));
    QByteArray bytes(size, '\0');
    quint32 state = 7 + quint32(name.size());
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    file.write(bytes);
    return file.fileName();
}

// A window whose boxes are recorded; the question about flagged rows is answered
// with goOn.
struct Fixture {
    Fixture() {
        window.SetBoxPresenter([this](QMessageBox& box) {
            if (box.objectName() != QStringLiteral("flaggedQuestion")) {
                messages << box.text();
                return;
            }
            questions << box.text() + '\n' + box.informativeText();
            questionIcons << box.icon();
            const char* answer = goOn ? CPackagerWindow::kFlaggedGoOn : CPackagerWindow::kFlaggedBack;
            for (QAbstractButton* button : box.buttons())
                if (button->text() == Text(answer)) button->click();
        });
    }
    CMediaListView* View(bool videos) {
        return window.findChild<CMediaListView*>(videos ? "listVideo" : "listPicture");
    }
    CMediaListModel* Model(bool videos) { return static_cast<CMediaListModel*>(View(videos)->model()); }
    QVariant Info(bool videos, int row, int role = Qt::DisplayRole) {
        return Model(videos)->index(row, CMediaListModel::kInfoColumn).data(role);
    }
    bool Settled() { return Model(true)->PendingProbes() == 0 && Model(false)->PendingProbes() == 0; }
    QPushButton* Button(const char* name) { return window.findChild<QPushButton*>(name); }

    QStringList messages, questions;
    QList<QMessageBox::Icon> questionIcons;
    bool goOn = false;
    CPackagerWindow window;
};

}  // namespace

class MediaPreflightTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnShowsFindingsIconAndReasons();
    void findingsFollowRowsThatComeAndGo();
    void flaggedRowsAskOnceBeforePacking();
    void questionListsTheFirstTenAndCountsTheRest();
    void manyRowsAddedAtOnceAreProbedLater();

private:
    QTemporaryDir m_media;
    QString m_portrait, m_landscapePng, m_noise;
};

void MediaPreflightTest::initTestCase() {
    QVERIFY(m_media.isValid());
    const QDir dir(m_media.path());
    m_portrait = dir.filePath("portrait.mp4");
    m_landscapePng = dir.filePath("landscape.png");
    RunFfmpeg("-f lavfi -i testsrc=s=1080x1920:r=5:d=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p " +
              m_portrait);
    RunFfmpeg("-f lavfi -i testsrc=s=640x480:d=1 -frames:v 1 " + m_landscapePng);
    m_noise = WriteNoise(dir, "noise.mp4");
}

void MediaPreflightTest::columnShowsFindingsIconAndReasons() {
    Fixture f;
    f.window.AddFiles(MediaKind::Video, {Bytes(m_portrait), Bytes(m_noise)});
    f.window.AddFiles(MediaKind::Picture, {Bytes(m_landscapePng), Bytes(m_portrait)});
    // The rows are there at once; their findings follow.
    QCOMPARE(f.Info(true, 0).toString(), Text(CMediaListModel::kProbingText));
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);

    struct Expected {
        bool videos;
        int row;
        const char* summary;
        const char* reasons;  // the tooltip; nullptr: not flagged
    };
    const Expected cases[] = {
        {true, 0, "1080×1920 H.264 00:01", nullptr},
        {true, 1, "无法解码", "无法解码"},
        {false, 0, "640×480 PNG", "不是 1080×1920 竖屏"},
        {false, 1, "1080×1920 H.264 00:01", "不是图片"},  // a clip in the picture list
    };
    for (const Expected& c : cases) {
        const QString where = QString("%1 row %2").arg(c.videos ? "video" : "picture").arg(c.row);
        QCOMPARE(f.Info(c.videos, c.row).toString(), Text(c.summary));
        const QPixmap icon = f.Info(c.videos, c.row, Qt::DecorationRole).value<QPixmap>();
        QVERIFY2(icon.isNull() == (c.reasons == nullptr), qPrintable(where));
        QCOMPARE(f.Info(c.videos, c.row, Qt::ToolTipRole).toString(), Text(c.reasons ? c.reasons : c.summary));
        // The path keeps its own tooltip.
        QVERIFY(f.Model(c.videos)->index(c.row, 1).data(Qt::ToolTipRole).toString().startsWith(m_media.path()));
    }
    const auto flagged = f.Model(true)->FlaggedRows();
    QCOMPARE(flagged.size(), std::size_t(1));
    QCOMPARE(flagged[0].name, QStringLiteral("TavroVideo1.mp4"));
    QCOMPARE(flagged[0].reasons, QStringList{Text("无法解码")});
}

void MediaPreflightTest::findingsFollowRowsThatComeAndGo() {
    // Rows deleted and added while their files are probed: every row ends with its
    // own file's findings, never a neighbour's.
    Fixture f;
    CPackagerWindow& dlg = f.window;
    dlg.AddFiles(MediaKind::Video, {Bytes(m_noise), Bytes(m_portrait), Bytes(m_noise)});
    dlg.Lists().Videos().SetItemSelected(0, true);
    dlg.OnDeleteVideo();  // before any finding is back
    dlg.AddFiles(MediaKind::Video, {"/nowhere/gone.mp4", Bytes(m_portrait)});
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    QCOMPARE(f.Model(true)->rowCount(), 4);
    const QStringList expected{Text("1080×1920 H.264 00:01"), Text("无法解码"), Text("无法读取"),
                               Text("1080×1920 H.264 00:01")};
    for (int row = 0; row < 4; ++row) QCOMPARE(f.Info(true, row).toString(), expected[row]);

    // All gone while still being probed: nothing is left waiting.
    dlg.AddFiles(MediaKind::Video, {Bytes(m_landscapePng)});
    dlg.OnDeleteAllVideos();
    QCOMPARE(f.Model(true)->PendingProbes(), 0);
    QTest::qWait(100);
    QCOMPARE(f.Model(true)->rowCount(), 0);
}

void MediaPreflightTest::flaggedRowsAskOnceBeforePacking() {
    QTemporaryDir work;
    Fixture f;
    QVERIFY(f.window.SetWorkDir(Bytes(work.path())));
    f.window.AddFiles(MediaKind::Video, {Bytes(m_portrait)});
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);

    // Nothing flagged: packs without a question.
    f.Button("pack")->click();
    QVERIFY(f.window.JobRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    QCOMPARE(f.questions, QStringList());
    QCOMPARE(f.messages, QStringList{Text("生成媒体包成功!")});
    const QString bundle = QDir(work.path()).filePath("TavroUpdate.zip");
    QVERIFY(QFile::remove(bundle));
    f.messages.clear();

    // A flagged row: asked once, with the row and why; 返回 packs nothing.
    f.window.AddFiles(MediaKind::Video, {Bytes(m_noise)});
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    f.goOn = false;
    f.Button("pack")->click();
    QCOMPARE(f.questions.size(), 1);
    QCOMPARE(f.questionIcons.value(0), QMessageBox::Question);
    QVERIFY2(f.questions[0].startsWith(Text("以下 1 个文件可能无法在设备上正常播放：")), qPrintable(f.questions[0]));
    // The operator's file first, the generated name after.
    QVERIFY2(f.questions[0].contains(Text("noise.mp4（TavroVideo1.mp4）：无法解码")), qPrintable(f.questions[0]));
    QVERIFY(!f.questions[0].contains("TavroVideo0"));
    QVERIFY(!f.window.JobRunning());
    QVERIFY(!f.window.Runner().Busy());
    QTest::qWait(50);
    QVERIFY(QDir(work.path()).isEmpty());
    QCOMPARE(f.messages, QStringList());
    QCOMPARE(f.Button("pack")->text(), Text("打包(&B)"));

    // 仍然打包: asked once more, then packed, flagged row and all.
    f.goOn = true;
    f.Button("pack")->click();
    QCOMPARE(f.questions.size(), 2);
    QVERIFY(f.window.JobRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    QCOMPARE(f.messages, QStringList{Text("生成媒体包成功!")});
    QVERIFY(QFile::exists(bundle));
}

void MediaPreflightTest::questionListsTheFirstTenAndCountsTheRest() {
    Fixture f;
    std::vector<std::string> missing;
    for (int i = 0; i < 12; ++i) missing.push_back("/nowhere/" + std::to_string(i) + ".png");
    f.window.AddFiles(MediaKind::Picture, missing);
    QTRY_VERIFY_WITH_TIMEOUT(f.Settled(), 20000);
    f.Button("pack")->click();
    QCOMPARE(f.questions.size(), 1);
    const QString question = f.questions[0];
    QVERIFY(question.startsWith(Text("以下 12 个文件")));
    QVERIFY(question.contains(Text("9.png（TavroPicture9.png）：无法读取")));
    QVERIFY(!question.contains("TavroPicture10.png"));
    QVERIFY2(question.contains(Text("…等 12 个")), qPrintable(question));
    QVERIFY(!f.window.JobRunning());
}

void MediaPreflightTest::manyRowsAddedAtOnceAreProbedLater() {
    // Adding returns with the rows listed and their files not yet probed: the probing
    // happens elsewhere and its findings arrive afterwards.
    QTemporaryDir folder, work;
    Fixture f;
    QVERIFY(f.window.SetWorkDir(Bytes(work.path())));
    std::vector<std::string> paths;
    for (int i = 0; i < 500; ++i) paths.push_back(Bytes(WriteNoise(QDir(folder.path()), QString("%1.png").arg(i), 64)));
    f.window.AddFiles(MediaKind::Picture, paths);
    QCOMPARE(f.Model(false)->rowCount(), 500);
    QCOMPARE(f.Model(false)->PendingProbes(), 500);
    QCOMPARE(f.Info(false, 499).toString(), Text(CMediaListModel::kProbingText));

    // 打包 now waits for the findings, with the lists locked; pressed again, it stops
    // waiting and nothing is asked or packed.
    f.Button("pack")->click();
    QVERIFY(f.window.WaitingForProbes());
    QCOMPARE(f.Button("pack")->text(), Text("取消"));
    QVERIFY(!f.Button("addPicture")->isEnabled());
    QVERIFY(!f.View(false)->IsEditable());
    f.Button("pack")->click();
    QVERIFY(!f.window.WaitingForProbes());
    QCOMPARE(f.Button("pack")->text(), Text("打包(&B)"));
    QVERIFY(f.Button("addPicture")->isEnabled());

    // Waiting to the end: one question, listing what the probe found by then.
    f.goOn = false;
    f.Button("pack")->click();
    QVERIFY(f.window.WaitingForProbes());
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.WaitingForProbes(), 60000);
    QVERIFY(f.Settled());
    QCOMPARE(f.questions.size(), 1);
    QVERIFY(f.questions[0].contains(Text("…等 500 个")));
    QCOMPARE(f.Info(false, 499).toString(), Text("无法解码"));
    QVERIFY(!f.window.JobRunning());
    QVERIFY(QDir(work.path()).isEmpty());
}

QTEST_MAIN(MediaPreflightTest)
#include "media_preflight_test.moc"
