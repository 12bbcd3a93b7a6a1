// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "job/job_types.h"
#include "verify/verify_report.h"

// Makes the box wide enough that a window manager shows its title whole, however
// short the text.
void FitTitle(QMessageBox& box);

// Plain text in the informative part too: file names are not markup.
void SetPlainInformativeText(QMessageBox& box, const QString& text);

// How a build ended, as one box of the operator's texts (PackOutcomeTexts). A failure
// or refusal shows them all, then whether an earlier bundle was kept; a success shows
// its own line, the bundle's path and size, then the other texts (warnings); a cancel
// its line, then the other texts. A finished bundle gets a button that opens its
// folder, returned (nullptr otherwise).
QAbstractButton* SetUpOutcomeBox(QMessageBox& box, const JobResult& result, bool earlierBundleKept);

// The report of a bundle check: a headline, the first faults and the summary, and
// every line of the report behind the details button.
void SetUpVerifyBox(QMessageBox& box, const VerifyReport& report);

// The size of a file for people: "12.3 MB（12,345,678 字节）".
QString SizeText(quint64 bytes);
