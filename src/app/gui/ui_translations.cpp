// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "qt_translations.h"

namespace {

struct State {
    QTranslator translator;  // the program's English texts, while English is chosen
    UiLanguage language = UiLanguage::Chinese;
    bool loaded = false;
    bool installed = false;  // in the application object
};

// Lives until the process ends; the hook and the application read it.
State& Shared() {
    static State state;
    return state;
}

}  // namespace

bool InstallUiTranslations(UiLanguage language) {
    State& state = Shared();
    state.language = language;
    if (language != UiLanguage::English) {
        SetUiTextTranslator({});
        return true;
    }
    // Built from res/reelcrate_en.ts into the program's resources.
    state.loaded = state.loaded || state.translator.load(QStringLiteral(":/i18n/reelcrate_en.qm"));
    if (!state.loaded) return false;
    SetUiTextTranslator([](const char* source) {
        const QString text = Shared().translator.translate(kTextContext, source);
        return text.isEmpty() ? std::string(source) : text.toStdString();
    });
    return true;
}

void InstallAppTranslations() {
    State& state = Shared();
    if (state.language == UiLanguage::English) {
        if (state.loaded && !state.installed) state.installed = QCoreApplication::installTranslator(&state.translator);
        // Qt's texts are English without a translation of their own.
        return;
    }
    InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
}

UiLanguage CurrentUiLanguage() { return Shared().language; }
