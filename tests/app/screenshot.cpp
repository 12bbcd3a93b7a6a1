// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the operator's window in the middle of a real build into a PNG, with
// thumbnails, the totals under each list and a row moved to the top:
//   gui_screenshot OUTPUT.png
// A few media files of our own are made in a temporary folder (real ones by the ffmpeg
// command, so the 信息 column shows findings of both kinds) and packed; the build
// is held once it is writing the packages, the window is grabbed with its bar and
// status line, then the build is cancelled and everything made is removed.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "texts/texts.h"
#include "packager_app.h"
#include "packager_window.h"
#include "ui_translations.h"

namespace {

// Incompressible bytes, as encoded media are.
QString MakeMedia(const QDir& dir, const QString& name, qsizetype size) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray bytes(1 << 20, '\0');
    QRandomGenerator random(static_cast<quint32>(size));
    for (qsizetype left = size; left > 0; left -= bytes.size()) {
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        file.write(bytes.constData(), std::min(left, bytes.size()));
    }
    return file.fileName();
}

// A real clip or picture made by ffmpeg from a test pattern; random bytes when it fails.
QString MakeReal(const QDir& dir, const QString& name, const QStringList& arguments) {
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments +
                               QStringList{path});
    if (ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0)
        return path;
    std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(name));
    return MakeMedia(dir, name, 1 << 20);
}

// Slows the build for its first seconds, so that the line can tell the time left, then
// holds it at the next report from inside the packages that names a file.
struct Hold {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<bool> holding{false};
    QElapsedTimer clock;

    void Wait(const JobProgress& progress) {
        std::unique_lock lock(mutex);
        if (!clock.isValid()) clock.start();
        if (clock.elapsed() < 2000) {
            lock.unlock();
            return QThread::msleep(120);
        }
        if (open || progress.step != kStepPackages || progress.file.empty() || progress.percent < 25) return;
        holding = true;
        released.wait(lock, [this] { return open; });
    }
    void Release() {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    CPackagerApp::SetUpLook();

    QTemporaryDir base(QDir::tempPath() + "/operator-XXXXXX");
    const QDir root(base.path());
    if (!base.isValid() || !root.mkpath(QString::fromUtf8("素材/2021.展会")) ||
        !root.mkpath(QString::fromUtf8("图片")) || !root.mkpath(QString::fromUtf8("发布"))) {
        std::fprintf(stderr, "cannot make the sample folders\n");
        return 1;
    }
    const QDir clips(root.filePath(QString::fromUtf8("素材")));
    const QDir pictures(root.filePath(QString::fromUtf8("图片")));
    const QStringList clip{"-f", "lavfi", "-i", "testsrc2=s=1080x1920:r=25:d=30", "-c:v", "libx264",
                           "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const QStringList wide{"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=12", "-c:v", "libx264",
                           "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const QStringList videos{MakeReal(clips, QString::fromUtf8("开场动画.mp4"), clip),
                             MakeMedia(clips, QString::fromUtf8("menu loop.avi"), 8 << 20),
                             MakeReal(clips, QString::fromUtf8("2021.展会/产品介绍.MKV"), wide)};
    const QStringList images{
        MakeReal(pictures, QString::fromUtf8("logo.png"), {"-f", "lavfi", "-i", "testsrc2=s=640x480", "-frames:v", "1"}),
        MakeReal(pictures, QString::fromUtf8("门店海报.jpg"),
                 {"-f", "lavfi", "-i", "smptebars=s=1080x1920", "-frames:v", "1"})};

    CPackagerWindow window;
    // The cancel note is not wanted; the flagged rows are packed all the same.
    window.SetBoxPresenter([](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == Tr(CPackagerWindow::kFlaggedGoOn)) button->click();
    });
    window.SetWorkDir(QFile::encodeName(root.filePath(QString::fromUtf8("发布"))).toStdString());
    CPackagerWindow& dlg = window;
    std::vector<std::string> videoPaths, imagePaths;
    for (const QString& path : videos) videoPaths.push_back(QFile::encodeName(path).toStdString());
    for (const QString& path : images) imagePaths.push_back(QFile::encodeName(path).toStdString());
    dlg.AddFiles(MediaKind::Video, videoPaths);
    dlg.AddFiles(MediaKind::Picture, imagePaths);
    // The last clip moved to the top: it plays first and keeps its name.
    dlg.Lists().Videos().MoveItems(std::vector<int>{2}, 0);

    Hold hold;
    window.SetProgressHook([&hold](const JobProgress& progress) { hold.Wait(progress); });
    window.show();

    int status = 1;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    bool grabbed = false, released = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!grabbed && (hold.holding || clock.elapsed() > 60000)) {
            if (!hold.holding) std::fprintf(stderr, "the build was not held; grabbing as it is\n");
            grabbed = true;
            // Let the last report reach the bar and the line first.
            QTimer::singleShot(400, &window, [&] {
                status = window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
                dlg.Runner().Cancel();
                hold.Release();
                released = true;
            });
        }
        if (released && !window.JobRunning()) app.quit();
    });
    QTimer::singleShot(300, &window, [&] {
        auto* pack = window.findChild<QPushButton*>("pack");
        pack->setFocus();
        pack->click();
        poll.start(50);
    });
    app.exec();
    if (status != 0) std::fprintf(stderr, "could not write %s\n", argv[1]);
    return status;
}
