// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_box.h"

#include "window_texts.h"

#include <algorithm>

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>

#include "job/outcome_texts.h"
#include "path_text.h"
#include "texts/texts.h"
#include "ui_translations.h"

void FitTitle(QMessageBox& box) {
    // The spacer goes into QMessageBox's own grid layout; with any other layout the box is left as
    // it is.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    // Room for the title in a bold face, the icon and the title bar's buttons.
    QFont bold = box.font();
    bold.setBold(true);
    // The width is the bold title's width plus 200, but never below 360: a title 250 pixels wide
    // in bold gives 450. A zero-height spacer in a new row spanning every column then widens the
    // grid without making it taller.
    const int width = std::max(360, QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 200);
    // The layout owns the spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

void SetPlainInformativeText(QMessageBox& box, const QString& text) {
    box.setInformativeText(text);
    // The label is found by the object name QMessageBox gives it; if no child has that name, the
    // text keeps whatever format Qt chose.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

QString SizeText(quint64 bytes) {
    const QLocale locale;
    // The translated format gets two arguments: the size to one decimal in traditional 1024-based
    // units, then the exact byte count with the locale's separators. In an English locale,
    // 12,345,678 bytes gives 11.8 MB and 12,345,678.
    return Tr(kSizeFormat)
        .arg(locale.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat),
             locale.toString(bytes));
}

QAbstractButton* SetUpOutcomeBox(QMessageBox& box, const JobResult& result, bool earlierBundleKept) {
    box.setTextFormat(Qt::PlainText);
    QStringList texts;
    // The lines arrive in PackOutcomeTexts' order. The success and cancel cases below take the
    // last one as the headline.
    for (const std::string& text : PackOutcomeTexts(result)) texts << QString::fromStdString(text);
    QStringList details;
    QAbstractButton* openFolder = nullptr;
    switch (result.outcome) {
        case JobOutcome::Succeeded: {
            // The outcome's own line first; what else the job told (a warning) after the
            // bundle's path and size.
            box.setIcon(QMessageBox::Information);
            // takeLast removes the headline, so any texts left follow the bundle's path and size
            // in the details.
            box.setText(texts.takeLast());
            details << Tr(kBundlePathLead) + FromBytes(result.outputPath)
                    << Tr(kBundleSizeLead) + SizeText(result.outputSize) << texts;
            openFolder = box.addButton(Tr(kOpenFolderText), QMessageBox::ActionRole);
            openFolder->setObjectName("openFolder");
            break;
        }
        case JobOutcome::Failed:
        case JobOutcome::Refused: {
            box.setIcon(QMessageBox::Warning);
            // A failure or refusal puts every text in the main part, one per line.
            box.setText(texts.join('\n'));
            if (earlierBundleKept)
                details << Tr(kEarlierBundleKept);
            break;
        }
        case JobOutcome::Cancelled: {
            box.setIcon(QMessageBox::Information);
            box.setText(texts.takeLast());
            details << texts;
            if (earlierBundleKept)
                details << Tr(kEarlierBundleKept);
            break;
        }
    }
    // With no details, as in a failure with no earlier bundle kept, the informative part stays
    // unset.
    if (!details.isEmpty()) SetPlainInformativeText(box, details.join('\n'));
    QAbstractButton* ok = box.addButton(Tr(kOkText), QMessageBox::AcceptRole);
    // OK is both the default and the Escape button, so neither Enter nor Escape picks the
    // open-folder button.
    box.setDefaultButton(qobject_cast<QPushButton*>(ok));
    box.setEscapeButton(ok);
    // Called once text and buttons are set; the spacer goes into a new row below the grid's rows
    // as they are at this point.
    FitTitle(box);
    return openFolder;
}

namespace {

// The report's closing line in the operator's language (the fault lines keep their
// field names).
QString SummaryText(const VerifyReport& report) {
    const QString path = FromBytes(report.path);
    switch (report.status) {
        case VerifyStatus::Unreadable:
            return Tr(kCheckUnreadableFormat).arg(path, QString::fromStdString(report.reason));
        case VerifyStatus::Cancelled:
            return Tr(kCheckCancelledFormat).arg(path);
        case VerifyStatus::Faults: {
            // The path, then the total fault count. When more faults were counted than the report
            // holds, a note gives how many are listed: 25 counted and 10 held adds the note with
            // 10.
            QString text = Tr(kCheckFaultsFormat).arg(path).arg(report.faultCount);
            if (report.faultCount > report.faults.size())
                text += Tr(kCheckFirstShownFormat).arg(report.faults.size());
            return text;
        }
        case VerifyStatus::Good:
            break;
    }
    // The good case names the path, the packages read and the media files.
    return Tr(kCheckGoodFormat)
        .arg(path)
        .arg(report.packagesRead)
        .arg(report.mediaFiles);
}

}  // namespace

void SetUpVerifyBox(QMessageBox& box, const VerifyReport& report) {
    box.setTextFormat(Qt::PlainText);
    QStringList details;
    switch (report.status) {
        case VerifyStatus::Good:
            box.setIcon(QMessageBox::Information);
            box.setText(Tr(kVerifyGood));
            break;
        case VerifyStatus::Faults: {
            box.setIcon(QMessageBox::Warning);
            box.setText(Tr(kVerifyFaultsFormat).arg(report.faultCount));
            // At most ten fault lines go in the informative text.
            constexpr std::size_t kShown = 10;
            for (std::size_t i = 0; i < report.faults.size() && i < kShown; ++i)
                details << QString::fromStdString(report.faults[i].Line());
            // The ellipsis depends on the total count, not on the lines held: 12 faults with 10
            // held still shows it.
            if (report.faultCount > kShown) details << QString::fromUtf8("……");
            break;
        }
        case VerifyStatus::Unreadable:
            box.setIcon(QMessageBox::Warning);
            box.setText(Tr(kVerifyUnreadable));
            break;
        case VerifyStatus::Cancelled:
            box.setIcon(QMessageBox::Information);
            box.setText(Tr(kVerifyCancelled));
            break;
    }
    // The summary closes the informative text in every case.
    details << SummaryText(report);
    SetPlainInformativeText(box, details.join('\n'));
    if (report.status != VerifyStatus::Cancelled) {
        QStringList lines;
        for (const std::string& line : report.Lines()) lines << QString::fromStdString(line);
        // In the full listing, the report's own last line is replaced by the translated summary; a
        // cancelled check gets no details button at all.
        if (!lines.isEmpty()) lines.last() = SummaryText(report);
        box.setDetailedText(lines.join('\n'));
    }
    QAbstractButton* ok = box.addButton(Tr(kOkText), QMessageBox::AcceptRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(ok));
    box.setEscapeButton(ok);
    FitTitle(box);
}
