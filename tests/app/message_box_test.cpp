// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes that tell how a build ended: the program's texts kept whole and in their
// place, what the result adds after them.
#include <cerrno>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include "message_box.h"

namespace {

struct Shown {
    QMessageBox::Icon icon;
    QString text;
    QStringList details;
    QStringList buttons;
    bool openFolder;
};

// Fills a box that is never executed, so nothing waits for a click, and reads what it holds back
// into a Shown.
Shown Show(const JobResult& result, bool kept) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Reelcrate"));
    QAbstractButton* open = SetUpOutcomeBox(box, result, kept);
    // Informative text is split on newlines with empty parts dropped, so a box without details
    // yields an empty list, as the ENOSPC case checks.
    Shown shown{box.icon(), box.text(), box.informativeText().split('\n', Qt::SkipEmptyParts), {}, open != nullptr};
    for (QAbstractButton* button : box.buttons()) shown.buttons << button->text();
    // Sorted so that the comparisons don't depend on the order in which the buttons were added.
    shown.buttons.sort();
    return shown;
}

// The result ends with the given outcome. The path and the size of 2048 bytes are fixed so that
// the success details can be matched. With errorNumber 0 the reason shows unchanged, as the first
// failure case expects.
JobResult Ended(JobOutcome outcome, const char* reason = "", int errorNumber = 0) {
    JobResult result;
    result.outcome = outcome;
    result.failure = Failure{"", "", reason, errorNumber};
    result.outputPath = "/w/TavroUpdate.zip";
    result.outputSize = 2048;
    return result;
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void successPutsItsTextFirstAndAWarningAfterThePath();
    void failureKeepsTheTextsInTheirOrder();
    void cancelIsAShortNote();
};

// Success details run location, size, then each warning whole, and the box offers an open-folder
// button besides its other button.
void MessageBoxTest::successPutsItsTextFirstAndAWarningAfterThePath() {
    const QString warning = QString::fromUtf8("警告：未能删除临时文件夹，请手动删除：/w/.job/");
    JobResult result = Ended(JobOutcome::Succeeded);
    result.warnings = {warning.toStdString()};
    const Shown shown = Show(result, false);
    QCOMPARE(shown.icon, QMessageBox::Information);
    QCOMPARE(shown.text, QString::fromUtf8("生成媒体包成功!"));
    QCOMPARE(shown.details.value(0), QString::fromUtf8("位置：/w/TavroUpdate.zip"));
    QVERIFY(shown.details.value(1).startsWith(QString::fromUtf8("大小：")));
    // Whether 2048 is grouped depends on the locale, so either form passes.
    QVERIFY(shown.details.value(1).contains(QString::fromUtf8("2,048 字节")) ||
            shown.details.value(1).contains(QString::fromUtf8("2048 字节")));
    QCOMPARE(shown.details.value(2), warning);
    QVERIFY(shown.openFolder);
    QCOMPARE(shown.buttons.size(), 2);
}

void MessageBoxTest::failureKeepsTheTextsInTheirOrder() {
    const QStringList texts{"Open /m/a.png fail: No such file or directory", "Copy /m/a.png fail",
                            QString::fromUtf8("生成媒体包失败!")};
    JobResult result = Ended(JobOutcome::Failed, "Copy /m/a.png fail");
    result.messages = {"Open /m/a.png fail: No such file or directory"};
    Shown shown = Show(result, true);
    QCOMPARE(shown.icon, QMessageBox::Warning);
    // Earlier messages come first, then the failure's reason, then the outcome's line, one per
    // line.
    QCOMPARE(shown.text, texts.join('\n'));
    // kept=true puts the note that the earlier bundle is unchanged into the details.
    QCOMPARE(shown.details, QStringList{QString::fromUtf8("工作目录中原有的 TavroUpdate.zip 未被改动。")});
    QVERIFY(!shown.openFolder);
    QCOMPARE(shown.buttons, QStringList{QString::fromUtf8("确定")});

    // The system's reason after the operator's text, then the outcome's line.
    shown = Show(Ended(JobOutcome::Failed, "error in writing TavroVideo0.mp4", ENOSPC), false);
    QCOMPARE(shown.text, QString::fromUtf8("error in writing TavroVideo0.mp4: No space left on device\n生成媒体包失败!"));
    QVERIFY(shown.details.isEmpty());

    // A refusal is its reason alone.
    shown = Show(Ended(JobOutcome::Refused, "请选择媒体文件"), false);
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QCOMPARE(shown.text, QString::fromUtf8("请选择媒体文件"));
    QVERIFY(!shown.openFolder);
}

void MessageBoxTest::cancelIsAShortNote() {
    // Cancelling with kept=true carries the same note as a failure, but has no open-folder button.
    const Shown shown = Show(Ended(JobOutcome::Cancelled), true);
    QCOMPARE(shown.icon, QMessageBox::Information);
    QCOMPARE(shown.text, QString::fromUtf8("已取消生成媒体包"));
    QCOMPARE(shown.details, QStringList{QString::fromUtf8("工作目录中原有的 TavroUpdate.zip 未被改动。")});
    QVERIFY(!shown.openFolder);
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
