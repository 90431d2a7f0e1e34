// Choosing the language: the code from --lang, the locale or the browser, and the search path of
// its pack before the base pack.

#include "app/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "support/temp_dir.h"

namespace {

TEST(Language, CodeOfALocaleOrTag) {
    const struct {
        const char* given;
        const char* code;
    } cases[] = {
        {"es_ES.UTF-8", "es"},
        {"de.UTF-8", "de"},  // a language with no territory
        {"fr.UTF-8", "fr"},
        {"pt_BR", "pt"},
        {"fr-CA", "fr"},
        {"DE", "de"},
        {"ru_RU.KOI8-R", "ru"},
        {"el_GR@euro", "el"},
        {"ast_ES", "ast"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
        {"../x", ""},
        {"e", ""},
        {"es/../../etc", ""},
        {"es es", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(language::codeOf(c.given), c.code) << c.given;
    EXPECT_EQ(language::fromBrowser("pt-BR"), "pt");
}

TEST(Language, TheFirstSetLocaleVariableDecides) {
    EXPECT_EQ(language::fromLocale("de_DE.UTF-8", "fr_FR", "es_ES"), "de");
    EXPECT_EQ(language::fromLocale(nullptr, "fr_FR", "es_ES"), "fr");
    EXPECT_EQ(language::fromLocale("", "", "es_ES.UTF-8"), "es");
    // LC_ALL=C means the C locale, even when LANG names a language.
    EXPECT_EQ(language::fromLocale("C", nullptr, "es_ES"), "");
    EXPECT_EQ(language::fromLocale(nullptr, nullptr, nullptr), "");
}

class LanguagePacks : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(assets.file("lang/es"));
        std::filesystem::create_directories(assets.file("lang/fr"));
        assets.write("GetData.plist", "base");
        assets.write("card_text_1.png", "base");
        assets.write("secret.txt", "base");
        assets.write("lang/es/card_text_1.png", "es");
    }
    fixture::TempDir assets;
};

TEST_F(LanguagePacks, APackIsSearchedBeforeTheBasePack) {
    const language::Choice c = language::choose(assets.path(), "es_ES.UTF-8", false);
    EXPECT_EQ(c.code, "es");
    EXPECT_TRUE(c.note.empty());
    engine::ResourcePath path;
    path.setSearchPaths(c.searchPaths);
    EXPECT_EQ(path.find("card_text_1.png"), assets.file("lang/es/card_text_1.png"));  // pack wins
    EXPECT_EQ(path.find("GetData.plist"), assets.file("GetData.plist"));  // falls through
    EXPECT_FALSE(path.find("card_text_2.png"));
    // No name leaves the assets folder, from the pack or from the base.
    EXPECT_FALSE(path.find("../GetData.plist"));
    EXPECT_FALSE(path.find("../../secret.txt"));
    EXPECT_FALSE(path.find("../../../" + std::filesystem::path(assets.path()).filename().string() +
                           "/secret.txt"));
}

TEST_F(LanguagePacks, EnglishAndUnknownCodesPlayTheBasePack) {
    const std::vector<std::string> base{assets.path()};
    for (const char* code : {"en", "en_GB.UTF-8", "EN", ""}) {
        const language::Choice c = language::choose(assets.path(), code, true);
        EXPECT_EQ(c.code, "en") << code;
        EXPECT_EQ(c.searchPaths, base) << code;
        EXPECT_TRUE(c.note.empty()) << code;
    }
    // Asked for on the command line: one line that names the packs there are.
    const language::Choice asked = language::choose(assets.path(), "xx", true);
    EXPECT_EQ(asked.code, "en");
    EXPECT_EQ(asked.searchPaths, base);
    EXPECT_EQ(asked.note, "no language pack 'xx'; playing in English (packs: en es fr)");
    EXPECT_EQ(language::choose(assets.path(), "../lang/es", true).searchPaths, base);
    // From the locale: English without a word (most locales have no pack).
    EXPECT_TRUE(language::choose(assets.path(), "ja_JP.UTF-8", false).note.empty());
    EXPECT_EQ(language::packs(assets.path()), (std::vector<std::string>{"es", "fr"}));
}

}  // namespace
