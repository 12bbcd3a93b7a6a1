// SPDX-License-Identifier: GPL-3.0-or-later
// The list view adapter and the file-dialog filter conversion.
#include <thread>

#include <chrono>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include "lists/media_list.h"
#include "file_filter.h"
#include "media_list_model.h"

// Tests for CMediaListModel over a CMediaList and for the filter helpers; each _data slot supplies
// the rows of the slot it names.
class MediaListModelTest : public QObject {
    Q_OBJECT
private slots:
    void filterConvertsToQtSyntax_data();
    void filterConvertsToQtSyntax();
    void filterMatchesFileNames_data();
    void filterMatchesFileNames();
    void mirrorsRowsAndHeadings();
    void viewSelectionReachesList();
    void listSelectionReachesView();
    void deletingSelectedRowsKeepsBothSidesInStep();
    void changesFromAnotherThreadArriveOnModelThread();
    void probeOutOfTimeIsNotCheckedNotAFinding();
};

namespace {

// Filters come as description|patterns pairs, the patterns separated by semicolons and the list
// ended by ||; kVideo also has a trailing semicolon before the bars.
const char* const kVideo =
    "所有视频(*.wmv *.mp4 *.avi *.mkv *.flv)|*.wmv;*.mp4;*.avi;*.mkv;*.flv;||";
const char* const kPicture =
    "所有图片(*.jpg *.ico *.bmp *.png *.gif *.tif)|*.jpg;*.ico;*.bmp;*.png;*.gif;*.tif||";

// Appends rows at the end named TavroVideo<i>.mp4 with the path /clips/<i>.mp4 in column 1;
// numbering starts at 0 on each call, so calling it twice gives repeated names.
void Fill(CMediaList& list, int rows) {
    for (int i = 0; i < rows; ++i) {
        const int row = list.InsertItem(list.GetItemCount(), "TavroVideo" + std::to_string(i) + ".mp4");
        list.SetItemText(row, 1, "/clips/" + std::to_string(i) + ".mp4");
    }
}

// Column 0 display text of every row, in row order.
QStringList Names(const CMediaListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) names << model.index(row, 0).data().toString();
    return names;
}

// Rows selected in the list and in the model's selection, which must agree.
void CheckSelectionAgrees(const CMediaList& list, const CMediaListModel& model) {
    // Row counts are compared first so every index in the loop exists on both sides.
    QCOMPARE(model.rowCount(), list.GetItemCount());
    for (int row = 0; row < list.GetItemCount(); ++row) {
        QCOMPARE(model.selectionModel()->isRowSelected(row), list.IsItemSelected(row));
    }
}

}  // namespace

void MediaListModelTest::filterConvertsToQtSyntax_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // The description stays as given, followed by a space and the patterns in parentheses,
    // separated by spaces; the empty pattern after the trailing semicolon is dropped.
    QTest::newRow("videos, trailing semicolon")
        << QString::fromUtf8(kVideo)
        << QString::fromUtf8("所有视频(*.wmv *.mp4 *.avi *.mkv *.flv) (*.wmv *.mp4 *.avi *.mkv *.flv)");
    QTest::newRow("pictures")
        << QString::fromUtf8(kPicture)
        << QString::fromUtf8("所有图片(*.jpg *.ico *.bmp *.png *.gif *.tif) (*.jpg *.ico *.bmp *.png *.gif *.tif)");
    // A space after a semicolon gives no double space, and entries are joined with ";;".
    QTest::newRow("two entries") << "Clips|*.a; *.b|All|*||" << "Clips (*.a *.b);;All (*)";
    // Parsing stops at the first ||, so B is dropped.
    QTest::newRow("nothing after the closing bars") << "A|*.a||B|*.b||" << "A (*.a)";
    QTest::newRow("empty") << "" << "";
}

void MediaListModelTest::filterConvertsToQtSyntax() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(ToQtFilter(filter.toStdString()), expected);
}

void MediaListModelTest::filterMatchesFileNames_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    const QString video = QString::fromUtf8(kVideo);
    const QString picture = QString::fromUtf8(kPicture);
    // Matching ignores case and needs the extension at the very end after a dot: "mp4" with no dot
    // and "intro.mp4.txt" both fail, and jpeg is not in the picture list.
    QTest::newRow("video") << video << "intro.mp4" << true;
    QTest::newRow("case ignored") << video << "INTRO.MKV" << true;
    QTest::newRow("several dots") << video << "a.b.flv" << true;
    QTest::newRow("extension inside the name") << video << "intro.mp4.txt" << false;
    QTest::newRow("no dot") << video << "mp4" << false;
    QTest::newRow("picture in the video panel") << video << "logo.png" << false;
    QTest::newRow("picture") << picture << "logo.png" << true;
    QTest::newRow("last picture pattern") << picture << "scan.TIF" << true;
    QTest::newRow("not a listed picture type") << picture << "photo.jpeg" << false;
}

void MediaListModelTest::filterMatchesFileNames() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(MatchesFilter(name, filter.toStdString()), matches);
}

void MediaListModelTest::mirrorsRowsAndHeadings() {
    CMediaList list;
    Fill(list, 1);
    CMediaListModel model(list);
    // With QtTest reporting, the tester checks the model's consistency on each change and fails
    // the test on any breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.columnCount(), 3);
    // Column 0's heading is padded with 13 trailing spaces.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("文件名") + QString(13, ' '));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("全路径文件名"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("信息"));
    QVERIFY(!model.index(0, 2).data().isValid());  // nothing probed without a kind

    // Attached after the first Fill, so only the two new rows count, one rowsInserted per
    // InsertItem.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    Fill(list, 2);
    QCOMPARE(inserted.count(), 2);
    // The row from the first Fill stays first, then the two from the second, both numbering from
    // 0.
    QCOMPARE(Names(model), (QStringList{"TavroVideo0.mp4", "TavroVideo0.mp4", "TavroVideo1.mp4"}));
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("/clips/1.mp4"));

    // List edits are read back at once, with no event processing in between.
    list.SetItemText(0, 1, "/elsewhere/视频.mp4");
    QCOMPARE(model.index(0, 1).data().toString(), QString::fromUtf8("/elsewhere/视频.mp4"));

    list.DeleteAllItems();
    QCOMPARE(model.rowCount(), 0);
}

void MediaListModelTest::viewSelectionReachesList() {
    CMediaList list;
    Fill(list, 5);
    CMediaListModel model(list);
    QItemSelectionModel* selection = model.selectionModel();
    // The Rows flag selects a whole row from any cell, so index(3, 1) selects row 3.
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;

    selection->select(model.index(1, 0), rows);
    selection->select(model.index(3, 1), rows);
    QCOMPARE(list.GetSelectedCount(), 2);
    // The first selected item is the lowest selected row, 1.
    QCOMPARE(list.GetFirstSelectedItem(), 1);
    QVERIFY(list.IsItemSelected(3));

    // A new click replaces the selection, as in the view.
    selection->select(model.index(4, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(list.GetSelectedCount(), 1);
    QVERIFY(list.IsItemSelected(4));
    CheckSelectionAgrees(list, model);
}

void MediaListModelTest::listSelectionReachesView() {
    CMediaList list;
    Fill(list, 3);
    list.SetItemSelected(2, true);
    CMediaListModel model(list);
    QVERIFY(model.selectionModel()->isRowSelected(2));  // taken over at construction

    list.SetItemSelected(0, true);
    list.SetItemSelected(2, false);
    CheckSelectionAgrees(list, model);
    // Besides the lone row 0, a count of 1 shows that mirroring into the model did not select row
    // 2 again in the list.
    QCOMPARE(list.GetSelectedCount(), 1);  // mirroring did not echo back
}

void MediaListModelTest::deletingSelectedRowsKeepsBothSidesInStep() {
    CMediaList list;
    Fill(list, 5);
    CMediaListModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    model.selectionModel()->select(model.index(1, 0), rows);
    model.selectionModel()->select(model.index(3, 0), rows);

    // What the delete handler does: the first selected row, again and again.
    for (int row = list.GetFirstSelectedItem(); row >= 0; row = list.GetFirstSelectedItem())
        list.DeleteItem(row);

    QCOMPARE(Names(model), (QStringList{"TavroVideo0.mp4", "TavroVideo2.mp4", "TavroVideo4.mp4"}));
    QVERIFY(!model.selectionModel()->hasSelection());
    CheckSelectionAgrees(list, model);

    // Selection still flows after removals.
    model.selectionModel()->select(model.index(2, 0), rows);
    QVERIFY(list.IsItemSelected(2));
}

void MediaListModelTest::changesFromAnotherThreadArriveOnModelThread() {
    CMediaList list;
    CMediaListModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The list is changed from another thread; QTRY_COMPARE processes events until the model, on
    // this thread, shows all three rows.
    std::thread other([&list] {
        Fill(list, 3);
        list.SetItemSelected(1, true);
    });
    // Joining first means every list change is made before the wait begins.
    other.join();
    QTRY_COMPARE(model.rowCount(), 3);
    CheckSelectionAgrees(list, model);
}


// A probe that runs out of time (a slow disk, a busy machine) says nothing about the
// file: the row shows 未检查 without a flag, the build does not wait for it, and it is
// asked again later.
void MediaListModelTest::probeOutOfTimeIsNotCheckedNotAFinding() {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("slow.mp4"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    CMediaList list;
    // A budget of 0 ms makes every probe run out of time at once.
    ProbeLimits noTime;
    noTime.budget = std::chrono::milliseconds(0);
    CMediaListModel model(list, MediaKind::Video, nullptr, noTime);
    const int row = list.InsertItem(0, "TavroVideo0.mp4");
    // encodeName turns the path into the local 8-bit file-name bytes that the list stores.
    list.SetItemText(row, 1, QFile::encodeName(file.fileName()).toStdString());
    // No probe left pending means the out-of-time result has come back, not that the probe is
    // still queued.
    QTRY_COMPARE(model.PendingProbes(), 0);
    QTRY_COMPARE(model.index(0, CMediaListModel::kInfoColumn).data().toString(), QString::fromUtf8("未检查"));
    QVERIFY(model.FlaggedRows().empty());
    // No DecorationRole value means no warning icon on the row.
    QVERIFY(!model.index(0, CMediaListModel::kInfoColumn).data(Qt::DecorationRole).isValid());
    // Asked again after a while: still out of time, still no finding.
    QSignalSpy probed(&model, &CMediaListModel::probesChanged);
    QVERIFY(probed.wait(5000));
    QCOMPARE(model.index(0, CMediaListModel::kInfoColumn).data().toString(), QString::fromUtf8("未检查"));
    QVERIFY(model.FlaggedRows().empty());
    // Totals count this row as one of unknown duration.
    QCOMPARE(model.Totals().unknownDuration, 1);
}

// QTEST_MAIN creates a QApplication, as the models and selection here expect.
QTEST_MAIN(MediaListModelTest)
#include "media_list_model_test.moc"
