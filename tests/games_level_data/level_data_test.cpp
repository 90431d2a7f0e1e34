// The level data reader: keys, order, value rules, fresh reads, and what a broken file gives.

#include "games/parts/level_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_constants.h"
#include "engine/headless/harness.h"
#include "tests/games_level_data/plist_fixture.h"

namespace {

using fixture::dict;
using fixture::integer;
using fixture::string;

// Feeds small property lists to the puzzle and spelling readers and checks what they return and
// which error lines they leave. Each test writes GetData.plist into the fixture's temporary
// folder, calls a reader directly and compares the returned optional with the harness's error
// list. The constructor makes that folder the only search path, so a test must write the file
// before the read that needs it. Errors pile up during a test, so the tests that go through
// several broken files clear the list between reads.
class LevelDataTest : public ::testing::Test {
  protected:
    LevelDataTest() {
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        // Only the fixture folder: the bundled data file must not stand in for a missing one.
        options.searchPaths = {dir.path()};
        // Built here rather than in an initialiser because the options need the folder's path
        // first.
        harness = std::make_unique<engine::headless::Harness>(options);
    }

    /// Error lines that mention `what`.
    int errorsMentioning(const std::string& what) const {
        // Counts lines, not occurrences: a line holding the text twice adds one. Tests pair this
        // with the size of the whole list to show that no other error was logged.
        int n = 0;
        for (const auto& line : harness->errors())
            if (line.find(what) != std::string::npos) ++n;
        return n;
    }

    // Declared before the harness so that it is constructed first and destroyed last; the harness
    // searches this folder for as long as it lives.
    fixture::TempDir dir;
    std::unique_ptr<engine::headless::Harness> harness;
};

// ---- Puzzle reading ----------------------------------------------------------------------

TEST_F(LevelDataTest, PiecesAreReadByNumberWhateverTheFileOrder) {
    // Piece p sits at (10p, 10p + 1) and the keys are written 4, 2, 5, 1, 3. A reader that went by
    // file order would put (40, 41) into the first target.
    dir.write("GetData.plist",
              fixture::file({{"level_3_main", dict({{"4", fixture::piece(40, 41)},
                                                    {"2", fixture::piece(20, 21)},
                                                    {"5", fixture::piece(50, 51)},
                                                    {"1", fixture::piece(10, 11)},
                                                    {"3", fixture::piece(30, 31)}})}}));
    auto level = level_data::readPuzzleLevel(3, 1.0f, 1.0f);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->pieceCount, 5);
    ASSERT_EQ(level->targets.size(), 5u);
    // Piece numbers start at 1 and the targets at 0, so piece 3 is targets[2] and must be (30,
    // 31).
    for (int p = 1; p <= 5; ++p) {
        // Each target is an optional of its own, so it has to be checked before the next line
        // dereferences it.
        ASSERT_TRUE(level->targets[p - 1]) << "piece " << p;
        EXPECT_EQ(*level->targets[p - 1],
                  (engine::Vec2{10.0f * static_cast<float>(p), 10.0f * static_cast<float>(p) + 1}))
            << p;
    }
    EXPECT_TRUE(harness->errors().empty());
}

TEST_F(LevelDataTest, PlacesAreDesignUnitsTimesTheFactorsAndLeavesFollowTheIntegerRule) {
    // The four pieces cover plain integers, text that starts with a number, text without one
    // beside an absent Y, and a dictionary with no keys at all.
    dir.write("GetData.plist",
              fixture::file({{"level_1_main",
                              dict({{"1", fixture::piece(384, 512)},
                                    {"2", dict({{"X", string("120")}, {"Y", string("-7px")}})},
                                    {"3", dict({{"X", string("abc")}})},
                                    {"4", dict({})}})}}));
    struct Case {
        float sx, sy;
    };
    // The factors are exact in binary, so the products can be compared with ==. With 1.25 and
    // 0.75, piece 1 lands at (480, 384) and piece 2 at (150, -5.25): the scaled place is not
    // rounded back to whole units.
    for (Case c : {Case{1, 1}, Case{0.5f, 2}, Case{1.25f, 0.75f}}) {
        auto level = level_data::readPuzzleLevel(1, c.sx, c.sy);
        ASSERT_TRUE(level);
        EXPECT_EQ(*level->targets[0], (engine::Vec2{384 * c.sx, 512 * c.sy}));
        // A string holding digits reads like an integer; trailing text is ignored.
        EXPECT_EQ(*level->targets[1], (engine::Vec2{120 * c.sx, -7 * c.sy}));
        // Text that is no number, and absent keys, read 0.
        EXPECT_EQ(*level->targets[2], (engine::Vec2{0, 0}));
        EXPECT_EQ(*level->targets[3], (engine::Vec2{0, 0}));
    }
    // A leaf that reads as 0 is not an error; the piece still counts as present.
    EXPECT_TRUE(harness->errors().empty());
}

// A leaf is read as text by the decimal rule, so <true/> and <false/> hold no number: 0.
TEST_F(LevelDataTest, ATrueOrFalseLeafReadsZero) {
    dir.write(
        "GetData.plist",
        fixture::file({{"level_1_main", dict({{"1", dict({{"X", "<true/>"}, {"Y", "<false/>"}})}})},
                       {"item_1", dict({{"1", dict({{"1", "<true/>"}, {"2", integer(5)}})},
                                        {"2", dict({{"1", "<false/>"}})}})}}));
    auto level = level_data::readPuzzleLevel(1, 1, 1);
    ASSERT_TRUE(level);
    EXPECT_EQ(*level->targets[0], (engine::Vec2{0, 0}));
    auto item = level_data::readSpellingItem(1);
    ASSERT_TRUE(item);
    // The 5 in the next slot shows that a leaf without a number costs only its own slot, not the
    // rest of the word.
    EXPECT_EQ(item->upper[0], 0);
    EXPECT_EQ(item->upper[1], 5);
    EXPECT_EQ(item->lower[0], 0);
    EXPECT_TRUE(harness->errors().empty());
}

TEST_F(LevelDataTest, AnEditToTheFileShowsAtTheNextRead) {
    dir.write(
        "GetData.plist",
        fixture::file({{"level_2_main", fixture::level({{1, 2}})},
                       {"item_2", dict({{"1", dict({{"1", integer(4)}})}, {"2", dict({})}})}}));
    EXPECT_EQ(level_data::readPuzzleLevel(2, 1, 1)->pieceCount, 1);
    EXPECT_EQ(level_data::readSpellingItem(2)->upper[0], 4);

    // Overwrites the file while the same harness keeps running. If either reader kept the first
    // parse, the checks below would still see one piece and the letter 4.
    dir.write(
        "GetData.plist",
        fixture::file({{"level_2_main", fixture::level({{5, 6}, {7, 8}})},
                       {"item_2", dict({{"1", dict({{"1", integer(9)}})}, {"2", dict({})}})}}));
    auto level = level_data::readPuzzleLevel(2, 1, 1);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->pieceCount, 2);
    EXPECT_EQ(*level->targets[1], (engine::Vec2{7, 8}));
    EXPECT_EQ(level_data::readSpellingItem(2)->upper[0], 9);
}

TEST_F(LevelDataTest, ALevelHasOneToNinePieces) {
    std::vector<std::pair<int, int>> places;
    // Makes ten places, one more than a level may have; the nine-piece level below takes the first
    // nine of them.
    for (int p = 1; p <= 10; ++p) places.emplace_back(p, p);
    dir.write("GetData.plist",
              fixture::file({{"level_9_main", fixture::level({places.begin(), places.begin() + 9})},
                             {"level_10_main", fixture::level(places)},
                             {"level_11_main", dict({})}}));
    // Too few and too many pieces end differently: an empty level is returned with a count of 0
    // and an error, while ten pieces return nothing.
    auto empty = level_data::readPuzzleLevel(11, 1, 1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->pieceCount, 0);
    EXPECT_EQ(errorsMentioning("\"level_11_main\" has no pieces"), 1);
    // Without this the line about the empty level would fail the check that nine pieces log
    // nothing.
    harness->errors().clear();

    auto nine = level_data::readPuzzleLevel(9, 1, 1);
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->pieceCount, 9);
    EXPECT_TRUE(harness->errors().empty());

    EXPECT_FALSE(level_data::readPuzzleLevel(10, 1, 1));
    ASSERT_EQ(harness->errors().size(), 1u);
    EXPECT_EQ(errorsMentioning("\"level_10_main\" has 10 pieces"), 1);
}

// Every way the file can lack what the puzzle reads: nothing is returned (or the piece is
// missing), with exactly one error line naming what is missing.
TEST_F(LevelDataTest, AMissingPartIsOneClearError) {
    struct Case {
        const char* what;
        std::string file;  // empty: no file at all
        std::string mentions;
        // Whether a level comes back in spite of the error.
        bool levelRead;
    };
    // The cases go from the whole file down to one piece. The first six lose the level itself and
    // return nothing; the last two lose only piece 2 and return a level with a gap. In "piece
    // missing" the keys are 1 and 3: the count is the number of entries, 2, so the reader looks
    // for "1" and "2" and reports "2".
    const Case cases[] = {
        {"no file", "", "\"GetData.plist\" not found", false},
        {"not a property list", "<plist><dict><key>Image</key>", "\"GetData.plist\" cannot be read",
         false},
        {"no Image", fixture::plist(dict({{"Images", dict({})}})), "no \"Image\" dictionary",
         false},
        {"Image not a dictionary", fixture::plist(dict({{"Image", integer(3)}})),
         "no \"Image\" dictionary", false},
        {"no level", fixture::file({{"level_1_main", fixture::level({{1, 1}})}}),
         "no \"level_4_main\"", false},
        {"level not a dictionary", fixture::file({{"level_4_main", string("1")}}),
         "no \"level_4_main\"", false},
        {"piece missing",
         fixture::file(
             {{"level_4_main", dict({{"1", fixture::piece(1, 2)}, {"3", fixture::piece(3, 4)}})}}),
         "\"level_4_main\" has no piece entry \"2\"", true},
        {"piece not a dictionary",
         fixture::file({{"level_4_main", dict({{"1", fixture::piece(1, 2)}, {"2", integer(5)}})}}),
         "\"level_4_main\" has no piece entry \"2\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness->errors().clear();
        // The file of the case before stays on disk, so a case without a file has to remove it.
        if (c.file.empty())
            dir.remove("GetData.plist");
        else
            dir.write("GetData.plist", c.file);
        auto level = level_data::readPuzzleLevel(4, 1, 1);
        // Stops here on an empty list, because the message on the next line calls front().
        ASSERT_EQ(harness->errors().size(), 1u);
        EXPECT_EQ(errorsMentioning(c.mentions), 1) << harness->errors().front();
        EXPECT_EQ(level.has_value(), c.levelRead);
        if (level) {
            EXPECT_EQ(level->pieceCount, 2);
            EXPECT_EQ(*level->targets[0], (engine::Vec2{1, 2}));
            // The count stays 2 although this target is empty, so code that loops up to pieceCount
            // must check each target before using it.
            EXPECT_FALSE(level->targets[1]);
        }
    }
}

// ---- Spelling reading --------------------------------------------------------------------

TEST_F(LevelDataTest, WordSlotsAreReadPositionallyWithMissingKeysAsZero) {
    // Word "2" stands before word "1" and its letters are out of order. Key "8" lies past the
    // seven slots and "other" is no word; both are passed over without an error.
    dir.write("GetData.plist", fixture::file({{"item_5", dict({{"2", dict({{"7", integer(3)},
                                                                           {"1", string("12")},
                                                                           {"3", string("-3")},
                                                                           {"2", string("0")},
                                                                           {"8", integer(99)}})},
                                                               {"1", dict({{"1", integer(1)},
                                                                           {"2", integer(2)},
                                                                           {"3", integer(3)},
                                                                           {"4", integer(4)}})},
                                                               {"other", integer(1)}})}}));
    auto item = level_data::readSpellingItem(5);
    ASSERT_TRUE(item);
    // Letter key k fills slot k - 1, so keys 1 to 4 fill the first four slots and the rest stay 0.
    EXPECT_EQ(item->upper, (std::array<int, 7>{1, 2, 3, 4, 0, 0, 0}));
    // Values are handed over as read; the screen treats 0 and below as no letter.
    EXPECT_EQ(item->lower, (std::array<int, 7>{12, 0, -3, 0, 0, 0, 3}));
    EXPECT_TRUE(harness->errors().empty());
}

TEST_F(LevelDataTest, AWordsAnimalEntryIsReadWithinTheAnimalsAndReportedOutside) {
    struct Case {
        const char* what;
        std::string animal;  // the upper word's "animal" entry; empty: none
        // The expected upperAnimal. 0 stands for no animal, both when the entry is absent and when
        // it is refused.
        int read;
        bool reported;
    };
    // Covers both ends of the range 1 to 18 and the values just outside. An absent entry and a
    // written "0" both give 0, but only the written one is reported; "lion" is refused in the same
    // way.
    const Case cases[] = {
        {"absent", "", 0, false},
        {"first animal", "1", 1, false},
        {"last animal", "18", 18, false},
        {"zero", "0", 0, true},
        {"past the animals", "19", 0, true},
        {"not a number", "lion", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness->errors().clear();
        std::vector<std::pair<std::string, std::string>> upper = {{"1", integer(4)}};
        // An empty string here leaves the key out altogether instead of writing an empty value.
        if (!c.animal.empty()) upper.push_back({"animal", string(c.animal)});
        dir.write(
            "GetData.plist",
            fixture::file(
                {{"item_4", dict({{"1", dict(upper)},
                                  {"2", dict({{"1", integer(2)}, {"animal", integer(9)}})}})}}));
        auto item = level_data::readSpellingItem(4);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->upperAnimal, c.read);
        // The lower word holds 9 in every case, so a refused upper animal must not disturb it, nor
        // the upper word's letters.
        EXPECT_EQ(item->lowerAnimal, 9);
        EXPECT_EQ(item->upper[0], 4);
        EXPECT_EQ(errorsMentioning("\"item_4\" word \"1\" names animal"), c.reported ? 1 : 0);
        EXPECT_EQ(harness->errors().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(LevelDataTest, ASpellingItemLackingPartsIsOneClearErrorEach) {
    struct Case {
        const char* what;
        std::string file;
        std::string mentions;
        // Whether an item comes back in spite of the error.
        bool itemRead;
    };
    // Only a missing word still gives an item; without the file, the Image dictionary or the
    // item's own entry there is nothing to return.
    const Case cases[] = {
        {"no file", "", "\"GetData.plist\" not found", false},
        {"no Image", fixture::plist(dict({})), "no \"Image\" dictionary", false},
        {"no item", fixture::file({{"item_1", dict({})}}), "no \"item_2\"", false},
        {"no second word", fixture::file({{"item_2", dict({{"1", dict({{"1", integer(6)}})}})}}),
         "\"item_2\" has no word entry \"2\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness->errors().clear();
        if (c.file.empty())
            dir.remove("GetData.plist");
        else
            dir.write("GetData.plist", c.file);
        auto item = level_data::readSpellingItem(2);
        ASSERT_EQ(harness->errors().size(), 1u);
        EXPECT_EQ(errorsMentioning(c.mentions), 1) << harness->errors().front();
        ASSERT_EQ(item.has_value(), c.itemRead);
        if (item) {
            EXPECT_EQ(item->upper[0], 6);
            // A missing word reads as seven zeros, the same as a word with no letters; only the
            // error line tells the two apart.
            EXPECT_EQ(item->lower, (std::array<int, 7>{}));
        }
    }
}

}  // namespace
