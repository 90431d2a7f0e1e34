// The play-item chooser: the strip of 18 animals, next/back slides and their bounds, play, the
// dragged play button and the back key.

#include "games/play_level.h"

#include <string>

#include "app/game_constants.h"
#include "app/names.h"
#include "app/shared_state.h"
#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/sprite.h"
#include "games/play_area.h"
#include "play_fixture.h"

using engine::headless::worldCentre;

namespace {

// Drives the chooser by taps, drags and key releases on the headless engine, then checks its
// layer's fields, the shared globals and the recorded trace of sounds, logs and scene changes.
// SetUp opens a new chooser before a test body runs and keeps its layer in chooser, which the
// helpers and tests read directly. stepWith changes the page and waits; expectOnPage then checks
// that the page index, play_int and the strip's place agree. The pointer is good only while that
// scene runs, so a test that opens another screen must assign it again.
class PlayLevelTest : public PlayFixture {
  protected:
    play_level* chooser = nullptr;

    void SetUp() override {
        chooser = open<play_level>(Route::PlayChooser);
        // A fatal failure here makes gtest skip the test body, so no test goes on with a null
        // chooser.
        ASSERT_NE(chooser, nullptr);
    }

    /// Taps a button and waits until the slide and its lock are over.
    void stepWith(engine::Sprite* button) {
        tapNode(button);
        // Without this wait the next tap would fall inside the lock and be ignored, and the strip
        // would still be between two pages.
        h.advance(0.5);
    }
    // Takes the page counted from 1, as play_int does, while pageIndex counts from 0. Page 4 means
    // pageIndex 3, play_int 4 and the strip at x = -3 * 768 = -2304. Call it only once the slide
    // is over.
    void expectOnPage(int page) {
        EXPECT_EQ(chooser->pageIndex, page - 1);
        EXPECT_EQ(play_int, page);
        EXPECT_FLOAT_EQ(chooser->itemStrip->getPosition().x,
                        -static_cast<float>(page - 1) * 768.0f);
        EXPECT_FLOAT_EQ(chooser->itemStrip->getPosition().y, 0.0f);
    }
};

TEST_F(PlayLevelTest, BuildsTheStripOfEighteenPagesOnPageOne) {
    struct Row {
        engine::Node* node;
        const char* picture;
        engine::Vec2 position;
        int z;
        std::uint8_t opacity;
    };
    // The back button starts dimmed at 150 because page one has nothing before it.
    const Row rows[] = {
        {chooser->bgSprite, "play_bg_ipad.png", {384, 512}, 1, 255},
        {chooser->panelSprite, "card_panel_objects.png", {396, 556}, 2, 255},
        {chooser->nextButton, "next button.png", {690, 85}, 100, 255},
        {chooser->backButton, "back button.png", {72, 85}, 100, 150},
        {chooser->playButton, "card_paly button.png", {417, 449}, 100, 255},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.picture);
        ASSERT_NE(r.node, nullptr);
        // Rows hold plain nodes so that one table fits them all; the cast is unchecked, so a row
        // added here must be a sprite.
        EXPECT_EQ(static_cast<engine::Sprite*>(r.node)->pictureName(), r.picture);
        EXPECT_EQ(r.node->getParent(), chooser);
        EXPECT_EQ(r.node->getPosition(), r.position);
        EXPECT_EQ(r.node->getLocalZOrder(), r.z);
        EXPECT_EQ(r.node->getOpacity(), r.opacity);
    }
    EXPECT_EQ(chooser->itemStrip->getLocalZOrder(), 100);
    ASSERT_NE(chooser->settingsPanel, nullptr);
    EXPECT_EQ(chooser->settingsPanel->getLocalZOrder(), zorder::kSettingsPanel);
    EXPECT_STREQ(chooser->settingsPanel->className(), "setting_penal");

    for (int i = 1; i <= play_level::kPageCount; ++i) {
        SCOPED_TRACE(i);
        engine::Node* page = chooser->itemPages[i - 1];
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getParent(), chooser->itemStrip);
        // Pages sit side by side inside the strip, so moving the strip alone changes the page:
        // page 18 lies at x = 17 * 768 = 13056.
        EXPECT_EQ(page->getPosition(), engine::Vec2(static_cast<float>(i - 1) * 768.0f, 0));
        EXPECT_EQ(chooser->itemCaptions[i - 1]->pictureName(), numberedName("card_text_%d.png", i));
        EXPECT_EQ(chooser->itemCaptions[i - 1]->getPosition(), engine::Vec2(367, 89));
        EXPECT_EQ(chooser->itemPictures[i - 1]->pictureName(), numberedName("play_item_%d.png", i));
        EXPECT_EQ(chooser->itemPictures[i - 1]->getPosition(), engine::Vec2(426, 510));
        EXPECT_EQ(chooser->itemPictures[i - 1]->getParent(), page);
    }
    EXPECT_FALSE(chooser->touchLocked);
    // The fallback is true, so this passes only if false was really stored under the key.
    EXPECT_FALSE(h.engine().store().getBool("rectads", true));
    EXPECT_TRUE(h.events("host").empty()) << "the chooser makes no host call";
}

TEST_F(PlayLevelTest, AlwaysOpensOnAnimalOneWhateverWasChosenBefore) {
    stepWith(chooser->nextButton);
    stepWith(chooser->nextButton);
    // A value that matches neither page 3, where the steps ended, nor page 1, so the check below
    // shows that opening overwrites it.
    play_int = 7;
    chooser = open<play_level>(Route::PlayChooser);
    expectOnPage(1);
    EXPECT_EQ(chooser->backButton->getOpacity(), 150);
    EXPECT_EQ(chooser->nextButton->getOpacity(), 255);
}

TEST_F(PlayLevelTest, NextSlidesOneWidthWithSoundPulseAndHalfSecondLock) {
    tapNode(chooser->nextButton);
    EXPECT_EQ(play_int, 2);
    EXPECT_EQ(chooser->pageIndex, 1);
    EXPECT_TRUE(chooser->touchLocked);
    EXPECT_EQ(chooser->backButton->getOpacity(), 255);
    EXPECT_EQ(h.soundsPlayed(), std::vector<std::string>{"button-17.mp3"});
    // The tap itself lets frames pass, so the strip has left 0 but not yet reached -768.
    const float midway = chooser->itemStrip->getPosition().x;
    EXPECT_LT(midway, 0.0f);
    EXPECT_GT(midway, -768.0f);
    h.advance(0.5);
    EXPECT_FALSE(chooser->touchLocked);
    expectOnPage(2);
    EXPECT_FLOAT_EQ(chooser->nextButton->getScaleX(), 1.0f) << "the pulse returns to scaleAvg";
}

TEST_F(PlayLevelTest, BackIsOffOnPageOneAndNextIsOffOnPageEighteen) {
    tapNode(chooser->backButton);
    h.advance(0.5);
    expectOnPage(1);
    EXPECT_TRUE(h.soundsPlayed().empty());
    EXPECT_FALSE(chooser->touchLocked);

    // Seventeen steps, from page 2 up to page 18.
    for (int page = 2; page <= 18; ++page) stepWith(chooser->nextButton);
    expectOnPage(18);
    EXPECT_EQ(chooser->nextButton->getOpacity(), 150);
    EXPECT_EQ(chooser->backButton->getOpacity(), 255);
    // The strip's -13056 cancels the page's 13056, leaving the picture at x = 426 against the
    // button's 417, hence the 9.
    EXPECT_EQ(worldCentre(chooser->itemPictures[17]).x, worldCentre(chooser->playButton).x + 9)
        << "page 18's picture is on screen under the play button";

    // Drops the sounds of the seventeen steps, so that the empty list below speaks for the last
    // tap alone.
    h.clearTrace();
    tapNode(chooser->nextButton);
    h.advance(0.5);
    expectOnPage(18);
    EXPECT_TRUE(h.soundsPlayed().empty());
}

TEST_F(PlayLevelTest, NextThreeTimesThenBackThreeTimesEndsOnPageOne) {
    for (int i = 0; i < 3; ++i) stepWith(chooser->nextButton);
    expectOnPage(4);
    for (int i = 0; i < 3; ++i) stepWith(chooser->backButton);
    expectOnPage(1);
    EXPECT_EQ(chooser->backButton->getOpacity(), 150);
    EXPECT_EQ(chooser->nextButton->getOpacity(), 255);
}

TEST_F(PlayLevelTest, TapDuringSlideDoesNothingAndRightAfterWorks) {
    const engine::Vec2 next = worldCentre(chooser->nextButton);
    const engine::Vec2 play = worldCentre(chooser->playButton);
    h.tap(next);
    h.frames(5);
    h.tap(next);
    h.tap(play);
    EXPECT_EQ(play_int, 2);
    // A single sound shows that both the second next tap and the play tap were dropped, not
    // queued.
    EXPECT_EQ(h.soundsPlayed().size(), 1u);
    // The slide ends within its half second; a lock that never ends fails here.
    for (int frame = 0; chooser->touchLocked && frame < 60; ++frame) h.frames(1);
    ASSERT_FALSE(chooser->touchLocked) << "the chooser stays locked a second after the slide";
    expectOnPage(2);
    h.tap(next);
    EXPECT_EQ(play_int, 3);
    h.advance(0.5);
    expectOnPage(3);
}

class PlayLevelPlayTest : public PlayLevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlayLevelPlayTest, PlayOnPageKOpensTheBalloonGameWithPlayIntK) {
    const int k = GetParam();
    // Page 1 needs no step, so the loop does not run for k = 1.
    for (int page = 2; page <= k; ++page) stepWith(chooser->nextButton);
    h.clearTrace();
    tapNode(chooser->playButton);
    tapNode(chooser->playButton);  // within the 0.3 s: ignored
    EXPECT_EQ(h.soundsPlayed(), std::vector<std::string>{"button_more.mp3"});
    EXPECT_EQ(runningClass(), "play_level");
    h.advance(0.3);
    EXPECT_EQ(runningClass(), "play_area");
    EXPECT_EQ(play_int, k);
    // The trace was cleared after the steps, so this counts only the change to the game and shows
    // that the second tap did not start another.
    EXPECT_EQ(h.events("scene").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pages, PlayLevelPlayTest, ::testing::Values(1, 2, 18));

TEST_F(PlayLevelTest, DraggingMovesThePlayButtonAndLogsEachPositionInAnyState) {
    isEndPopShow = true;                      // moves are not gated by the popup
    h.drag({100, 100}, {7.4f, 3}, 1 / 60.0);  // one move; short numbers pad to two places
    ASSERT_EQ(h.events("log").size(), 1u);
    EXPECT_EQ(h.events("log").back().get("text"), "locationx: 7   Locationy: 3");

    h.clearTrace();
    h.drag({100, 100}, {200, 700}, 0.2);  // twelve moves, one line each
    // The drag began at (100, 100), away from the button, so the button follows the finger
    // wherever the touch starts.
    EXPECT_EQ(chooser->playButton->getPosition(), engine::Vec2(200, 700));
    const auto lines = h.events("log");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.back().get("tag"), "play_level");
    EXPECT_EQ(lines.back().get("text"), "locationx:200   Locationy:700");
    // Moves ignore this flag but taps do not: left set, it would block the play tap below.
    isEndPopShow = false;

    tapNode(chooser->playButton);
    h.advance(0.3);
    EXPECT_EQ(runningClass(), "play_area");
}

TEST_F(PlayLevelTest, TapsAreIgnoredWhileAnExitPopupShows) {
    isEndPopShow = true;
    tapNode(chooser->nextButton);
    tapNode(chooser->playButton);
    h.advance(0.5);
    expectOnPage(1);
    EXPECT_EQ(runningClass(), "play_level");
    EXPECT_TRUE(h.soundsPlayed().empty());
}

TEST_F(PlayLevelTest, AnyKeyReleaseReturnsToTheModeChooser) {
    tapNode(chooser->nextButton);
    // The slide from the tap is still running and touches are locked, yet the key must work.
    h.keyRelease();
    h.frames(2);
    EXPECT_EQ(runningClass(), "Level_Screen");
}

}  // namespace
