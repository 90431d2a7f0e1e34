// The overlays' texts: the pack's text first, then English, then the key; placeholders; files
// that are broken or change.

#include "app/texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/headless/harness.h"
#include "engine/resources.h"
#include "support/temp_dir.h"

namespace {

// The entries go in as raw XML with no escaping, so a text holding & or < would make the file
// malformed.
std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
           "</dict></plist>\n";
}

std::string entry(const std::string& key, const std::string& text) {
    return "<key>" + key + "</key><string>" + text + "</string>";
}

class Texts : public ::testing::Test {
  protected:
    // The pack has no gate.not_now, which leaves one key that only the English file can answer.
    // The files are written before any harness exists, so a test can still damage them first.
    void SetUp() override {
        std::filesystem::create_directories(assets.file("lang/es"));
        assets.write("Texts.plist",
                     plist(entry("gate.title", "For grown-ups") + entry("gate.not_now", "Not now") +
                           entry("gate.ask", "Tap {digits}")));
        assets.write("lang/es/Texts.plist", plist(entry("gate.title", "Para adultos") +
                                                  entry("gate.ask", "Toca {digits}")));
    }
    // Made on the first call and kept until the test ends. uiText takes no harness argument, so a
    // test calls this before its first lookup, and after any file it wants in place from the
    // start.
    engine::headless::Harness& harness() {
        if (!h) {
            engine::headless::HarnessOptions o;
            // The order sets the precedence: the pack's folder comes before the English one.
            o.searchPaths = {assets.file("lang/es"), assets.path()};
            h = std::make_unique<engine::headless::Harness>(o);
        }
        return *h;
    }
    fixture::TempDir assets;
    // Declared after the folder, so it is destroyed first, while the files it was given still
    // exist.
    std::unique_ptr<engine::headless::Harness> h;
};

TEST_F(Texts, ThePackFirstThenEnglishThenTheKey) {
    harness();
    EXPECT_EQ(uiText("gate.title"), "Para adultos");
    EXPECT_EQ(uiText("gate.not_now"), "Not now");  // the pack lacks it
    EXPECT_TRUE(harness().errors().empty());
    EXPECT_EQ(uiText("gate.nothing"), "gate.nothing");
    // Asked twice on purpose: the error count below must stay at one.
    EXPECT_EQ(uiText("gate.nothing"), "gate.nothing");
    ASSERT_EQ(harness().errors().size(), 1u) << "one line for a missing key, however often";
    EXPECT_NE(harness().errors()[0].find("gate.nothing"), std::string::npos);
    EXPECT_EQ(uiText("gate.ask", {{"digits", "siete, dos"}}), "Toca siete, dos");
}

TEST_F(Texts, ABrokenPackFallsBackToEnglishWithOneLine) {
    // Replaces the sound file from SetUp with XML whose tags are never closed. Both lookups below
    // then use English, yet only one error is logged for the file.
    assets.write("lang/es/Texts.plist", "<plist><dict><key>gate.title</key>");
    harness();
    EXPECT_EQ(uiText("gate.title"), "For grown-ups");
    EXPECT_EQ(uiText("gate.not_now"), "Not now");
    ASSERT_EQ(harness().errors().size(), 1u);
    EXPECT_NE(harness().errors()[0].find("lang/es/Texts.plist"), std::string::npos);
}

TEST_F(Texts, ATextThatIsNotAStringIsPassedOver) {
    // This file is well-formed XML; only the value has the wrong type, a dict where a string is
    // wanted.
    assets.write("lang/es/Texts.plist",
                 plist("<key>gate.title</key><dict><key>x</key><string>y</string></dict>"));
    harness();
    EXPECT_EQ(uiText("gate.title"), "For grown-ups");
    EXPECT_EQ(harness().errors().size(), 1u);
}

TEST_F(Texts, AFileIsReadAgainWhenItChangesOrTheSearchPathDoes) {
    harness();
    EXPECT_EQ(uiText("gate.title"), "Para adultos");
    // The new text is longer, 26 characters against 12, so the file's size changes along with its
    // contents.
    assets.write("lang/es/Texts.plist", plist(entry("gate.title", "Solo para personas adultas")));
    EXPECT_EQ(uiText("gate.title"), "Solo para personas adultas");
    assets.remove("lang/es/Texts.plist");
    EXPECT_EQ(uiText("gate.title"), "For grown-ups");
    harness().engine().resources().setSearchPaths({assets.path()});
    // No values are passed, so {digits} comes back as it stands.
    EXPECT_EQ(uiText("gate.ask"), "Tap {digits}");
    EXPECT_TRUE(harness().errors().empty());
}

TEST(Placeholders, EachNamedPlaceholderIsFilledAndTheRestStay) {
    const struct {
        const char* text;
        const char* filled;
    } cases[] = {
        {"Tap {digits}", "Tap 7, 2"},
        {"{digits} and {digits}", "7, 2 and 7, 2"},
        {"{title} (new)", "Bramble (new)"},
        {"Keep {this}", "Keep {this}"},
        {"{{digits}}", "{7, 2}"},
        {"Open {digits", "Open {digits"},
        {"}{", "}{"},
        {"", ""},
    };
    // In "{{digits}}" only the inner pair is replaced, giving "{7, 2}"; unknown names and unpaired
    // braces are left alone.
    for (const auto& c : cases)
        EXPECT_EQ(fillPlaceholders(c.text, {{"digits", "7, 2"}, {"title", "Bramble"}}), c.filled)
            << c.text;
}

TEST(BundledTexts, TheBaseNamesEveryDigitAsADistinctWord) {
    engine::headless::Harness h;
    std::set<std::string> words;
    for (char d = '0'; d <= '9'; ++d) {
        const std::string key = std::string("digit.") + d;
        const std::string word = uiText(key);
        // A missing text comes back as its own key, so a result that differs from the key shows
        // that a text was found.
        EXPECT_NE(word, key);
        EXPECT_EQ(word.find_first_of("0123456789"), std::string::npos) << word;
        words.insert(word);
    }
    // A set drops duplicates, so ten entries mean that no two digits share a word.
    EXPECT_EQ(words.size(), 10u);
    for (const char* key :
         {"language.name", "window.title", "page.loading", "page.no_wasm", "page.missing_file"})
        EXPECT_NE(uiText(key), key);
    EXPECT_TRUE(h.errors().empty());
}

}  // namespace
