// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// Marks an operator text for the translation tools (lupdate reads it as Qt's
// QT_TRANSLATE_NOOP) without the core depending on Qt; the text stays as it is.
// Every marked text uses the one context kTextContext.
#define RC_TRANSLATE_NOOP(context, text) text
inline constexpr const char* kTextContext = "Reelcrate";

// The operator's language: Chinese, the texts' own, unless the locale asks for English.
enum class UiLanguage { Chinese, English };

// As gettext chooses: under a C or POSIX message locale, Chinese; otherwise the first
// of LANGUAGE's entries (or, without it, the message locale of LC_ALL, LC_MESSAGES,
// LANG) that is English or Chinese decides; none of them, Chinese.
UiLanguage UiLanguageFromEnvironment();

// source in the operator's language: the front end's translation when it installed
// one, else source itself. Formats are translated before they are filled in.
std::string UiText(const char* source);

// Installed once at start, before any other thread runs; empty restores the source
// texts.
using UiTextTranslator = std::function<std::string(const char* source)>;
void SetUiTextTranslator(UiTextTranslator translator);
