// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_translations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslations(const QLocale& locale) {
    QCoreApplication* app = QCoreApplication::instance();
    // No application object means nothing to own or install the translator, so false.
    if (app == nullptr) return false;
    // Owned by the application object, which outlives every window.
    auto translator = std::make_unique<QTranslator>(app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    // Released only after a successful install. On every earlier failure, the unique_ptr deletes
    // the translator.
    translator.release();
    return true;
}
