// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "texts/ui_text.h"

// The program's texts in the operator's language, for the command line and the window.
// For English, loads the English translation built into the program and points the
// core's text hook (UiText) at it; for Chinese, the texts stay as they are. Needs no
// application object, so the command line calls it first thing. False when the English
// translation cannot be loaded (the texts then stay Chinese).
bool InstallUiTranslations(UiLanguage language);

// Once the application object exists: the window's texts and Qt's own (standard
// buttons, the file dialog) in the language InstallUiTranslations chose.
void InstallAppTranslations();

// The language InstallUiTranslations chose; Chinese before it was called.
UiLanguage CurrentUiLanguage();

// A marked text in the operator's language.
inline QString Tr(const char* source) { return QString::fromStdString(UiText(source)); }
