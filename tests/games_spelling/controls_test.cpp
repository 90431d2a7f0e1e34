// The sound buttons, the next and back controls, the back key, and the touch gate they share.

#include "app/game_constants.h"
#include "spelling_fixture.h"

namespace spelling_test {
namespace {

using engine::Sprite;

const Codes kCat{3, 1, 20, 0, 0, 0, 0};
const Codes kFrog{6, 18, 15, 7, 0, 0, 0};

std::map<int, Item> nineItems() {
    std::map<int, Item> items;
    for (int k = 1; k <= kSpellingItemCount; ++k) items[k] = {kCat, kFrog};
    return items;
}

TEST_F(SpellingTest, SoundButtonsPlayTheirRecordingAfterAPause) {
    struct Case {
        Sprite* Spalling_level::*button;
        const char* recording;  // item 3: animals 5 (upper) and 6 (lower)
    };
    const Case cases[] = {
        {&Spalling_level::upperSoundButton, "sound_1_5.mp3"},
        {&Spalling_level::upperSoundButton1, "sound_2_5.mp3"},
        {&Spalling_level::lowerSoundButton, "sound_1_6.mp3"},
        {&Spalling_level::lowerSoundButton1, "sound_2_6.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        start(3, nineItems());
        Sprite* button = screen().*c.button;
        h().tap(centre(button));
        EXPECT_EQ(h().soundsPlayed(), std::vector<std::string>{"button_more.mp3"});
        EXPECT_TRUE(screen().touchLocked);
        h().advance(0.15);
        EXPECT_LT(button->getScaleX(), 1.0f);  // the slow pulse is under way
        h().advance(0.25);
        EXPECT_EQ(h().soundsPlayed(), (std::vector<std::string>{"button_more.mp3", c.recording}));
        EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f);
    }
}

// A language pack whose word for an animal does not fit the slots gives the animal's place to
// another: the word's "animal" entry names it, and its buttons play that animal's recordings.
TEST_F(SpellingTest, AWordsAnimalEntryChoosesWhoseRecordingsItsButtonsPlay) {
    std::map<int, Item> items = nineItems();
    items[3].upperAnimal = 2;
    items[3].lowerAnimal = 17;
    struct Case {
        Sprite* Spalling_level::*button;
        const char* recording;
    };
    const Case cases[] = {
        {&Spalling_level::upperSoundButton, "sound_1_2.mp3"},
        {&Spalling_level::upperSoundButton1, "sound_2_2.mp3"},
        {&Spalling_level::lowerSoundButton, "sound_1_17.mp3"},
        {&Spalling_level::lowerSoundButton1, "sound_2_17.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        start(3, items);
        EXPECT_EQ(screen().upperAnimal, 2);
        EXPECT_EQ(screen().lowerAnimal, 17);
        h().tap(centre(screen().*c.button));
        h().advance(0.4);
        EXPECT_EQ(h().soundsPlayed(), (std::vector<std::string>{"button_more.mp3", c.recording}));
    }
}

TEST_F(SpellingTest, NothingRespondsForTwoSecondsAfterASoundButton) {
    start(1, nineItems());
    Spalling_level& s = screen();
    h().tap(centre(s.upperSoundButton));
    h().advance(1.0);
    h().tap(centre(s.lowerSoundButton1));
    h().tap(centre(s.nextButton));
    h().touchBegan(centre(s.upperTiles[1]));
    h().frames(1);
    EXPECT_EQ(s.liftedUpper, 0);
    h().touchEnded(centre(s.upperTiles[1]));
    h().advance(0.5);
    EXPECT_EQ(timesPlayed("button_more.mp3"), 1);
    EXPECT_EQ(timesPlayed("button-17.mp3"), 0);
    EXPECT_EQ(timesPlayed("arrow.mp3"), 0);
    EXPECT_EQ(timesPlayed("sound_2_2.mp3"), 0);

    h().advance(0.6);  // 2.1 s after the press
    EXPECT_FALSE(s.touchLocked);
    h().tap(centre(s.lowerSoundButton1));
    h().advance(0.5);
    EXPECT_EQ(timesPlayed("sound_2_2.mp3"), 1);
}

// Next and back step the item at once and build the new item's screen 0.4 s later; at a bound
// the dimmed control does nothing.
TEST_F(SpellingTest, NextAndBackStepThroughTheItems) {
    struct Case {
        int from;
        bool next;
        int to;              // == from: the press is ignored
        int pressedOpacity;  // of the pressed control right after the press
    };
    const Case cases[] = {
        {2, false, 1, 150}, {8, true, 9, 150},  {5, true, 6, 255},
        {9, false, 8, 255}, {1, false, 1, 150}, {9, true, 9, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << (c.next ? " next" : " back"));
        start(c.from, nineItems());
        Spalling_level* before = &screen();
        Sprite* pressed = c.next ? before->nextButton : before->backButton;
        Sprite* other = c.next ? before->backButton : before->nextButton;
        h().tap(centre(pressed));
        EXPECT_EQ(splling_int, c.to);
        EXPECT_EQ(pressed->getOpacity(), c.pressedOpacity);
        if (c.to == c.from) {
            EXPECT_TRUE(h().soundsPlayed().empty());
            EXPECT_FALSE(before->touchLocked);
            h().advance(1.0);
            EXPECT_EQ(&screen(), before);
            continue;
        }
        EXPECT_EQ(other->getOpacity(), 255);
        EXPECT_EQ(h().soundsPlayed(), std::vector<std::string>{"button-17.mp3"});
        h().advance(0.3);
        EXPECT_EQ(&screen(), before);
        h().advance(0.15);
        Spalling_level& after = screen();
        EXPECT_NE(&after, before);
        EXPECT_EQ(after.upperPicture->pictureName(), "animal_" + std::to_string(c.to) + "_1.png");
        EXPECT_EQ(after.upperAnimal, 2 * c.to - 1);
        EXPECT_EQ(after.nextButton->getOpacity(), c.to == kSpellingItemCount ? 150 : 255);
        EXPECT_EQ(after.backButton->getOpacity(), c.to == 1 ? 150 : 255);
        EXPECT_FALSE(after.touchLocked);
    }
}

TEST_F(SpellingTest, BackKeyOpensOneExitPopup) {
    start(1, nineItems());
    Spalling_level& s = screen();
    h().keyRelease();
    h().frames(1);
    h().keyRelease();
    h().frames(1);
    EXPECT_TRUE(isEndPopShow);
    int popups = 0;
    for (engine::Node* child : s.getChildren()) {
        if (std::string(child->className()) == "ExitPopoupView") {
            ++popups;
            EXPECT_EQ(child->getLocalZOrder(), 1000);
        }
    }
    EXPECT_EQ(popups, 1);

    // While it shows, presses do nothing.
    h().tap(centre(s.upperSoundButton));
    h().advance(0.5);
    EXPECT_EQ(timesPlayed("button_more.mp3"), 0);
    EXPECT_FALSE(s.touchLocked);
}

}  // namespace
}  // namespace spelling_test
