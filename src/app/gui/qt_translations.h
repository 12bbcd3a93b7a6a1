// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

// Loads Qt's own translations (standard buttons, the file dialog) for locale from
// the folder Qt was installed with them, so that Qt's texts read in the operator's
// language. False when there are none for it; Qt then stays in English.
bool InstallQtTranslations(const QLocale& locale);
