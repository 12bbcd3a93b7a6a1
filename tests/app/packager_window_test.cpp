// The operator's window, driven as an operator would: buttons, keys, drops, the
// About box, closing, and messages and progress arriving from the build's worker.
#include <atomic>
#include <memory>
#include <thread>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "about_dlg.h"
#include "media_list_view.h"
#include "packager_app.h"
#include "packager_window.h"

namespace {

const QString kBusy = QString::fromUtf8("正在生成媒体包，请等待......");

// A window whose file dialog answers from a script and whose message boxes are
// recorded (with the thread that showed them) instead of shown.
struct Fixture {
    Fixture() {
        window.SetMessagePresenter([this](const QString& text) {
            messages << text;
            if (QThread::currentThread() != window.thread()) offThread = true;
        });
        window.SetFileChooser([this](const QString& filter, const QString& startDir) {
            filters << filter;
            startDirs << startDir;
            return script.isEmpty() ? QStringList() : script.takeFirst();
        });
    }
    template <class T = QPushButton> T* Find(const char* name) {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) qFatal("no widget %s", name);
        return widget;
    }
    void Click(const char* button) { QTest::mouseClick(Find(button), Qt::LeftButton); }
    CMediaListView* Videos() { return Find<CMediaListView>("listVideo"); }
    CMediaListView* Pictures() { return Find<CMediaListView>("listPicture"); }
    QProgressBar* Progress() { return Find<QProgressBar>("progress"); }
    QStringList Column(CMediaListView* view, int column) {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }
    // Clicks a row, with Ctrl to add it to the selection.
    void ClickRow(CMediaListView* view, int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    QList<QStringList> script;
    QStringList filters, startDirs, messages;
    bool offThread = false;
    CPackagerWindow window;  // last: goes first, while what it reports to still exists
};

// Writes a small file and returns its path.
QString MakeFile(const QDir& dir, const QString& name, int size = 1000) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file.fileName()));
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 7 + name.size());
    file.write(bytes);
    return file.fileName();
}

// Arranges for examine to see the next modal dialog once it runs, then closes it.
void OnNextModal(std::function<void(QWidget*)> examine) {
    QTimer::singleShot(0, [examine = std::move(examine)] {
        QWidget* modal = QApplication::activeModalWidget();
        examine(modal);
        if (modal != nullptr) modal->close();
    });
}

}  // namespace

class PackagerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CPackagerApp::SetUpLook(); }
    void freshWindow();
    void aboutBoxFromButtonAndF1();
    void addsThroughFileChooser();
    void deletesSelectedRowsByButtonAndKey();
    void deletesAll();
    void refusesEverythingWhileBusy();
    void progressShownAndHidden();
    void workerMessageWaitsForTheBox();
    void dropsFollowThePanelFilter();
    void wholePackThroughTheWindow();
    void destroyingMidBuildNeitherHangsNorCrashes();
};

void PackagerWindowTest::freshWindow() {
    Fixture f;
    QCOMPARE(f.window.windowTitle(), QString::fromUtf8("TAVRO媒体打包工具"));
    QVERIFY(!f.window.windowIcon().isNull());
    const QStringList groups{QString::fromUtf8("视频信息"), QString::fromUtf8("图片信息")};
    QStringList shownGroups;
    for (const QGroupBox* box : f.window.findChildren<QGroupBox*>()) shownGroups << box->title();
    QCOMPARE(shownGroups, groups);

    for (CMediaListView* view : {f.Videos(), f.Pictures()}) {
        QCOMPARE(view->model()->rowCount(), 0);
        QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(),
                 QString::fromUtf8("文件名             "));
        QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(),
                 QString::fromUtf8("全路径文件名"));
        QVERIFY(view->showGrid());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!view->isSortingEnabled());
        QVERIFY(view->horizontalHeader()->stretchLastSection());
    }
    const std::pair<const char*, const char*> buttons[] = {
        {"addVideo", "添加视频"}, {"deleteVideo", "删除视频"}, {"deleteAllVideos", "删除所有视频"},
        {"addPicture", "添加图片"}, {"deletePicture", "删除图片"}, {"deleteAllPictures", "删除所有图片"},
        {"pack", "打包"}, {"about", "关于 Reelcrate(&A)..."}};
    for (const auto& [name, text] : buttons) {
        QCOMPARE(f.Find(name)->text(), QString::fromUtf8(text));
        QVERIFY(!f.Find(name)->isDefault());
    }
    QCOMPARE(f.Progress()->minimum(), 0);
    QCOMPARE(f.Progress()->maximum(), 100);
    f.window.show();
    QVERIFY(f.Progress()->isHidden());
    QVERIFY(f.Find<QLabel>("workDir")->text().endsWith(QDir::currentPath() + '/'));
}

void PackagerWindowTest::aboutBoxFromButtonAndF1() {
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));

    bool opened = false;
    OnNextModal([&](QWidget* modal) { opened = qobject_cast<CAboutDlg*>(modal) != nullptr; });
    QTest::keyClick(&f.window, Qt::Key_F1);
    QVERIFY(opened);

    QString title, texts, okText;
    bool iconShown = false;
    OnNextModal([&](QWidget* modal) {
        auto* about = qobject_cast<CAboutDlg*>(modal);
        if (about == nullptr) return;
        title = about->windowTitle();
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            if (label->pixmap().isNull()) texts += label->text() + '\n';
            else iconShown = true;
        }
        okText = about->findChild<QPushButton*>("aboutOk")->text();
    });
    f.Click("about");
    QCOMPARE(title, QString::fromUtf8("关于 Reelcrate"));
    QVERIFY(texts.startsWith(QString::fromUtf8("Reelcrate 1.0 版\n")));
    QCOMPARE(texts.count('\n'), 2);  // and a second line
    QCOMPARE(okText, QString::fromUtf8("确定"));
    QVERIFY(iconShown);
}

void PackagerWindowTest::addsThroughFileChooser() {
    Fixture f;
    f.script << QStringList{"/clips/intro.mp4", "/clips/b.2021/a.b.MKV"}
             << QStringList{}  // cancelled
             << QStringList{"/other/last.avi"} << QStringList{"/pics/logo.png"};
    f.Click("addVideo");
    f.Click("addVideo");
    f.Click("addVideo");
    QCOMPARE(f.Column(f.Videos(), 0),
             (QStringList{"TavroVideo0.mp4", "TavroVideo1.MKV", "TavroVideo2.avi"}));
    QCOMPARE(f.Column(f.Videos(), 1),
             (QStringList{"/clips/intro.mp4", "/clips/b.2021/a.b.MKV", "/other/last.avi"}));
    f.Click("addPicture");
    QCOMPARE(f.Column(f.Pictures(), 0), QStringList{"TavroPicture0.png"});
    QVERIFY(f.messages.isEmpty());

    // Each dialog gets its panel's filter and opens where the last choice came from.
    QCOMPARE(f.filters.size(), 4);
    QVERIFY(f.filters[0].endsWith("(*.wmv *.mp4 *.avi *.mkv *.flv)"));
    QVERIFY(f.filters[3].endsWith("(*.jpg *.ico *.bmp *.png *.gif *.tif)"));
    QCOMPARE(f.startDirs, (QStringList{"", "/clips", "/clips", "/other"}));
}

void PackagerWindowTest::deletesSelectedRowsByButtonAndKey() {
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.script << QStringList{"/c/0.mp4", "/c/1.mp4", "/c/2.mp4", "/c/3.mp4", "/c/4.mp4"};
    f.Click("addVideo");

    f.Click("deleteVideo");  // nothing selected yet
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("请选中要删除的视频信息......")});

    f.ClickRow(f.Videos(), 1);
    f.ClickRow(f.Videos(), 3, Qt::ControlModifier);
    f.Click("deleteVideo");
    QCOMPARE(f.Column(f.Videos(), 0),
             (QStringList{"TavroVideo0.mp4", "TavroVideo2.mp4", "TavroVideo4.mp4"}));

    // The Delete key on the focused list does the same.
    f.ClickRow(f.Videos(), 2);
    QTest::keyClick(f.Videos(), Qt::Key_Delete);
    QCOMPARE(f.Column(f.Videos(), 1), (QStringList{"/c/0.mp4", "/c/2.mp4"}));

    f.messages.clear();
    QTest::keyClick(f.Pictures(), Qt::Key_Delete);
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("请选中要删除的图片信息......")});
}

void PackagerWindowTest::deletesAll() {
    Fixture f;
    f.script << QStringList{"/c/0.mp4", "/c/1.mp4"} << QStringList{"/p/0.png"};
    f.Click("addVideo");
    f.Click("addPicture");
    f.Click("deleteAllVideos");
    QCOMPARE(f.Videos()->model()->rowCount(), 0);
    QCOMPARE(f.Pictures()->model()->rowCount(), 1);
    f.Click("deleteAllPictures");
    f.Click("deleteAllPictures");  // already empty: nothing to say
    QCOMPARE(f.Pictures()->model()->rowCount(), 0);
    QVERIFY(f.messages.isEmpty());
}

void PackagerWindowTest::refusesEverythingWhileBusy() {
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.script << QStringList{"/c/0.mp4", "/c/1.mp4"} << QStringList{"/p/0.png"};
    f.Click("addVideo");
    f.Click("addPicture");
    f.ClickRow(f.Videos(), 0);
    f.script << QStringList{"/c/9.mp4"} << QStringList{"/p/9.png"};

    f.window.Dialog().SetBusy(1);
    const char* buttons[] = {"addVideo", "deleteVideo", "deleteAllVideos", "addPicture",
                             "deletePicture", "deleteAllPictures", "pack"};
    for (const char* button : buttons) f.Click(button);
    QTest::keyClick(f.Videos(), Qt::Key_Delete);
    QVERIFY(!f.window.close());
    QCOMPARE(f.messages, QStringList(9, kBusy));
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.filters.size(), 2);  // no file dialog opened while busy
    QCOMPARE(f.Column(f.Videos(), 0), (QStringList{"TavroVideo0.mp4", "TavroVideo1.mp4"}));
    QCOMPARE(f.Column(f.Pictures(), 0), QStringList{"TavroPicture0.png"});

    f.window.Dialog().SetBusy(0);
    QVERIFY(f.window.close());
}

void PackagerWindowTest::progressShownAndHidden() {
    Fixture f;
    f.window.show();
    QProgressBar* bar = f.Progress();
    // From a worker: queued, so it shows once this thread runs its events.
    std::thread([&f] { f.window.SetProgressPos(40); }).join();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 40);
    f.window.SetProgressPos(1);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 1);
    f.window.SetProgressPos(100);
    QCOMPARE(bar->value(), 100);
    std::thread([&f] { f.window.SetProgressPos(0); }).join();
    QTRY_VERIFY(bar->isHidden());
}

void PackagerWindowTest::workerMessageWaitsForTheBox() {
    // The real message box: OK only, caption "Reelcrate", text shown as it is.
    Fixture f;
    f.window.SetMessagePresenter({});
    f.window.show();
    std::atomic<bool> returned{false};
    bool seen = false, waitedForBox = false;
    QString title, okText, text;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    // The box runs its own loop; look at it from there and press OK.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen) return;
        seen = true;
        waitedForBox = !returned;
        title = box->windowTitle();
        buttons = box->standardButtons();
        okText = box->button(QMessageBox::Ok)->text();
        text = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    std::thread worker([&] {
        f.window.ShowMessage("error opening /tmp/<b>x</b>.zip");
        returned = true;
    });
    QTRY_VERIFY(returned);
    worker.join();
    QVERIFY(seen);
    QVERIFY(waitedForBox);  // the worker was still waiting while the box was up
    QCOMPARE(title, QStringLiteral("Reelcrate"));
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(okText, QString::fromUtf8("确定"));
    QCOMPARE(text, QStringLiteral("error opening /tmp/<b>x</b>.zip"));
    QCOMPARE(format, Qt::PlainText);
}

void PackagerWindowTest::dropsFollowThePanelFilter() {
    Fixture f;
    f.window.show();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    const QString mp4 = MakeFile(folder, "intro.mp4");
    const QString text = MakeFile(folder, "notes.txt");
    const QString mkv = MakeFile(folder, "loop.MKV");
    QVERIFY(folder.mkdir("clips.mp4"));  // a folder is no file, whatever its name

    auto drop = [](CMediaListView* view, const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        const QPoint at = view->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    QVERIFY(drop(f.Videos(), {mp4, text, mkv, folder.filePath("clips.mp4")}));
    QTRY_COMPARE(f.Column(f.Videos(), 0), (QStringList{"TavroVideo0.mp4", "TavroVideo1.MKV"}));
    QCOMPARE(f.Column(f.Videos(), 1), (QStringList{mp4, mkv}));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains("notes.txt"));
    QVERIFY(f.messages[0].contains("clips.mp4"));

    // The picture panel has its own filter; while busy, a drop is refused outright.
    f.messages.clear();
    QVERIFY(drop(f.Pictures(), {mp4}));
    QTRY_COMPARE(f.messages.size(), 1);
    QCOMPARE(f.Pictures()->model()->rowCount(), 0);
    f.window.Dialog().SetBusy(1);
    f.messages.clear();
    QVERIFY(drop(f.Videos(), {mp4}));
    QTRY_COMPARE(f.messages, QStringList{kBusy});
    QCOMPARE(f.Videos()->model()->rowCount(), 2);
    f.window.Dialog().SetBusy(0);
}

void PackagerWindowTest::wholePackThroughTheWindow() {
    QTemporaryDir media, work;
    QVERIFY(media.isValid() && work.isValid());
    const QDir folder(media.path());
    Fixture f;
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    QVERIFY(f.Find<QLabel>("workDir")->text().contains(work.path()));
    f.script << QStringList{MakeFile(folder, "intro.mp4", 5000), MakeFile(folder, "menu loop.avi")}
             << QStringList{MakeFile(folder, "logo.png", 300)};
    f.Click("addVideo");
    f.Click("addPicture");
    f.window.show();

    f.Click("pack");
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.Dialog().IsBusy(), 120000);
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("生成媒体包成功!")});
    QVERIFY(!f.offThread);  // the worker's box was shown on the window's thread
    QTRY_VERIFY(f.Progress()->isHidden());

    // Only the bundle stays; an independent tool finds it whole.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"TavroUpdate.zip"});
    QProcess unzip;
    unzip.start("unzip", {"-t", QDir(work.path()).filePath("TavroUpdate.zip")});
    QVERIFY(unzip.waitForFinished(60000));
    QCOMPARE(unzip.exitCode(), 0);
    QCOMPARE(f.Column(f.Videos(), 0), (QStringList{"TavroVideo0.mp4", "TavroVideo1.avi"}));

    // A source that vanished: the build stops, says why, and the bundle survives.
    QVERIFY(QFile::remove(folder.filePath("logo.png")));
    f.messages.clear();
    f.Click("pack");
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.Dialog().IsBusy(), 120000);
    QVERIFY(!f.messages.isEmpty());
    QVERIFY(f.messages.join('\n').contains("logo.png"));
    QVERIFY(!f.messages.contains(QString::fromUtf8("生成媒体包成功!")));
    QVERIFY(QFile::exists(QDir(work.path()).filePath("TavroUpdate.zip")));
}

void PackagerWindowTest::destroyingMidBuildNeitherHangsNorCrashes() {
    QTemporaryDir media, work;
    auto f = std::make_unique<Fixture>();
    QVERIFY(f->window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f->script << QStringList{MakeFile(QDir(media.path()), "a.mp4", 200000)};
    f->Click("addVideo");
    f->Click("pack");
    f.reset();  // answers the worker's last message on stderr and joins it
}

QTEST_MAIN(PackagerWindowTest)
#include "packager_window_test.moc"
