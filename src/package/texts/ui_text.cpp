// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_text.h"

#include <cstdlib>
#include <string_view>

namespace {

// A function-local static, built on first use and shared by UiText and SetUiTextTranslator.
UiTextTranslator& Translator() {
    static UiTextTranslator translator;
    return translator;
}

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so an empty LC_ALL falls through to LC_MESSAGES.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// "en", "en_GB", "en_US.UTF-8", "en@shaw": English; likewise "zh...".
bool IsLanguage(std::string_view entry, std::string_view language) {
    // For example, "eng" matches the prefix "en", but its next character 'g' is no separator, so
    // it is not English.
    if (entry.substr(0, language.size()) != language) return false;
    return entry.size() == language.size() || entry[language.size()] == '_' || entry[language.size()] == '.' ||
           entry[language.size()] == '@';
}

}  // namespace

UiLanguage UiLanguageFromEnvironment() {
    const char* locale = Env("LC_ALL");
    if (locale == nullptr) locale = Env("LC_MESSAGES");
    if (locale == nullptr) locale = Env("LANG");
    const std::string_view messages = locale != nullptr ? locale : "C";
    // The C, POSIX and "C.*" message locales decide Chinese before LANGUAGE is looked at.
    if (messages == "C" || messages == "POSIX" || messages.substr(0, 2) == "C.") return UiLanguage::Chinese;
    const char* language = Env("LANGUAGE");
    // LANGUAGE's colon-separated entries are tried in order. Without it, the locale string is the
    // only entry.
    std::string_view entries = language != nullptr ? language : messages;
    while (!entries.empty()) {
        const auto colon = entries.find(':');
        const std::string_view entry = entries.substr(0, colon);
        if (IsLanguage(entry, "en")) return UiLanguage::English;
        if (IsLanguage(entry, "zh")) return UiLanguage::Chinese;
        entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);
    }
    return UiLanguage::Chinese;
}

std::string UiText(const char* source) {
    const UiTextTranslator& translator = Translator();
    // An empty translator tests false, so the source text is returned as it is.
    return translator ? translator(source) : std::string(source);
}

void SetUiTextTranslator(UiTextTranslator translator) { Translator() = std::move(translator); }
