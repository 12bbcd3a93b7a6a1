// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's window, driven as an operator would: buttons, keys, drops, the
// About box, closing, and messages and progress arriving from the build's worker.
#include <array>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "about_dlg.h"
#include "busy_runner.h"
#include "elided_label.h"
#include "media_list_view.h"
#include "packager_app.h"
#include "packager_window.h"
#include "qt_translations.h"
#include "status_line.h"

namespace {

const QString kBusy = QString::fromUtf8("正在生成媒体包，请等待......");

// A window whose file dialog answers from a script and whose message boxes are
// recorded (with the thread that showed them) instead of shown. The question about
// flagged rows is answered with goOnWhenFlagged and kept apart.
struct Fixture {
    Fixture() {
        window.SetMessagePresenter([this](const QString& text) {
            messages << text;
            if (QThread::currentThread() != window.thread()) offThread = true;
        });
        window.SetBoxPresenter([this](QMessageBox& box) {
            if (AnswerFlagged(box) || AnswerQuestion(box)) return;
            messages << box.text();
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
    // Presses 打包 and returns once the window no longer waits for findings.
    void Pack() {
        Click("pack");
        if (!QTest::qWaitFor([this] { return !window.WaitingForProbes(); }, 30000)) qFatal("findings never came");
    }
    // Answers the question about flagged rows; false for any other box.
    bool AnswerFlagged(QMessageBox& box) {
        if (box.objectName() != QStringLiteral("flaggedQuestion")) return false;
        flaggedQuestions << box.text() + '\n' + box.informativeText();
        const char* answer = goOnWhenFlagged ? CPackagerWindow::kFlaggedGoOn : CPackagerWindow::kFlaggedBack;
        for (QAbstractButton* button : box.buttons())
            if (button->text() == QString::fromUtf8(answer)) button->click();
        return true;
    }
    // Answers the window's other questions from answers (by the box's name); false for
    // a box that is no question.
    bool AnswerQuestion(QMessageBox& box) {
        if (!answers.contains(box.objectName())) return false;
        questions << box.objectName() + ": " + box.text();
        for (QAbstractButton* button : box.buttons())
            if (button->text() == answers[box.objectName()]) button->click();
        return true;
    }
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
    QStringList filters, startDirs, messages, flaggedQuestions, questions;
    QMap<QString, QString> answers{{"unsavedQuestion", QString::fromUtf8("不保存")},
                                   {"deleteAllQuestion", QString::fromUtf8("删除")},
                                   {"cancelQuestion", QString::fromUtf8("取消打包")}};
    bool offThread = false;
    bool goOnWhenFlagged = true;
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

// Drops local files on a list as a file manager would; whether the list took them.
bool Drop(CMediaListView* view, const QStringList& paths) {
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
}

// Holds a build at its first progress report until released; releases itself when
// the test ends, whatever happened, so the window's destructor never waits on it.
class Gate {
public:
    CPackagerWindow::ProgressHook Hook() {
        return [state = m_state](const JobProgress& progress) {
            std::unique_lock lock(state->mutex);
            if (state->reached) return;
            state->reached = true;
            state->first = progress;
            state->changed.wait(lock, [&] { return state->released; });
        };
    }
    bool Reached() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->reached;
    }
    void Release() {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    ~Gate() { Release(); }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool reached = false, released = false;
        JobProgress first;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// What a box showed, and the button the test pressed in it.
struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text, informative;
    QStringList buttons;
    int minimumWidth = 0;
};

SeenBox Look(QMessageBox& box) {
    SeenBox seen{box.icon(), box.windowTitle(), box.text(), box.informativeText(), {}, 0};
    for (QAbstractButton* button : box.buttons()) seen.buttons << button->text();
    seen.minimumWidth = box.layout()->totalMinimumSize().width();
    return seen;
}

// Presses the box's button with this text (none when empty).
void Press(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text) return button->click();
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where QDesktopServices would have opened a folder.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

}  // namespace

class PackagerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);  // settings away from the operator's
        CPackagerApp::SetUpLook();
    }
    void init() {
        QSettings(QSettings::UserScope, CPackagerWindow::kSettingsOrganization,
                  CPackagerWindow::kSettingsApplication)
            .clear();
    }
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
    void deleteThenAddGivesUniqueNamesAndPacks();
    void controlsOffAndCancelDuringABuild();
    void closingDuringABuildAsksAndCancels();
    void buildEndingWhileAskingIsStillTold();
    void outcomeBoxesTellPathSizeAndReason();
    void keyboardLeavesListsAndPressesButtons();
    void smallAndLargeSizes();
    void typeRuleAgreesForDialogDropAndCommandLine();
    void workingFolderChosenAndRemembered();
    void qtSpeaksTheOperatorsLanguage();
    void verifiesABundleOffTheWindowThread();
};

void PackagerWindowTest::freshWindow() {
    Fixture f;
    QCOMPARE(f.window.windowTitle(), QString::fromUtf8("TAVRO媒体打包工具"));
    QVERIFY(!f.window.windowIcon().isNull());
    const QStringList groups{QString::fromUtf8("视频信息"), QString::fromUtf8("图片信息")};
    QStringList shownGroups;
    auto* panels = f.Find<QSplitter>("panels");
    for (int i = 0; i < panels->count(); ++i) shownGroups << qobject_cast<QGroupBox*>(panels->widget(i))->title();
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
        // The path column takes what the name and information columns leave.
        QCOMPARE(view->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
        QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("信息"));
    }
    const std::pair<const char*, const char*> buttons[] = {
        {"addVideo", "添加视频(&V)"}, {"deleteVideo", "删除视频(&D)"},
        {"deleteAllVideos", "删除所有视频(&C)"}, {"addPicture", "添加图片(&P)"},
        {"deletePicture", "删除图片(&R)"}, {"deleteAllPictures", "删除所有图片(&E)"},
        {"pack", "打包(&B)"}, {"verify", "校验媒体包…(&K)"}, {"changeWorkDir", "更改…(&W)"},
        {"about", "关于 Reelcrate(&A)..."}};
    for (const auto& [name, text] : buttons) {
        QCOMPARE(f.Find(name)->text(), QString::fromUtf8(text));
        QVERIFY(!f.Find(name)->isDefault());
    }
    QCOMPARE(f.Progress()->minimum(), 0);
    QCOMPARE(f.Progress()->maximum(), 100);
    f.window.show();
    QVERIFY(f.Progress()->isHidden());
    QVERIFY(f.Find<QLabel>("status")->text().isEmpty());
    // The start folder, whole in the tooltip however much of it the label has room for.
    QCOMPARE(f.Find<CElidedLabel>("workDir")->Body(), QDir::currentPath() + '/');
    QVERIFY(f.Find<CElidedLabel>("workDir")->toolTip().startsWith(QDir::currentPath() + '/'));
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

    // Delete in an empty list does nothing and says nothing; with rows but none
    // selected it names the panel.
    f.messages.clear();
    QTest::keyClick(f.Pictures(), Qt::Key_Delete);
    QVERIFY(f.messages.isEmpty());
    f.script << QStringList{"/p/0.png"};
    f.Click("addPicture");
    f.Pictures()->clearSelection();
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

    BusyRunner busy(f.window.Runner());
    const char* buttons[] = {"addVideo",          "deleteVideo", "deleteAllVideos", "addPicture", "deletePicture",
                             "deleteAllPictures", "pack",        "moveVideoUp",     "movePictureDown"};
    for (const char* button : buttons) f.Click(button);
    QTest::keyClick(f.Videos(), Qt::Key_Delete);
    QTest::keyClick(f.Videos(), Qt::Key_Down, Qt::AltModifier);
    QVERIFY(!f.window.close());
    QCOMPARE(f.messages, QStringList(12, kBusy));
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.filters.size(), 2);  // no file dialog opened while busy
    QCOMPARE(f.Column(f.Videos(), 0), (QStringList{"TavroVideo0.mp4", "TavroVideo1.mp4"}));
    QCOMPARE(f.Column(f.Pictures(), 0), QStringList{"TavroPicture0.png"});

    busy.Release();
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
    f.window.SetBoxPresenter({});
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
    // A folder brings the panel's files inside it, however deep, in name order; the
    // rest inside it is passed over without a word.
    QVERIFY(folder.mkpath("clips.mp4/b"));
    const QString inner = MakeFile(QDir(folder.filePath("clips.mp4")), "z.avi");
    const QString deeper = MakeFile(QDir(folder.filePath("clips.mp4/b")), "a.flv");
    MakeFile(QDir(folder.filePath("clips.mp4")), "cover.png");

    QVERIFY(Drop(f.Videos(), {mp4, text, mkv, folder.filePath("clips.mp4")}));
    QTRY_COMPARE(f.Column(f.Videos(), 0),
                 (QStringList{"TavroVideo0.mp4", "TavroVideo1.MKV", "TavroVideo2.flv", "TavroVideo3.avi"}));
    QCOMPARE(f.Column(f.Videos(), 1), (QStringList{mp4, mkv, deeper, inner}));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains("notes.txt"));
    QVERIFY(!f.messages[0].contains("clips.mp4"));

    // The picture panel has its own filter; while busy, a drop is refused outright.
    f.messages.clear();
    QVERIFY(Drop(f.Pictures(), {mp4}));
    QTRY_COMPARE(f.messages.size(), 1);
    QCOMPARE(f.Pictures()->model()->rowCount(), 0);
    BusyRunner busy(f.window.Runner());
    f.messages.clear();
    QVERIFY(Drop(f.Videos(), {mp4}));
    QTRY_COMPARE(f.messages, QStringList{kBusy});
    QCOMPARE(f.Videos()->model()->rowCount(), 4);
    busy.Release();
}

void PackagerWindowTest::wholePackThroughTheWindow() {
    QTemporaryDir media, work;
    QVERIFY(media.isValid() && work.isValid());
    const QDir folder(media.path());
    Fixture f;
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    QVERIFY(f.Find<CElidedLabel>("workDir")->Body().startsWith(work.path()));
    f.script << QStringList{MakeFile(folder, "intro.mp4", 5000), MakeFile(folder, "menu loop.avi")}
             << QStringList{MakeFile(folder, "logo.png", 300)};
    f.Click("addVideo");
    f.Click("addPicture");
    f.window.show();

    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 120000);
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
    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 120000);
    QVERIFY(!f.messages.isEmpty());
    QVERIFY(f.messages.join('\n').contains("logo.png"));
    QVERIFY(!f.messages.contains(QString::fromUtf8("生成媒体包成功!")));
    QVERIFY(QFile::exists(QDir(work.path()).filePath("TavroUpdate.zip")));
}

void PackagerWindowTest::destroyingMidBuildNeitherHangsNorCrashes() {
    QTemporaryDir media, work;
    const QString bundle = QDir(work.path()).filePath("TavroUpdate.zip");
    {
        QFile earlier(bundle);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier bundle");
    }
    auto f = std::make_unique<Fixture>();
    QVERIFY(f->window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f->script << QStringList{MakeFile(QDir(media.path()), "a.mp4", 200000)};
    f->Click("addVideo");
    // The build is held at its first report and let go only well after the window has
    // begun to go, so it is still under way when the window stops it.
    Gate gate;
    f->window.SetProgressHook(gate.Hook());
    f->Pack();
    QTRY_VERIFY(gate.Reached());
    std::thread releaser([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        gate.Release();
    });
    f.reset();  // cancels the build and joins its worker
    releaser.join();
    // Nothing of the job is left, and the earlier bundle is as it was.
    QCOMPARE(FilesIn(work.path()), QStringList{"TavroUpdate.zip"});
    QFile kept(bundle);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier bundle"));
}

void PackagerWindowTest::deleteThenAddGivesUniqueNamesAndPacks() {
    // Three videos, delete the first, add one more: the new row may not take a name
    // that a listed row still carries, and the build goes through.
    QTemporaryDir media, work;
    const QDir folder(media.path());
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f.script << QStringList{MakeFile(folder, "a.mp4"), MakeFile(folder, "b.mp4"), MakeFile(folder, "c.mp4")}
             << QStringList{MakeFile(folder, "d.mp4")};
    f.Click("addVideo");
    f.ClickRow(f.Videos(), 0);
    f.Click("deleteVideo");
    // The row that took the deleted one's place is selected, ready for the next delete.
    QCOMPARE(f.window.Lists().Videos().GetFirstSelectedItem(), 0);
    QCOMPARE(f.Videos()->selectionModel()->selectedRows().size(), 1);
    f.Click("addVideo");
    QCOMPARE(f.Column(f.Videos(), 0),
             (QStringList{"TavroVideo1.mp4", "TavroVideo2.mp4", "TavroVideo3.mp4"}));

    // Deleting the last row selects the new last one.
    f.ClickRow(f.Videos(), 2);
    QTest::keyClick(f.Videos(), Qt::Key_Delete);
    QCOMPARE(f.window.Lists().Videos().GetFirstSelectedItem(), 1);

    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("生成媒体包成功!")});
    QCOMPARE(FilesIn(work.path()), QStringList{"TavroUpdate.zip"});
}

void PackagerWindowTest::controlsOffAndCancelDuringABuild() {
    QTemporaryDir media, work;
    const QDir folder(media.path());
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    const QString clip = MakeFile(folder, "intro.mp4", 300000);
    f.script << QStringList{clip} << QStringList{MakeFile(folder, "logo.png", 500)};
    f.Click("addVideo");
    f.Click("addPicture");
    // An earlier bundle, which a cancelled build must leave as it is.
    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    const QString bundle = QDir(work.path()).filePath("TavroUpdate.zip");
    const QByteArray before = ReadAll(bundle);
    QVERIFY(!before.isEmpty());
    f.messages.clear();

    Gate gate;
    f.window.SetProgressHook(gate.Hook());
    f.Pack();
    QTRY_VERIFY(gate.Reached());
    QVERIFY(f.window.JobRunning());
    QCOMPARE(f.Find("pack")->text(), QString::fromUtf8("取消"));
    QVERIFY(f.Find("pack")->isEnabled());
    for (const char* name : {"addVideo", "deleteVideo", "deleteAllVideos", "addPicture", "deletePicture",
                             "deleteAllPictures", "changeWorkDir", "verify"})
        QVERIFY2(!f.Find(name)->isEnabled(), name);
    QVERIFY(f.Find("about")->isEnabled());
    // The Delete key and drops are off too, without a word.
    f.ClickRow(f.Videos(), 0);
    QTest::keyClick(f.Videos(), Qt::Key_Delete);
    QVERIFY(!Drop(f.Videos(), {clip}));
    QTest::qWait(50);
    QCOMPARE(f.Videos()->model()->rowCount(), 1);
    QVERIFY(f.messages.isEmpty());
    // The bar and the line under it say where the build is.
    QTRY_VERIFY(f.Progress()->isVisible());
    QTRY_VERIFY(f.Find<QLabel>("status")->text().startsWith(QString::fromUtf8("读取媒体文件")));
    QVERIFY(f.Find<QLabel>("status")->text().contains('%'));

    QTest::qWait(CPackagerWindow::kCancelGuardMs);  // a press sooner is taken for a double-click
    f.Click("pack");  // 取消
    QVERIFY(!f.Find("pack")->isEnabled());
    QCOMPARE(f.Find<QLabel>("status")->text(), QString::fromUtf8("正在取消……"));
    gate.Release();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);

    QCOMPARE(f.messages, QStringList{QString::fromUtf8("已取消生成媒体包")});
    QCOMPARE(FilesIn(work.path()), QStringList{"TavroUpdate.zip"});
    QCOMPARE(ReadAll(bundle), before);
    QVERIFY(f.Progress()->isHidden());
    QVERIFY(f.Find<QLabel>("status")->text().isEmpty());
    QCOMPARE(f.Find("pack")->text(), QString::fromUtf8("打包(&B)"));
    QVERIFY(f.Find("pack")->isEnabled());
    QVERIFY(f.Find("addVideo")->isEnabled());
    QVERIFY(f.Videos()->IsEditable());
}

void PackagerWindowTest::closingDuringABuildAsksAndCancels() {
    QTemporaryDir media, work;
    Fixture f;
    QStringList asked;
    QString answer;
    f.window.SetBoxPresenter([&](QMessageBox& box) {
        if (f.AnswerFlagged(box) || f.AnswerQuestion(box)) return;
        asked << box.text();
        Press(box, answer);
    });
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f.script << QStringList{MakeFile(QDir(media.path()), "intro.mp4", 200000)};
    f.Click("addVideo");
    Gate gate;
    f.window.SetProgressHook(gate.Hook());
    f.Pack();
    QTRY_VERIFY(gate.Reached());

    const QString question = QString::fromUtf8("正在生成媒体包。要停止打包并退出吗？");
    answer = QString::fromUtf8("继续打包");
    QVERIFY(!f.window.close());
    QCOMPARE(asked, QStringList{question});
    QVERIFY(f.window.isVisible());
    QVERIFY(f.window.JobRunning());
    QCOMPARE(f.Find("pack")->text(), QString::fromUtf8("取消"));

    answer = QString::fromUtf8("停止并退出");
    QVERIFY(!f.window.close());  // not yet: the build stops first
    QCOMPARE(asked, (QStringList{question, question}));
    QVERIFY(f.window.isVisible());
    gate.Release();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.isVisible(), 60000);
    QVERIFY(!f.window.Runner().Busy());
    QCOMPARE(f.window.LastResult().outcome, JobOutcome::Cancelled);
    QCOMPARE(asked.size(), 2);  // closed without an outcome box
    QVERIFY(FilesIn(work.path()).isEmpty());
}

void PackagerWindowTest::buildEndingWhileAskingIsStillTold() {
    // The build ends while the stop question is open: going on shows how it ended.
    QTemporaryDir media, work;
    Fixture f;
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f.script << QStringList{MakeFile(QDir(media.path()), "intro.mp4", 2000)};
    f.Click("addVideo");
    Gate gate;
    f.window.SetProgressHook(gate.Hook());
    QStringList seen;
    f.window.SetBoxPresenter([&](QMessageBox& box) {
        if (f.AnswerFlagged(box)) return;
        seen << box.text();
        if (seen.size() > 1) return;
        gate.Release();
        QTRY_VERIFY(!f.window.JobRunning());  // the end arrives while the box is up
        Press(box, QString::fromUtf8("继续打包"));
    });
    f.Pack();
    QTRY_VERIFY(gate.Reached());
    QVERIFY(!f.window.close());
    QCOMPARE(seen, (QStringList{QString::fromUtf8("正在生成媒体包。要停止打包并退出吗？"),
                                QString::fromUtf8("生成媒体包成功!")}));
    QCOMPARE(FilesIn(work.path()), QStringList{"TavroUpdate.zip"});
}

void PackagerWindowTest::outcomeBoxesTellPathSizeAndReason() {
    QTemporaryDir media, work;
    const QDir folder(media.path());
    Fixture f;
    QList<SeenBox> boxes;
    QList<int> barWhileOpen;  // the bar's value while each box is open, 0 when hidden
    QString press;
    f.window.SetBoxPresenter([&](QMessageBox& box) {
        if (f.AnswerFlagged(box)) return;
        boxes << Look(box);
        barWhileOpen << (f.Progress()->isHidden() ? 0 : f.Progress()->value());
        Press(box, press);
    });
    UrlCatcher opened;
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f.script << QStringList{MakeFile(folder, "intro.mp4", 5000)} << QStringList{MakeFile(folder, "logo.png", 300)};
    f.Click("addVideo");
    f.Click("addPicture");

    press = QString::fromUtf8("打开所在文件夹");
    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    QCOMPARE(boxes.size(), 1);
    const QString bundle = QDir(work.path()).filePath("TavroUpdate.zip");
    const SeenBox success = boxes.takeFirst();
    QCOMPARE(success.icon, QMessageBox::Information);
    QCOMPARE(success.title, QStringLiteral("Reelcrate"));
    QCOMPARE(success.text, QString::fromUtf8("生成媒体包成功!"));  // the program's text, first and alone
    const QStringList details = success.informative.split('\n');
    QCOMPARE(details.value(0), QString::fromUtf8("位置：") + bundle);
    const QString bytes = QLocale().toString(QFileInfo(bundle).size());
    QVERIFY2(details.value(1).startsWith(QString::fromUtf8("大小：")) &&
                 details.value(1).contains(bytes + QString::fromUtf8(" 字节")),
             qPrintable(details.value(1)));
    QCOMPARE(QSet<QString>(success.buttons.begin(), success.buttons.end()),
             (QSet<QString>{QString::fromUtf8("打开所在文件夹"), QString::fromUtf8("确定")}));
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(work.path())});
    // Full while the success box is open, hidden once it is closed.
    QCOMPARE(barWhileOpen.takeFirst(), 100);
    QVERIFY(f.Progress()->isHidden());

    // A source gone: a warning with the program's texts first, then the reason and the
    // note that the earlier bundle is untouched.
    QVERIFY(QFile::remove(folder.filePath("logo.png")));
    press.clear();
    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    QCOMPARE(boxes.size(), 1);
    const SeenBox failure = boxes.takeFirst();
    QCOMPARE(failure.icon, QMessageBox::Warning);
    const QString logo = folder.filePath("logo.png");
    QVERIFY2(failure.text.startsWith("Open " + logo + " fail"), qPrintable(failure.text));
    QVERIFY(failure.text.contains("Copy " + logo + " fail"));
    QVERIFY((failure.text + failure.informative).contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
    QVERIFY(failure.informative.contains(QString::fromUtf8("原有的 TavroUpdate.zip 未被改动")));
    QCOMPARE(failure.buttons, QStringList{QString::fromUtf8("确定")});
    QCOMPARE(opened.urls.size(), 1);
    QCOMPARE(barWhileOpen.takeFirst(), 0);  // a failure's bar goes before its box

    // Nothing to pack: the program's text alone, and the title has room in every box.
    f.Click("deleteAllVideos");
    f.Click("deleteAllPictures");
    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QString::fromUtf8("请选择媒体文件"));
    f.Click("deleteVideo");  // a plain message box
    QCOMPARE(boxes.size(), 2);
    for (const SeenBox& box : boxes) {
        const int title = QFontMetrics(f.window.font()).horizontalAdvance(box.title);
        QVERIFY2(box.minimumWidth >= title + 150, qPrintable(box.text));
    }
}

void PackagerWindowTest::keyboardLeavesListsAndPressesButtons() {
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.script << QStringList{"/c/0.mp4", "/c/1.mp4", "/c/2.mp4"};
    f.Click("addVideo");

    // Tab leaves a filled list for the next widget; the arrows move within it.
    f.Videos()->setFocus();
    QTRY_VERIFY(f.Videos()->hasFocus());
    QTest::keyClick(f.Videos(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Find("addVideo")));
    QTest::keyClick(f.Find("addVideo"), Qt::Key_Backtab);
    QVERIFY(f.Videos()->hasFocus());

    // Enter and Space press the focused button.
    f.Find("deleteVideo")->setFocus();
    QTest::keyClick(f.Find("deleteVideo"), Qt::Key_Return);
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("请选中要删除的视频信息......")});
    QTest::keyClick(f.Find("deleteVideo"), Qt::Key_Space);
    QCOMPARE(f.messages.size(), 2);
    f.Find("deleteAllVideos")->setFocus();
    QTest::keyClick(f.Find("deleteAllVideos"), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.Videos()->model()->rowCount(), 0);

    // The list buttons' mnemonics.
    f.script << QStringList{"/p/0.png"};
    QTest::keyClick(&f.window, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(f.Pictures()->model()->rowCount(), 1);
}

void PackagerWindowTest::smallAndLargeSizes() {
    Fixture f;
    const QString deep = "/srv/" + QString("media-archive/").repeated(10) + QString::fromUtf8("发布");
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(deep).toStdString()));
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    f.window.resize(f.window.minimumSize());
    QTRY_COMPARE(f.window.size(), f.window.minimumSize());
    // Both lists and every control fit a 1024x768 screen.
    QVERIFY2(f.window.minimumWidth() <= 1000, qPrintable(QString::number(f.window.minimumWidth())));
    QVERIFY2(f.window.minimumHeight() <= 700, qPrintable(QString::number(f.window.minimumHeight())));
    for (CMediaListView* view : {f.Videos(), f.Pictures()}) {
        const int rows = view->viewport()->height() / view->verticalHeader()->defaultSectionSize();
        QVERIFY2(rows >= 5, qPrintable(QString::number(rows)));
    }
    // The working folder is cut in the middle, whole in the tooltip.
    auto* label = f.Find<CElidedLabel>("workDir");
    QTRY_VERIFY2(label->text().contains(QChar(0x2026)), qPrintable(label->text()));
    QVERIFY(label->text().startsWith(QString::fromUtf8("工作目录：/srv/")));
    QVERIFY(label->text().endsWith(QString::fromUtf8("发布/")));
    QVERIFY(label->toolTip().startsWith(deep + '/'));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());

    // Large: each panel's three buttons stay together.
    f.window.resize(3000, 1400);
    QTRY_COMPARE(f.window.size(), QSize(3000, 1400));
    for (auto names : {std::array{"addVideo", "deleteVideo", "deleteAllVideos"},
                       std::array{"addPicture", "deletePicture", "deleteAllPictures"}}) {
        const QRect first = f.Find(names[0])->geometry(), last = f.Find(names[2])->geometry();
        QVERIFY(last.bottom() - first.top() < 3 * first.height() + 40);
    }
    QVERIFY(label->text().endsWith(deep + '/'));  // room enough: nothing cut
}

void PackagerWindowTest::typeRuleAgreesForDialogDropAndCommandLine() {
    // Each file through the video panel's dialog, a drop on each panel and a bare
    // argument of `reelcrate pack`: one answer for all three.
    QTemporaryDir media, work;
    const QDir folder(media.path());
    struct Case {
        const char* name;
        int list;  // 0 none, 1 videos, 2 pictures
    };
    const Case cases[] = {{"intro.mp4", 1}, {"trail.wmv.", 1}, {".mp4", 0},        {"Loop.MKV", 1},
                          {"logo.PNG", 2},  {"notes.txt", 0},  {"scan.tiff", 0}, {"clip.mp4.txt", 0}};
    for (const Case& c : cases) {
        const QString path = MakeFile(folder, QString::fromUtf8(c.name), 64);
        Fixture f;
        f.window.show();
        f.script << QStringList{path} << QStringList{path};
        f.Click("addVideo");
        f.Click("addPicture");
        const bool dialogVideo = f.Videos()->model()->rowCount() == 1;
        const bool dialogPicture = f.Pictures()->model()->rowCount() == 1;
        f.Click("deleteAllVideos");
        f.Click("deleteAllPictures");
        Drop(f.Videos(), {path});
        Drop(f.Pictures(), {path});
        QTest::qWait(20);  // drops are taken on the next turn of the loop
        const bool dropVideo = f.Videos()->model()->rowCount() == 1;
        const bool dropPicture = f.Pictures()->model()->rowCount() == 1;

        QProcess cli;
        cli.start(REELCRATE_EXE, {"pack", "--quiet", "--workdir", work.path(), path});
        QVERIFY(cli.waitForFinished(60000));
        const int status = cli.exitCode();
        QVERIFY2(status == 0 || status == 2, cli.readAllStandardError().constData());

        QCOMPARE(dialogVideo, c.list == 1);
        QCOMPARE(dialogPicture, c.list == 2);
        QCOMPARE(dropVideo, c.list == 1);
        QCOMPARE(dropPicture, c.list == 2);
        QCOMPARE(status == 0, c.list != 0);
    }
}

void PackagerWindowTest::workingFolderChosenAndRemembered() {
    QTemporaryDir chosen;
    const QString start = QDir::currentPath() + '/';
    {
        Fixture f;
        QStringList offered;
        f.window.SetFolderChooser([&](const QString& from) {
            offered << from;
            return offered.size() == 1 ? QString() : chosen.path();
        });
        f.Click("changeWorkDir");  // cancelled: nothing changes
        QCOMPARE(f.window.WorkDir(), start.toStdString());
        f.Click("changeWorkDir");
        QCOMPARE(offered.value(0) + '/', start);
        QCOMPARE(f.window.WorkDir(), QFile::encodeName(chosen.path()).toStdString() + '/');
        QCOMPARE(f.Find<CElidedLabel>("workDir")->Body(), chosen.path() + '/');
    }
    {
        Fixture again;  // the next run starts there
        QCOMPARE(again.window.WorkDir(), QFile::encodeName(chosen.path()).toStdString() + '/');
    }
    const QString gone = chosen.path();
    QVERIFY(chosen.remove());
    {
        Fixture later;  // a remembered folder that has gone: the start folder again
        QCOMPARE(later.window.WorkDir(), start.toStdString());
        QVERIFY(later.messages.isEmpty());
    }
    QVERIFY(!gone.isEmpty());
}

void PackagerWindowTest::qtSpeaksTheOperatorsLanguage() {
    QVERIFY(InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QString::fromUtf8("打开"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
    QFileDialog dialog(nullptr, QString::fromUtf8("打开"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
    QVERIFY2(texts.contains(QString::fromUtf8("打开(&O)")), qPrintable(texts.join(',')));
    // The window's own texts stay as they are.
    Fixture f;
    QCOMPARE(f.Find("pack")->text(), QString::fromUtf8("打包(&B)"));
}

void PackagerWindowTest::verifiesABundleOffTheWindowThread() {
    QTemporaryDir media, work;
    const QDir folder(media.path());
    Fixture f;
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f.script << QStringList{MakeFile(folder, "intro.mp4", 200000)} << QStringList{MakeFile(folder, "logo.png", 300)};
    f.Click("addVideo");
    f.Click("addPicture");
    f.Pack();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    const QString bundle = QDir(work.path()).filePath("TavroUpdate.zip");
    QVERIFY(QFileInfo(bundle).isFile());

    QList<SeenBox> boxes;
    QString detailed;
    f.window.SetBoxPresenter([&](QMessageBox& box) {
        if (f.AnswerFlagged(box)) return;
        boxes << Look(box);
        detailed = box.detailedText();
    });
    QStringList offered;
    QString answer;
    f.window.SetBundleChooser([&](const QString& suggested) {
        offered << suggested;
        return answer.isEmpty() ? suggested : answer;
    });
    auto verify = [&] {
        f.Click("verify");
        // The click returns at once; the check reports back later.
        QVERIFY(f.window.Verifying());
        QCOMPARE(f.Find("verify")->text(), QString::fromUtf8("停止校验"));
        QVERIFY(!f.Find("pack")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!f.window.Verifying(), 60000);
        QCOMPARE(f.Find("verify")->text(), QString::fromUtf8("校验媒体包…(&K)"));
        QVERIFY(f.Find("pack")->isEnabled());
        QVERIFY(f.Progress()->isHidden());
    };

    verify();
    QCOMPARE(offered, QStringList{bundle});  // the working folder's bundle first
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Information);
    QVERIFY(boxes[0].text.startsWith(QString::fromUtf8("媒体包校验通过")));
    // The closing line in Chinese, the report's lines whole behind the details.
    QVERIFY2(boxes[0].informative.endsWith(QString::fromUtf8("：正常（3 个升级包，2 个媒体文件，全部检查通过）")),
             qPrintable(boxes[0].informative));
    QVERIFY(!boxes[0].informative.contains("good"));
    QVERIFY2(detailed.contains("describes its package"), qPrintable(detailed));  // every line

    // A flipped byte inside the first package: faults, named.
    {
        QFile file(bundle);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 4);
        char byte = 0;
        QVERIFY(file.getChar(&byte));
        file.seek(file.size() / 4);
        QVERIFY(file.putChar(static_cast<char>(byte ^ 0x5A)));
    }
    verify();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].icon, QMessageBox::Warning);
    QVERIFY2(boxes[1].text.contains(QString::fromUtf8("处错误")), qPrintable(boxes[1].text));
    QVERIFY(boxes[1].informative.contains("expected"));
    QVERIFY2(boxes[1].informative.contains(QString::fromUtf8(" 处错误")), qPrintable(boxes[1].informative));

    answer = QDir(work.path()).filePath("nothing.zip");
    verify();
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes[2].text, QString::fromUtf8("无法读取媒体包。"));
    QVERIFY(boxes[2].informative.contains("nothing.zip"));
}

QTEST_MAIN(PackagerWindowTest)
#include "packager_window_test.moc"
