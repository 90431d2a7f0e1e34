// Building the spelling screen: layout, letters as tags and opacity, the item's animals, the
// shuffle of the home spots, and level data that lacks an item or a word.

#include <algorithm>
#include <set>
#include <tuple>

#include "app/game_constants.h"
#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/platform.h"
#include "spelling_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_random.h"

namespace spelling_test {
namespace {

using engine::Sprite;

// Words are seven codes long, and position j of the screen reads index j − 1. A code of 1 or more
// is a letter and the trailing zeros are positions without one, so these two words count 3 and 4
// letters in the tests below.
const Codes kCat{3, 1, 20, 0, 0, 0, 0};
const Codes kFrog{6, 18, 15, 7, 0, 0, 0};

TEST_F(SpellingTest, LaysOutTheScreenAsDesigned) {
    start(1, {{1, {kCat, kFrog}}});
    Spalling_level& s = screen();

    struct Expected {
        const Sprite* sprite;
        const char* picture;
        Vec2 position;
        int z;
    };
    const Expected pieces[] = {
        {s.bgSprite, "selling_bg_ipad.png", {384, 512}, 1},
        {s.upperPicture, "animal_1_1.png", {171, 670}, 1},
        {s.lowerPicture, "animal_1_2.png", {174, 270}, 1},
        {s.nextButton, "next button.png", {552, 865}, 1},
        {s.backButton, "back button.png", {239, 865}, 1},
        {s.upperSoundButton, "spalling_sound_btn.png", {700, 565}, 1},
        {s.upperSoundButton1, "spalling_sound_btn1.png", {625, 565}, 1},
        {s.lowerSoundButton, "spalling_sound_btn.png", {700, 150}, 1},
        {s.lowerSoundButton1, "spalling_sound_btn1.png", {625, 150}, 1},
    };
    for (const Expected& e : pieces) {
        SCOPED_TRACE(e.picture);
        // A fatal check, because the lines after it dereference the sprite: a missing piece ends
        // the test under its picture's name instead of crashing it.
        ASSERT_NE(e.sprite, nullptr);
        EXPECT_EQ(e.sprite->pictureName(), e.picture);
        EXPECT_EQ(e.sprite->getPosition(), e.position);
        EXPECT_EQ(e.sprite->getLocalZOrder(), e.z);
        EXPECT_EQ(e.sprite->getParent(), &s);
    }

    const Vec2 upperSlots[] = {{60, 475},  {170, 475}, {280, 475}, {390, 475},
                               {500, 475}, {610, 475}, {720, 475}};
    // The upper word's lower row clear of the sound buttons' boxes (their tops at y 607).
    const Vec2 upperHomes[] = {{380, 751}, {490, 751}, {600, 751}, {710, 751},
                               {365, 655}, {475, 655}, {585, 655}};
    const Vec2 lowerHomes[] = {{365, 365}, {475, 365}, {585, 365}, {695, 365},
                               {435, 240}, {545, 240}, {655, 240}};
    // The screen's arrays are used from index 1 to 7 while the expected tables start at 0, hence j
    // − 1 on one side only.
    for (int j = 1; j <= 7; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(s.upperSlotPos[j], upperSlots[j - 1]);
        // The lower slots stand in the same columns as the upper ones, so only their y, 65,
        // differs.
        EXPECT_EQ(s.lowerSlotPos[j], (Vec2{upperSlots[j - 1].x, 65}));
        EXPECT_EQ(s.upperHomePos[j], upperHomes[j - 1]);
        EXPECT_EQ(s.lowerHomePos[j], lowerHomes[j - 1]);
        EXPECT_EQ(s.upperSlots[j]->getPosition(), s.upperSlotPos[j]);
        EXPECT_EQ(s.lowerSlots[j]->pictureName(), "spalling_box.png");
        EXPECT_EQ(s.upperTiles[j]->getLocalZOrder(), 100);
    }
    // No child may carry tag 0. A letter's tag is its code × 10, so a position with code 0 needs
    // some other tag than that product.
    EXPECT_EQ(s.getChildByTag(0), nullptr);
}

TEST_F(SpellingTest, LettersBecomeTagsAndOpacity) {
    start(1, {{1, {kCat, kFrog}}});
    Spalling_level& s = screen();
    EXPECT_EQ(s.upperCount, 3);
    EXPECT_EQ(s.lowerCount, 4);

    // Seven values go into the set, one for each j, so it can equal 1 to 7 at the end only if no
    // home spot is used twice.
    std::set<int> homeSpots;
    for (int j = 1; j <= 7; ++j) {
        SCOPED_TRACE(j);
        homeSpots.insert(s.tileOrder[j]);
        for (auto [slots, tiles, homes, codes] :
             {std::tuple{s.upperSlots, s.upperTiles, s.upperHomePos, kCat},
              std::tuple{s.lowerSlots, s.lowerTiles, s.lowerHomePos, kFrog}}) {
            const int code = codes[j - 1];
            if (code >= 1) {
                EXPECT_EQ(tiles[j]->pictureName(), "splling_" + std::to_string(code) + ".png");
                // A tile and its slot carry the same tag: the third letter of kCat, code 20, gives
                // both of them 200.
                EXPECT_EQ(tiles[j]->getTag(), code * 10);
                EXPECT_EQ(slots[j]->getTag(), code * 10);
                EXPECT_EQ(tiles[j]->getOpacity(), 255);
                EXPECT_EQ(slots[j]->getOpacity(), 255);
                // One shuffle serves both words. If tileOrder[1] is 5, the first upper tile starts
                // at the fifth upper home, (365, 655), and the first lower tile at the fifth lower
                // home, (435, 240).
                EXPECT_EQ(tiles[j]->getPosition(), homes[s.tileOrder[j]]);
            } else {
                // A position without a letter still has its sprites, so all seven indices can be
                // dereferenced. The tile keeps the first letter's picture but is transparent and
                // placed far outside the layout; the slot is only made transparent.
                EXPECT_EQ(tiles[j]->pictureName(), "splling_1.png");
                EXPECT_EQ(tiles[j]->getOpacity(), 0);
                EXPECT_EQ(slots[j]->getOpacity(), 0);
                EXPECT_EQ(tiles[j]->getPosition(), (Vec2{150000, 250000}));
            }
            EXPECT_EQ(tiles[j]->getScaleX(), 1.0f);
        }
    }
    EXPECT_EQ(homeSpots, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(SpellingTest, SlotCodesBelowOneAreEmpty) {
    // The one letter sits at position 3 behind a zero and a negative code, so a count of 1 shows
    // that letters are counted wherever they stand, not up to the first gap.
    start(1, {{1, {Codes{0, -3, 12, 0, 0, 0, 0}, kFrog}}});
    Spalling_level& s = screen();
    EXPECT_EQ(s.upperCount, 1);
    EXPECT_EQ(s.upperSlots[2]->getOpacity(), 0);
    EXPECT_EQ(s.upperTiles[3]->pictureName(), "splling_12.png");
}

// A code whose tag would reach the balloons' tags (or overflow) cannot be a letter: reported,
// every such position of the item in one line, and read as no letter, so no tile can be taken
// for a balloon.
TEST_F(SpellingTest, LetterCodesTooLargeForATagAreReportedAndEmpty) {
    // 2147483647 × 10 does not fit an int, and 900000 × 10 is exactly 9000000, the base of the
    // balloons' tags. Code 3 beside them must still become a letter, with tag 30.
    start(1, {{1, {Codes{2147483647, 900000, 3, 0, 0, 0, 0}, kFrog}}});
    Spalling_level& s = screen();
    EXPECT_EQ(s.upperCount, 1);
    for (int j : {1, 2}) {
        SCOPED_TRACE(j);
        EXPECT_EQ(s.upperSlots[j]->getOpacity(), 0);
        EXPECT_EQ(s.upperTiles[j]->getOpacity(), 0);
        // The seventh code of kFrog is 0, so that tile is an ordinary empty one; comparing with it
        // avoids repeating the placeholder's number here.
        EXPECT_EQ(s.upperTiles[j]->getTag(), s.lowerTiles[7]->getTag()) << "a placeholder";
    }
    EXPECT_EQ(s.upperTiles[3]->getTag(), 30);
    std::vector<std::string> reports;
    for (const std::string& line : h().errors()) {
        if (line.find("letter code") != std::string::npos) reports.push_back(line);
    }
    ASSERT_EQ(reports.size(), 1u);
    for (const char* part :
         {"\"item_1\"", "word \"1\" position 1: 2147483647", "word \"1\" position 2: 900000"}) {
        EXPECT_NE(reports[0].find(part), std::string::npos) << reports[0];
    }
    // Runs over the whole screen, not just the tiles, while no balloon has been created yet.
    for (engine::Node* child : s.getChildren()) EXPECT_LT(child->getTag(), 9000000);
}

// Item k pairs animals 2k − 1 and 2k; the pictures carry the item number; the back and next
// controls are dimmed at the two ends.
TEST_F(SpellingTest, ItemsPairTwoAnimalsAndDimTheBounds) {
    struct Case {
        int item, upperAnimal, lowerAnimal, next, back;
    };
    for (const Case c :
         {Case{1, 1, 2, 255, 150}, Case{5, 9, 10, 255, 255}, Case{9, 17, 18, 150, 255}}) {
        SCOPED_TRACE(c.item);
        startBundled(c.item);
        Spalling_level& s = screen();
        EXPECT_EQ(s.upperAnimal, c.upperAnimal);
        EXPECT_EQ(s.lowerAnimal, c.lowerAnimal);
        // The item number names the picture, not the animal number: item 5 shows animal_5_1.png
        // although its upper animal is 9.
        EXPECT_EQ(s.upperPicture->pictureName(), "animal_" + std::to_string(c.item) + "_1.png");
        EXPECT_EQ(s.nextButton->getOpacity(), c.next);
        EXPECT_EQ(s.backButton->getOpacity(), c.back);
    }
}

TEST_F(SpellingTest, CreationClearsRectAdsAndCachesAnInterstitial) {
    start(1, {{1, {kCat, kFrog}}});
    Spalling_level& s = screen();
    // The fallback is true, so a key that was never written would fail here; only a stored false
    // passes.
    EXPECT_FALSE(h().engine().store().getBool("rectads", true));
    bool cached = false;
    for (const auto& e : h().events("host")) cached |= e.get("call") == "cacheInterstitial";
    EXPECT_TRUE(cached);
    ASSERT_NE(s.settingsPanel, nullptr);
    EXPECT_STREQ(s.settingsPanel->className(), "setting_penal");
    EXPECT_EQ(s.settingsPanel->getLocalZOrder(), 10000);
    EXPECT_TRUE(h().soundsPlayed().empty());
}

// What the level data lacks is reported once, by name, and reads as a word without letters.
TEST_F(SpellingTest, MissingItemOrWordIsReportedAndReadsEmpty) {
    struct Case {
        const char* what;
        int item;
        std::map<int, Item> items;
        const char* mentioned;
        int upperCount, lowerCount;
    };
    // The first case asks for item 3 when the data holds only item 1, which empties both words. In
    // the other two, the word that is present must still load in full.
    const Case cases[] = {
        {"item", 3, {{1, {kCat, kFrog}}}, "item_3", 0, 0},
        {"upper word", 1, {{1, {std::nullopt, kFrog}}}, "item_1", 0, 4},
        {"lower word", 1, {{1, {kCat, std::nullopt}}}, "item_1", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.item, c.items);
        Spalling_level& s = screen();
        EXPECT_EQ(s.upperCount, c.upperCount);
        EXPECT_EQ(s.lowerCount, c.lowerCount);
        int reports = 0;
        for (const std::string& line : h().errors()) {
            // Adds 1 for each line that names the item, so a second report of the same gap would
            // make the count 2.
            reports += line.find(c.mentioned) != std::string::npos;
        }
        EXPECT_EQ(reports, 1);
        // Words without letters must not set off the celebration when the screen is built, even
        // when both are empty as in the first case.
        EXPECT_EQ(s.celebrationState, 0);
    }
}

TEST_F(SpellingTest, MissingLevelDataFileIsReported) {
    engine::headless::HarnessOptions options;
    options.design = kDesignSize;
    options.searchPaths = {std::filesystem::temp_directory_path().string() + "/bt_no_such_dir"};
    engine::headless::Harness harness(std::move(options));
    bt_test::openScreen(harness, Route::Spelling);
    int reports = 0;
    for (const std::string& line : harness.errors()) {
        reports += line.find("GetData.plist") != std::string::npos;
    }
    EXPECT_EQ(reports, 1);
}

// ---- The shuffle of the home spots --------------------------------------------------------

TEST(SpellingShuffle, RedrawsOnlyTheRepeatsAndKeepsTheLowerIndex) {
    resetSharedState();
    engine::headless::HeadlessBackend backend;
    auto random = std::make_unique<ScriptedRandom>();
    // Taken before the generator is moved into the options and on into the engine, which then owns
    // it; the pointer is good only while the engine lives.
    ScriptedRandom* draws = random.get();
    engine::EngineOptions options;
    options.searchPaths = {BT_ASSETS_DIR};
    options.random = std::move(random);
    engine::Engine engine(backend, std::move(options));

    auto layer = Spalling_level::create();
    ASSERT_NE(layer, nullptr);
    // Creating the screen already shuffles, so the order and its flags are cleared to let the call
    // below start from nothing.
    std::fill(std::begin(layer->tileOrder), std::end(layer->tileOrder), 0);
    std::fill(std::begin(layer->tileOrderSet), std::end(layer->tileOrderSet), false);

    // Round 1 draws 1, 1, 3: entry 2 repeats entry 1 and is cleared. Round 2 draws once per
    // entry again; only entry 2 takes its draw (2), the others keep theirs.
    draws->values = {0, 3, 2, 5, 4, 0};
    // Restarts the script, so that the count below covers this shuffle alone.
    draws->used = 0;
    // With three entries a draw d stands for d mod 3 + 1: 0, 3, 2 give 1, 1, 3 and then 5, 4, 0
    // give 3, 2, 1.
    layer->Rendome_number(3, 1);
    EXPECT_EQ(layer->tileOrder[1], 1);
    EXPECT_EQ(layer->tileOrder[2], 2);
    EXPECT_EQ(layer->tileOrder[3], 3);
    // Two rounds of three draws; no third round follows once the entries differ.
    EXPECT_EQ(draws->used, 6u);
    // The last draw of round 2 is recorded although entry 3 kept its 3 and did not use it.
    EXPECT_EQ(layer->lastDraw, 1);
    EXPECT_EQ(layer->duplicateCount, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(layer->tileOrderSet[i]);
    // Entries past the requested three stay untouched.
    EXPECT_FALSE(layer->tileOrderSet[4]);
}

TEST(SpellingShuffle, AnyDrawsGiveAPermutationOfSeven) {
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        resetSharedState();
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        options.seed = seed;
        engine::headless::Harness harness(std::move(options));
        auto layer = Spalling_level::create();
        ASSERT_NE(layer, nullptr);
        // The range is half open: it takes indices 1 to 7 and leaves out the unused index 0. Seven
        // entries that form this set cannot contain a repeat.
        std::set<int> spots(layer->tileOrder + 1, layer->tileOrder + 8);
        EXPECT_EQ(spots, (std::set<int>{1, 2, 3, 4, 5, 6, 7})) << "seed " << seed;
    }
}

}  // namespace
}  // namespace spelling_test
