// SPDX-License-Identifier: GPL-3.0-or-later
// The line under the progress bar: what it says for a report, and the time left.
#include <QTest>

#include "job/job_runner.h"
#include "status_line.h"

class StatusLineTest : public QObject {
    Q_OBJECT
private slots:
    void timeLeft_data();
    void timeLeft();
    void line_data();
    void line();
    void timeLeftDoesNotClimbWithTheRate();
};

// A build whose rate drops half-way (fast reads, then slower packing): the raw
// estimate climbs from 8 to 22 seconds; the figure shown counts down and then rises
// only a little at a time, never past where it started, and follows a falling
// estimate at once.
void StatusLineTest::timeLeftDoesNotClimbWithTheRate() {
    CTimeLeft left;
    double shown = left.Update(8, 1);
    QCOMPARE(shown, 8.0);
    for (int i = 1; i <= 20; ++i) {
        const double next = left.Update(8 + 0.7 * i, 1 + 0.5 * i);
        QVERIFY2(next <= shown + 0.35, qPrintable(QStringLiteral("%1 after %2").arg(next).arg(shown)));
        QVERIFY(next <= 8);
        shown = next;
    }
    QVERIFY(shown > 1);  // still a figure, not a countdown run out
    const double falling = left.Update(2, 11.5);
    QVERIFY(falling < shown - 0.5);
}

void StatusLineTest::timeLeft_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a second") << 0.2 << QString::fromUtf8("剩余约 1 秒");
    QTest::newRow("seconds") << 42.4 << QString::fromUtf8("剩余约 42 秒");
    QTest::newRow("rounds up to a minute") << 59.6 << QString::fromUtf8("剩余约 1 分 0 秒");
    QTest::newRow("minutes") << 91.0 << QString::fromUtf8("剩余约 1 分 31 秒");
    QTest::newRow("hours") << 7384.0 << QString::fromUtf8("剩余约 2 小时 3 分");
}

void StatusLineTest::timeLeft() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(TimeLeftText(seconds), text);
}

void StatusLineTest::line_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint64>("done");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QString>("text");
    const QString packages = QString::fromUtf8("生成升级包");
    QTest::newRow("file name only, time left from the rate")
        << packages << QString() << QString::fromUtf8("/home/op/素材/开场动画.mp4") << quint64(100) << quint64(400) << 45 << 10.0
        << QString::fromUtf8("生成升级包：开场动画.mp4  ·  45%  ·  剩余约 30 秒");
    QTest::newRow("no file") << QString::fromUtf8("读取媒体文件") << QString() << QString() << quint64(50) << quint64(100) << 10
                             << 5.0 << QString::fromUtf8("读取媒体文件  ·  10%  ·  剩余约 5 秒");
    QTest::newRow("too early to tell") << packages << QString() << QString("TavroVideo0.mp4") << quint64(10) << quint64(100) << 21
                                       << 0.4 << QString::fromUtf8("生成升级包：TavroVideo0.mp4  ·  21%");
    QTest::newRow("nothing read yet") << packages << QString() << QString() << quint64(0) << quint64(100) << 1 << 3.0
                                      << QString::fromUtf8("生成升级包  ·  1%");
    QTest::newRow("all done") << QString::fromUtf8("生成媒体包") << QString() << QString() << quint64(100) << quint64(100) << 100
                              << 3.0 << QString::fromUtf8("生成媒体包  ·  100%");
    // The detail (which file of how many, the speed) follows the step, before the file.
    QTest::newRow("a conversion's count and speed")
        << QString::fromUtf8("正在转换") << QString::fromUtf8(" (2/3) 25.0 帧/秒 (0.83×)")
        << QString::fromUtf8("/home/op/横屏.mp4") << quint64(300) << quint64(400) << 75 << 9.0
        << QString::fromUtf8("正在转换 (2/3) 25.0 帧/秒 (0.83×)：横屏.mp4  ·  75%  ·  剩余约 3 秒");
}

void StatusLineTest::line() {
    QFETCH(QString, step);
    QFETCH(QString, detail);
    QFETCH(QString, file);
    QFETCH(quint64, done);
    QFETCH(quint64, total);
    QFETCH(int, percent);
    QFETCH(double, elapsed);
    QFETCH(QString, text);
    JobProgress progress;
    progress.step = step.toStdString();
    progress.detail = detail.toStdString();
    progress.file = file.toStdString();
    progress.done = done;
    progress.total = total;
    progress.percent = percent;
    // As the runner tells it.
    progress.secondsLeft = SecondsLeft(done, total, elapsed);
    QCOMPARE(StatusText(progress, elapsed), text);
}

QTEST_MAIN(StatusLineTest)
#include "status_line_test.moc"
