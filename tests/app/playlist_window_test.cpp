// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's playlist in the window: rows moved, lists saved and opened again,
// undo, the unsaved-changes question, totals, the room check and a pack button that
// cancels only on purpose.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include "busy_runner.h"
#include "elided_label.h"
#include "media_list_model.h"
#include "media_list_view.h"
#include "packager_app.h"
#include "packager_window.h"

namespace {

// A window whose dialogs answer from scripts: files to add, list files to open or save
// as, and each question by the box's name. Plain messages are recorded.
struct Fixture {
    // Every message box, file dialog and list dialog goes through the fixture's scripts, so no
    // real dialog blocks the test. Each script must be filled before the click that opens its
    // dialog.
    Fixture() {
        // A box whose object name has a scripted answer counts as a question: its name is recorded
        // and the button whose text equals the answer is clicked. If no button text matches,
        // nothing is clicked. Any other box is a plain message, and only its text is kept.
        window.SetBoxPresenter([this](QMessageBox& box) {
            if (answers.contains(box.objectName())) {
                questions << box.objectName();
                for (QAbstractButton* button : box.buttons())
                    if (button->text() == answers[box.objectName()]) button->click();
                return;
            }
            messages << box.text();
        });
        // Each call takes the front batch, so the n-th add click receives the n-th QStringList
        // appended to files. Once the queue is empty it returns an empty list, as a cancelled
        // dialog would.
        window.SetFileChooser([this](const QString&, const QString&) {
            return files.isEmpty() ? QStringList() : files.takeFirst();
        });
        // Open and save-as both receive the same listPath, whatever the flag and the title say.
        window.SetListChooser([this](bool, const QString&) { return listPath; });
    }
    // Finds a child by object name, as a QPushButton unless another type is given. A missing
    // widget aborts the whole run, so callers never check for null.
    template <class T = QPushButton> T* Find(const char* name) {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) qFatal("no widget %s", name);
        return widget;
    }
    // A real left click through QTest, so the button reacts as it would to a user.
    void Click(const char* button) { QTest::mouseClick(Find(button), Qt::LeftButton); }
    // Shown and active, so that the window's shortcuts (Ctrl+S, Ctrl+Z) reach it.
    void Show() {
        window.show();
        window.activateWindow();
        // If the window never becomes active, shortcut keys would go nowhere, so the run stops
        // here rather than failing later for an unclear reason.
        if (!QTest::qWaitForWindowActive(&window)) qFatal("the window never became active");
    }
    CMediaListView* Videos() { return Find<CMediaListView>("listVideo"); }
    CMediaListView* Pictures() { return Find<CMediaListView>("listPicture"); }
    // Display text of every row in one column. The tests read generated names (TavroVideoN.ext)
    // from column 0 and source paths from column 1.
    QStringList Column(CMediaListView* view, int column = 0) {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }
    // Clears first, so the selection is exactly the given whole rows; an empty list leaves nothing
    // selected.
    void Select(CMediaListView* view, std::initializer_list<int> rows) {
        view->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Waits up to a minute until neither model has pending probes. It returns false on timeout,
    // and callers wrap it in QVERIFY.
    bool Settled() {
        return QTest::qWaitFor([this] {
            return static_cast<CMediaListModel*>(Videos()->model())->PendingProbes() == 0 &&
                   static_cast<CMediaListModel*>(Pictures()->model())->PendingProbes() == 0;
        }, 60000);
    }
    // Packs and waits for the outcome; the bundle's bytes ("" when none).
    QByteArray Pack(const QString& work) {
        // Cleared so the caller sees only this build's messages.
        messages.clear();
        Click("pack");
        // Done only when the window is neither waiting for probes nor running a job. After two
        // minutes the run stops.
        if (!QTest::qWaitFor([this] { return !window.WaitingForProbes() && !window.JobRunning(); }, 120000))
            qFatal("the build never ended");
        // The bundle always has this name in the work folder, so an older bundle would be read as
        // this build's. The reopening test removes it before packing again.
        QFile bundle(QDir(work).filePath("TavroUpdate.zip"));
        return bundle.open(QIODevice::ReadOnly) ? bundle.readAll() : QByteArray();
    }

    // The scripts: batches for the file chooser, the path for the list chooser, and records of
    // plain message texts and question names, in order.
    QList<QStringList> files;
    QString listPath;
    QStringList messages, questions;
    // Default answers keyed by box name. A test overwrites one entry to choose a different button
    // for its next question.
    QMap<QString, QString> answers{{"unsavedQuestion", QString::fromUtf8("不保存")},
                                   {"deleteAllQuestion", QString::fromUtf8("删除")},
                                   {"cancelQuestion", QString::fromUtf8("取消打包")},
                                   {"flaggedQuestion", QString::fromUtf8("仍然打包")}};
    // Members are destroyed in reverse order, so the window goes before the maps and lists its
    // lambdas reach through this.
    CPackagerWindow window;  // last: goes first
};

// Writes size bytes whose pattern depends on the name's length and returns the full path. For
// "a.mp4" (length 5), byte i is char(i*13+5): 5, 18, 31…
QString MakeFile(const QDir& dir, const QString& name, int size = 1000) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file.fileName()));
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 13 + name.size());
    file.write(bytes);
    return file.fileName();
}

// A real clip of the given seconds, made by the ffmpeg command.
QString MakeClip(const QDir& dir, const QString& name, int seconds) {
    // A 64x112 test pattern at 5 frames a second, encoded with libx264. The run stops if ffmpeg is
    // missing, fails, or takes over a minute.
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc=s=64x112:r=5:d=%1").arg(seconds), "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) qFatal("ffmpeg could not make %s", qPrintable(name));
    return path;
}

// The first model's video policy document, read out of the bundle with Python's zipfile.
QString VideoPolicy(const QString& bundle) {
    // Reads a named inner zip out of the bundle, then one password-protected entry from it. Any
    // failure returns an empty string, which the caller's isEmpty check turns into a failure.
    QProcess python;
    python.start("python3", {"-c",
                             "import io, sys, zipfile\n"
                             "outer = zipfile.ZipFile(sys.argv[1])\n"
                             "inner = zipfile.ZipFile(io.BytesIO(outer.read('dqk1800s2.0aupdate1.0.0.zip')))\n"
                             "sys.stdout.write(inner.read('Policy2.xml', pwd=b'qovmt').decode())\n",
                             bundle});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) return {};
    return QString::fromUtf8(python.readAllStandardOutput());
}

// Holds a build at its first progress report until released (or the test ends).
class Gate {
public:
    // The hook runs on the build's thread and blocks it in wait until Release. It captures the
    // shared state, not the Gate, so the state outlives the Gate. Once released stays true, every
    // later report passes straight through.
    CPackagerWindow::ProgressHook Hook() {
        return [state = m_state](const JobProgress&) {
            std::unique_lock lock(state->mutex);
            state->reached = true;
            state->changed.wait(lock, [&] { return state->released; });
        };
    }
    // Lets the GUI thread poll without blocking; the mutex is mutable so a const method can lock
    // it.
    bool Reached() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->reached;
    }
    // The flag is set under the lock before notifying, so a hook that reaches wait afterwards sees
    // it and never blocks.
    void Release() {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // Releases on destruction, so a test that returns early on a failed check does not leave the
    // build thread blocked.
    ~Gate() { Release(); }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool reached = false, released = false;
    };
    // Shared so that hook copies handed to the window keep the state alive.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

class PlaylistWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. Test mode sends standard paths to test locations, away from the
    // user's own.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CPackagerApp::SetUpLook();
        // The reproducible-builds timestamp variable is fixed for every build in the run,
        // including the command line one started later.
        qputenv("SOURCE_DATE_EPOCH", "1700000000");
    }
    // Runs before each test and wipes this application's user settings, so a remembered work
    // folder or recent list from one test never reaches the next.
    void init() {
        QSettings(QSettings::UserScope, CPackagerWindow::kSettingsOrganization, CPackagerWindow::kSettingsApplication)
            .clear();
    }
    void movedRowsPackInTheirNewOrder();
    void savedListReopensAndPacksTheSameBytes();
    void damagedListLeavesTheRowsAsTheyAre();
    void undoTakesBackDeletesAndMoves();
    void unsavedChangesAreAskedAbout();
    void totalsUnderEachList();
    void roomCheckRefusesBeforeAnythingIsWritten();
    void doubleClickOnPackLeavesTheBuildRunning();
};

void PlaylistWindowTest::movedRowsPackInTheirNewOrder() {
    QTemporaryDir media, work;
    Fixture f;
    f.window.show();
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    const QDir folder(media.path());
    // One batch, so one click adds all four in order as TavroVideo0–3. Each generated name stays
    // with its source when rows move, as the comparisons show.
    f.files << QStringList{MakeFile(folder, "a.mp4"), MakeFile(folder, "b.mp4"), MakeFile(folder, "c.mp4"),
                           MakeFile(folder, "d.mp4")};
    f.Click("addVideo");

    // Alt+Up twice from the third row, then 下移 with two rows selected, then a drag.
    f.Select(f.Videos(), {2});
    QTest::keyClick(f.Videos(), Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(f.Videos(), Qt::Key_Up, Qt::AltModifier);
    // Row 2 went to 1, then to 0; a third Alt+Up at the top changes nothing.
    QTest::keyClick(f.Videos(), Qt::Key_Up, Qt::AltModifier);  // at the top: stays
    QCOMPARE(f.Column(f.Videos()), (QStringList{"TavroVideo2.mp4", "TavroVideo0.mp4", "TavroVideo1.mp4",
                                                "TavroVideo3.mp4"}));
    f.Select(f.Videos(), {0, 1});
    // The selected block moves down one as a unit: [2,0,1,3] becomes [1,2,0,3], with the row below
    // jumping above the block.
    f.Click("moveVideoDown");
    QCOMPARE(f.Column(f.Videos()), (QStringList{"TavroVideo1.mp4", "TavroVideo2.mp4", "TavroVideo0.mp4",
                                                "TavroVideo3.mp4"}));
    // The last row dragged onto the top half of the first.
    auto* model = static_cast<CMediaListModel*>(f.Videos()->model());
    // Both columns of the last row, as the view's own drag would package them.
    std::unique_ptr<QMimeData> mime(model->mimeData({model->index(3, 0), model->index(3, 1)}));
    // Two pixels below the first row's top edge is its upper half, so the drop lands above it:
    // [1,2,0,3] becomes [3,1,2,0].
    const QPoint at = f.Videos()->visualRect(model->index(0, 1)).topLeft() + QPoint(5, 2);
    // The enter event comes first so the viewport accepts the drag before the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Videos()->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Videos()->viewport(), &drop);
    // QTRY because the move may only happen after the drop returns to the event loop.
    QTRY_COMPARE(f.Column(f.Videos()), (QStringList{"TavroVideo3.mp4", "TavroVideo1.mp4", "TavroVideo2.mp4",
                                                    "TavroVideo0.mp4"}));
    QCOMPARE(f.Column(f.Videos(), 1), (QStringList{folder.filePath("d.mp4"), folder.filePath("b.mp4"),
                                                   folder.filePath("c.mp4"), folder.filePath("a.mp4")}));
    // Rows of one list are not taken by the other.
    QDropEvent across(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // No enter event and no accepted move. After a short wait the picture list must still be
    // empty.
    QApplication::sendEvent(f.Pictures()->viewport(), &across);
    QTest::qWait(20);
    QCOMPARE(f.Pictures()->model()->rowCount(), 0);

    // The devices play in the new order: the document's ids follow the rows.
    QVERIFY(!f.Pack(work.path()).isEmpty());
    // Flagged-file questions are answered by the script and never land in messages, so one success
    // text is the only message.
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("生成媒体包成功!")});
    const QString policy = VideoPolicy(QDir(work.path()).filePath("TavroUpdate.zip"));
    QVERIFY(!policy.isEmpty());
    // Ids count up from 100000 by position. Each id–name pair must appear after the one before it,
    // so both pairing and order are checked. A missing pair gives -1, which never exceeds last.
    int last = -1;
    for (const auto& [id, name] : {std::pair{100000, "TavroVideo3.mp4"}, {100001, "TavroVideo1.mp4"},
                                   {100002, "TavroVideo2.mp4"}, {100003, "TavroVideo0.mp4"}}) {
        const int at = int(policy.indexOf(QStringLiteral("id=\"%1\" file=\"%2\"").arg(id).arg(name)));
        QVERIFY2(at > last, qPrintable(policy));
        last = at;
    }
}

void PlaylistWindowTest::savedListReopensAndPacksTheSameBytes() {
    QTemporaryDir media, work, other;
    const QDir folder(media.path());
    const QString listPath = folder.filePath("week.rclist");
    QByteArray first;
    QStringList names, sources, pictures;
    {
        // A scope of its own, so the first window is destroyed before the list is reopened. The
        // captured bytes and columns outlive it.
        Fixture f;
        f.Show();
        QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
        // Two batches: the first goes to addVideo, the second to addPicture.
        f.files << QStringList{MakeFile(folder, "intro.mp4", 4000), MakeFile(folder, "loop.avi", 3000)}
                << QStringList{MakeFile(folder, "logo.png", 500)};
        f.Click("addVideo");
        f.Click("addPicture");
        f.Select(f.Videos(), {1});
        // Row 1 moves up, so loop.avi plays first and keeps its name TavroVideo1.avi.
        f.Click("moveVideoUp");
        // The star marks unsaved changes on a list with no file yet.
        QCOMPARE(f.window.windowTitle(), QString::fromUtf8("*未命名列表 — TAVRO媒体打包工具"));
        f.listPath = listPath;
        // With no list path, Ctrl+S falls through to save-as, which takes listPath from the
        // chooser.
        QTest::keyClick(&f.window, Qt::Key_S, Qt::ControlModifier);  // no file yet: saves as
        QCOMPARE(f.window.ListPath(), listPath);
        QCOMPARE(f.window.windowTitle(), QString::fromUtf8("week.rclist — TAVRO媒体打包工具"));
        QVERIFY(!f.window.IsModified());
        first = f.Pack(work.path());
        QVERIFY(!first.isEmpty());
        names = f.Column(f.Videos());
        sources = f.Column(f.Videos(), 1);
        pictures = f.Column(f.Pictures());
    }
    QCOMPARE(names, (QStringList{"TavroVideo1.avi", "TavroVideo0.mp4"}));
    // Sources below the list's folder are kept relative to it.
    QVERIFY(QFile(listPath).open(QIODevice::ReadOnly));
    {
        QFile saved(listPath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // One tab-separated line per row: kind, generated name, and a source relative to the
        // list's folder.
        QVERIFY(saved.readAll().contains("video\tTavroVideo1.avi\tloop.avi\n"));
    }

    // A new window opens it: the same rows, names, order and folder, the same bundle.
    QVERIFY(QFile::remove(QDir(work.path()).filePath("TavroUpdate.zip")));
    // A fresh window that never calls SetWorkDir. The work folder it shows must come from the
    // list.
    Fixture f;
    f.window.show();
    QVERIFY(f.window.OpenList(listPath));
    QCOMPARE(f.Column(f.Videos()), names);
    QCOMPARE(f.Column(f.Videos(), 1), sources);
    QCOMPARE(f.Column(f.Pictures()), pictures);
    // The label shows the folder with a trailing slash.
    QCOMPARE(f.Find<CElidedLabel>("workDir")->Body(), work.path() + '/');
    QVERIFY(!f.window.IsModified());
    // The reopened list must give a byte-identical bundle.
    QCOMPARE(f.Pack(work.path()), first);
    // Settings were wiped before this test, and saving and opening the same path leave it listed
    // exactly once.
    QCOMPARE(QSettings(QSettings::UserScope, CPackagerWindow::kSettingsOrganization,
                       CPackagerWindow::kSettingsApplication)
                 .value(CPackagerWindow::kRecentListsKey)
                 .toStringList(),
             QStringList{listPath});

    // The command line builds the same bytes from the list the window saved.
    QProcess cli;
    // REELCRATE_EXE is supplied by the build. Packing the same list into another folder must give
    // the same bytes.
    cli.start(REELCRATE_EXE, {"pack", "--quiet", "--list", listPath, "--workdir", other.path()});
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitCode(), 0);
    QFile again(QDir(other.path()).filePath("TavroUpdate.zip"));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), first);
}

void PlaylistWindowTest::damagedListLeavesTheRowsAsTheyAre() {
    QTemporaryDir dir;
    Fixture f;
    f.Show();
    // Paths that need not exist are still listed.
    f.files << QStringList{"/c/a.mp4", "/c/b.mp4"};
    f.Click("addVideo");
    QFile bad(QDir(dir.path()).filePath("bad.rclist"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("reelcrate-list 1\nvideo\tTavroVideo0.mp4\tx.mp4\nvideo\tTavroVideo0.mp4\ty.mp4\n");
    bad.close();
    // Discarding unsaved rows lets the open go on to read the file. The failed read must still
    // leave the old rows and no list path.
    f.answers["unsavedQuestion"] = QString::fromUtf8("不保存");
    QVERIFY(!f.window.OpenList(bad.fileName()));
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("列表文件 %1 第 3 行有误：生成名与前面的行重复")
                                         .arg(bad.fileName())});
    QCOMPARE(f.Column(f.Videos(), 1), (QStringList{"/c/a.mp4", "/c/b.mp4"}));
    QVERIFY(f.window.ListPath().isEmpty());
    // Ctrl+Z still knows the rows' history.
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
    // One undo removes both added rows, so the failed open left the undo history as it was.
    QCOMPARE(f.Videos()->model()->rowCount(), 0);
}

void PlaylistWindowTest::undoTakesBackDeletesAndMoves() {
    Fixture f;
    f.Show();
    QStringList paths;
    // Seven rows, enough for 删除所有 to ask first.
    for (int i = 0; i < 7; ++i) paths << QStringLiteral("/c/%1.mp4").arg(i);
    f.files << paths;
    f.Click("addVideo");
    const QStringList names = f.Column(f.Videos());
    QCOMPARE(names.size(), 7);

    f.Select(f.Videos(), {1, 3});
    // Deleting two separate rows is a single undo step that puts both back in their places.
    f.Click("deleteVideo");
    QCOMPARE(f.Videos()->model()->rowCount(), 5);
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.Column(f.Videos()), names);
    QCOMPARE(f.Column(f.Videos(), 1), paths);

    // Beyond a handful of rows 删除所有 asks; 取消 keeps them, 删除 removes them.
    f.answers["deleteAllQuestion"] = QString::fromUtf8("取消");
    f.Click("deleteAllVideos");
    // Only the question is recorded, once, with no plain message.
    QCOMPARE(f.questions, QStringList{"deleteAllQuestion"});
    QCOMPARE(f.Videos()->model()->rowCount(), 7);
    f.answers["deleteAllQuestion"] = QString::fromUtf8("删除");
    f.Click("deleteAllVideos");
    QCOMPARE(f.Videos()->model()->rowCount(), 0);
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.Column(f.Videos()), names);

    f.Select(f.Videos(), {6});
    // Row 6 moves to row 5. Undo restores it, and Ctrl+Shift+Z redoes it.
    QTest::keyClick(f.Videos(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(f.Column(f.Videos()).at(5), names.at(6));
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.Column(f.Videos()), names);
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo
    QCOMPARE(f.Column(f.Videos()).at(5), names.at(6));

    // Undo is an edit too: refused while a build runs.
    BusyRunner busy(f.window.Runner());
    // While BusyRunner holds the window's runner, a job counts as running until Release.
    f.messages.clear();
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.messages, QStringList{QString::fromUtf8("正在生成媒体包，请等待......")});
    QCOMPARE(f.Column(f.Videos()).at(5), names.at(6));
    busy.Release();
}

void PlaylistWindowTest::unsavedChangesAreAskedAbout() {
    QTemporaryDir dir;
    {
        // A window with no rows and no list counts as unmodified.
        Fixture f;  // nothing listed: closes without a question
        f.window.show();
        // close() returns whether the window accepted closing.
        QVERIFY(f.window.close());
        QVERIFY(f.questions.isEmpty());
    }
    Fixture f;
    f.window.show();
    f.files << QStringList{"/c/a.mp4"};
    f.Click("addVideo");
    QVERIFY(f.window.IsModified());
    // 取消 makes close() return false and keeps the window shown.
    f.answers["unsavedQuestion"] = QString::fromUtf8("取消");
    QVERIFY(!f.window.close());
    QCOMPARE(f.questions, QStringList{"unsavedQuestion"});
    QVERIFY(f.window.isVisible());

    // 保存 saves (here as a new file) and then lets the window go.
    f.answers["unsavedQuestion"] = QString::fromUtf8("保存");
    // A name with no extension is saved with .rclist appended.
    f.listPath = QDir(dir.path()).filePath("monday");  // the extension is added
    QVERIFY(f.window.close());
    QVERIFY(QFile::exists(QDir(dir.path()).filePath("monday.rclist")));

    // Opening another list asks the same; 不保存 drops the changes.
    Fixture g;
    // The window is never shown; opening a list does not need it.
    QVERIFY(g.window.OpenList(QDir(dir.path()).filePath("monday.rclist")));
    g.files << QStringList{"/c/b.mp4"};
    g.Click("addVideo");
    QCOMPARE(g.window.windowTitle(), QString::fromUtf8("*monday.rclist — TAVRO媒体打包工具"));
    g.answers["unsavedQuestion"] = QString::fromUtf8("不保存");
    // Reopening with unsaved changes asks. 不保存 reloads the file, so b.mp4 is gone and the star
    // leaves the title.
    QVERIFY(g.window.OpenList(QDir(dir.path()).filePath("monday.rclist")));
    QCOMPARE(g.questions, QStringList{"unsavedQuestion"});
    QCOMPARE(g.Column(g.Videos(), 1), QStringList{"/c/a.mp4"});
    QCOMPARE(g.window.windowTitle(), QString::fromUtf8("monday.rclist — TAVRO媒体打包工具"));
}

void PlaylistWindowTest::totalsUnderEachList() {
    QTemporaryDir media;
    const QDir folder(media.path());
    Fixture f;
    // Before any row, both labels give zero counts.
    QCOMPARE(f.Find<QLabel>("totalsVideo")->text(), QString::fromUtf8("0 个视频"));
    QCOMPARE(f.Find<QLabel>("totalsPicture")->text(), QString::fromUtf8("0 张图片"));
    const QString a = MakeClip(folder, "a.mp4", 2), b = MakeClip(folder, "b.mp4", 3);
    // Three videos in one batch, one picture in the next. gone.mp4 exists only while it is being
    // added.
    f.files << QStringList{a, b, folder.filePath("gone.mp4")} << QStringList{MakeFile(folder, "p.png", 2048)};
    // An empty file, closed at the end of the statement.
    QFile(folder.filePath("gone.mp4")).open(QIODevice::WriteOnly);  // listed, then removed
    f.Click("addVideo");
    // Removed after adding, so its row stays and counts as the one missing file.
    QFile::remove(folder.filePath("gone.mp4"));
    f.Click("addPicture");
    QVERIFY(f.Settled());
    // The byte total counts only the two real clips, and the duration is 2+3=5 seconds, shown as
    // 00:05.
    const qint64 bytes = QFileInfo(a).size() + QFileInfo(b).size();
    QTRY_COMPARE(f.Find<QLabel>("totalsVideo")->text(),
                 QString::fromUtf8("3 个视频 · %1 · 时长 00:05 · 1 个文件缺失")
                     .arg(QString::fromStdString(FormatBytes(std::uint64_t(bytes)))));
    // 2048 bytes shown as 2.0 KB.
    QTRY_COMPARE(f.Find<QLabel>("totalsPicture")->text(), QString::fromUtf8("1 张图片 · 2.0 KB"));
    // Each decoded row shows a thumbnail; a tooltip the larger picture.
    auto* model = static_cast<CMediaListModel*>(f.Videos()->model());
    // Only a decoded clip has a thumbnail. The missing file's tooltip falls back to its path.
    QVERIFY(!model->Thumbnail(0).isNull());
    QVERIFY(model->Thumbnail(2).isNull());
    QVERIFY(model->index(0, 0).data(Qt::ToolTipRole).toString().startsWith("<img src=\"data:image/png;base64,"));
    QCOMPARE(model->index(2, 0).data(Qt::ToolTipRole).toString(), folder.filePath("gone.mp4"));
    f.Select(f.Videos(), {2});
    f.Click("deleteVideo");
    // Deleting the missing row drops the count to two.
    QTRY_VERIFY(f.Find<QLabel>("totalsVideo")->text().startsWith(QString::fromUtf8("2 个视频")));
}

void PlaylistWindowTest::roomCheckRefusesBeforeAnythingIsWritten() {
    QTemporaryDir media, work;
    Fixture f;
    f.window.show();
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    // A sparse terabyte: four and a half of them fit no test machine's disk.
    QFile huge(QDir(media.path()).filePath("huge.mp4"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // resize makes a 2^40-byte file without writing the bytes.
    QVERIFY(huge.resize(qint64(1) << 40));
    huge.close();
    f.files << QStringList{huge.fileName()};
    f.Click("addVideo");
    // Probes settle first, so the size is known before packing.
    QVERIFY(f.Settled());
    f.Pack(work.path());
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith(QString::fromUtf8("工作文件夹空间不足，未生成媒体包：%1\n需要约 4.4 TB，可用 ")
                                          .arg(work.path())),
             qPrintable(f.messages[0]));
    QVERIFY(f.messages[0].contains(QString::fromUtf8("，还缺 ")));
    // No question was asked, so the refusal came before the flagged-file check.
    QVERIFY(f.questions.isEmpty());  // refused before the question about flagged files
    // The work folder is empty, hidden entries included: nothing was written.
    QVERIFY(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!f.window.JobRunning());

    // 更改… refuses a folder nothing can be written in, and keeps the one in use.
    const QString file = QDir(media.path()).filePath("huge.mp4");
    // The chooser returns a regular file, which cannot take files, so the change is refused and
    // the label keeps the old folder.
    f.window.SetFolderChooser([&](const QString&) { return file; });
    f.messages.clear();
    f.Click("changeWorkDir");
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].startsWith(QString::fromUtf8("无法写入该文件夹，工作目录未更改：") + file));
    QCOMPARE(f.Find<CElidedLabel>("workDir")->Body(), work.path() + '/');

    // A remembered folder that has gone is named when the start folder takes its place.
    QSettings(QSettings::UserScope, CPackagerWindow::kSettingsOrganization, CPackagerWindow::kSettingsApplication)
        .setValue(CPackagerWindow::kWorkDirKey, "/nonexistent/gone");
    // A new window reads the remembered folder at construction and reports it gone in the status
    // line.
    Fixture g;
    QVERIFY(g.Find<CElidedLabel>("status")->Body().startsWith(
        QString::fromUtf8("上次的工作目录已不存在：/nonexistent/gone，现在使用 ") + QDir::currentPath()));
}

void PlaylistWindowTest::doubleClickOnPackLeavesTheBuildRunning() {
    QTemporaryDir media, work;
    Fixture f;
    f.window.show();
    // Exposed, so mouse events reach the button.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.window.SetWorkDir(QFile::encodeName(work.path()).toStdString()));
    f.files << QStringList{MakeFile(QDir(media.path()), "a.mp4", 100000)};
    f.Click("addVideo");
    QVERIFY(f.Settled());
    // The build stops at its first progress report until the gate is released.
    Gate gate;
    f.window.SetProgressHook(gate.Hook());
    QPushButton* pack = f.Find("pack");
    // A double-click as the display server delivers it: a click, then a press that is a
    // double-click, and its release.
    QTest::mouseClick(pack, Qt::LeftButton);
    // The double-click press and its release must not cancel the build the first click started.
    QTest::mouseDClick(pack, Qt::LeftButton);
    QTest::mouseRelease(pack, Qt::LeftButton);
    // The job is already running after the clicks, so the press did not cancel it.
    QVERIFY(f.window.JobRunning());
    // Return and Space do not cancel, because focus has left the pack button.
    QTest::keyClick(&f.window, Qt::Key_Return);  // Enter a moment later lands nowhere near 取消
    QTest::keyClick(&f.window, Qt::Key_Space);
    QTRY_VERIFY(gate.Reached());
    QVERIFY(f.window.JobRunning());
    QVERIFY(!pack->hasFocus());
    QCOMPARE(pack->text(), QString::fromUtf8("取消"));

    // A while later a press cancels, and after a few seconds only when confirmed.
    QTest::qWait(CPackagerWindow::kCancelAskAfterMs + 100);
    f.questions.clear();
    // Answering 继续打包 keeps the build running.
    f.answers["cancelQuestion"] = QString::fromUtf8("继续打包");
    QTest::mouseClick(pack, Qt::LeftButton);
    QCOMPARE(f.questions, QStringList{"cancelQuestion"});
    QVERIFY(f.window.JobRunning());
    f.answers["cancelQuestion"] = QString::fromUtf8("取消打包");
    QTest::mouseClick(pack, Qt::LeftButton);
    // The cancel is confirmed first, then the gate lets the build thread go on, see the cancel and
    // end.
    gate.Release();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.JobRunning(), 60000);
    // The last result records the job as Cancelled.
    QCOMPARE(f.window.LastResult().outcome, JobOutcome::Cancelled);
}

// A main with a QApplication, since the tests use widgets.
QTEST_MAIN(PlaylistWindowTest)
#include "playlist_window_test.moc"
