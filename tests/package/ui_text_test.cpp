// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's language from the environment, as gettext reads it, and the texts'
// translation hook.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "texts/ui_text.h"

namespace {

// These are every variable the constructor clears and the destructor restores, so a case sees only
// the variables it names.
const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

// Sets exactly the given locale variables for one scope and puts the old ones back.
class Environment {
public:
    // For each variable, the old value is saved first, with its absence kept as nullopt, and then
    // the variable is unset. Only after that are the case's own values set.
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const char* name : kVariables) {
            const char* old = std::getenv(name);
            m_saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // m_saved holds all four names. Variables that were absent are unset again, so the environment
    // after the scope matches the one before it.
    ~Environment() {
        for (const auto& [name, value] : m_saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace

// Rows show the order of precedence: LC_ALL, then LC_MESSAGES, then LANG. LANGUAGE counts only
// when the chosen locale is not C or POSIX, and an empty LANGUAGE is ignored. Chinese is the
// result for no language and for any other language.
TEST(UiLanguage, FollowsTheMessageLocaleAndLanguageAsGettextDoes) {
    const UiLanguage zh = UiLanguage::Chinese, en = UiLanguage::English;
    const struct {
        std::map<std::string, std::string> env;
        UiLanguage expected;
    } cases[] = {
        {{}, zh},
        {{{"LANG", "C.UTF-8"}}, zh},
        {{{"LANG", "POSIX"}}, zh},
        {{{"LANG", "zh_CN.UTF-8"}}, zh},
        {{{"LANG", "en_US.UTF-8"}}, en},
        {{{"LANG", "en_GB"}}, en},
        {{{"LANG", "en"}}, en},
        {{{"LANG", "de_DE.UTF-8"}}, zh},
        {{{"LANG", "eo.UTF-8"}}, zh},  // "e", not English
        {{{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, zh},
        {{{"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}}, zh},
        {{{"LC_ALL", "en_AU.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, en},
        // LANGUAGE: its first English or Chinese entry, and only outside the C locale.
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_US:zh_CN"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, zh},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:fr:en"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr"}}, zh},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "en_US"}}, zh},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ""}}, en},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh Environment, which is destroyed at the end of the iteration, so
        // one row's variables never reach the next.
        Environment env(c.env);
        std::string described;
        // The rows have no names, so the failure message lists the variables of the failing row.
        for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
        EXPECT_EQ(UiLanguageFromEnvironment(), c.expected) << described;
    }
}

// The translator is process-wide. Passing an empty function removes it, and UiText then returns
// its source text again.
TEST(UiText, SourceUntilATranslatorIsInstalledAndAgainAfterItIsRemoved) {
    EXPECT_EQ(UiText("生成媒体包成功!"), "生成媒体包成功!");
    // This translator hands back its argument for every text but one, so an untranslated text
    // comes back unchanged.
    SetUiTextTranslator([](const char* source) { return std::string(source) == "打包" ? "Pack" : source; });
    EXPECT_EQ(UiText("打包"), "Pack");
    EXPECT_EQ(UiText("取消"), "取消");
    SetUiTextTranslator({});
    EXPECT_EQ(UiText("打包"), "打包");
}
