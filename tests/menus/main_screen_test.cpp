// The main screen: its build, its timeline, its three buttons and the key release.

#include "menus/main_Screen.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/headless/harness.h"
#include "menu_fixture.h"
#include "menus/Level_Screen.h"

namespace {

using bt_test::GameTest;
using engine::Vec2;

class MainScreenTest : public GameTest {
  protected:
    main_Screen* open() {
        h.clearTrace();
        main_Screen* s = start<main_Screen>(Route::Main);
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Past the slide-in, so the play button is in place.
    main_Screen* openSettled() {
        main_Screen* s = open();
        h.advance(1.6);
        h.clearTrace();
        return s;
    }
};

struct Placement {
    const char* name;
    engine::Sprite* main_Screen::*field;
    Vec2 position;
    float sx, sy;
    int z;
};

TEST_F(MainScreenTest, BuildsEverySpriteWhereItBelongs) {
    main_Screen* s = open();
    const Placement table[] = {
        {"main_bg_ipad.png", &main_Screen::bgSprite, {384, 512}, 1, 1, 1},
        {"animals.png", &main_Screen::animalsSprite, {378, 361}, 1, 1, 2},
        {"main_board.png", &main_Screen::boardSprite, {372, 1872}, 1, 1, 2},
        {"paly button.png", &main_Screen::playButton, {380, -455}, 1, 1, 100},
        {"video.png", &main_Screen::videoButton, {85, 555}, 0.8f, 0.8f, 1},
        {"moreapps.png", &main_Screen::moreAppsButton, {710, 555}, 0.8f, 0.8f, 1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        engine::Sprite* sprite = s->*row.field;
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->pictureName(), row.name);
        EXPECT_EQ(sprite->getParent(), s);
        EXPECT_EQ(sprite->getPosition(), row.position);
        EXPECT_FLOAT_EQ(sprite->getScaleX(), row.sx);
        EXPECT_FLOAT_EQ(sprite->getScaleY(), row.sy);
        EXPECT_EQ(sprite->getLocalZOrder(), row.z);
    }
    const Vec2 titlePlaces[] = {{}, {316, 57}, {312, 144}};
    for (int i = 1; i <= 2; ++i) {
        ASSERT_NE(s->titleSprites[i], nullptr);
        EXPECT_EQ(s->titleSprites[i]->getParent(), s->boardSprite);
        EXPECT_EQ(s->titleSprites[i]->getPosition(), titlePlaces[i]);
        EXPECT_EQ(s->titleSprites[i]->pictureName(), "title_" + std::to_string(i) + ".png");
    }
    EXPECT_FLOAT_EQ(s->scaleAvg, 1.0f);
    EXPECT_FALSE(s->touchLocked);
    EXPECT_EQ(hostCalls(), std::vector<std::string>{"cacheInterstitial:true"});
    EXPECT_FALSE(store().getBool(host_bridge::kRectAds, true));
}

TEST_F(MainScreenTest, EntryTimelineSlidesInBobsAndPulsesTitles) {
    main_Screen* s = open();
    h.advance(0.95);
    EXPECT_EQ(s->boardSprite->getPosition(), Vec2(372, 1872)) << "nothing moves before 1.0 s";
    EXPECT_EQ(s->playButton->getPosition(), Vec2(380, -455));

    h.advance(0.6);  // 1.55 s: both slides of 0.5 s are done
    EXPECT_EQ(s->boardSprite->getPosition(), Vec2(372, 872));
    EXPECT_EQ(s->playButton->getPosition(), Vec2(380, 455));
    EXPECT_LT(s->playButton->getScaleX(), 1.0f) << "the play button breathes";

    // From 2.0 s the board bobs between 872 and 882.
    float highest = 0;
    for (int i = 0; i < 60; ++i) {
        h.frames(1);
        highest = std::max(highest, s->boardSprite->getPosition().y);
        EXPECT_GE(s->boardSprite->getPosition().y, 872 - 0.01f);
        EXPECT_LE(s->boardSprite->getPosition().y, 882 + 0.01f);
    }
    EXPECT_GT(highest, 880);

    // 2.55 s → just before 3.0 s no title has pulsed; shortly after, one of them has.
    const auto titlesAtRest = [&] {
        return s->titleSprites[1]->getScaleX() == 1.0f && s->titleSprites[2]->getScaleX() == 1.0f;
    };
    h.advance(2.95 - h.now());
    EXPECT_TRUE(titlesAtRest());
    h.advance(0.2);
    EXPECT_FALSE(titlesAtRest());
    // A pulse is three shrink-and-grow rounds of 0.6 s: over by 4.9 s, next one at 5.0 s.
    h.advance(4.92 - h.now());
    EXPECT_TRUE(titlesAtRest());
    h.advance(0.2);
    EXPECT_FALSE(titlesAtRest());
}

TEST_F(MainScreenTest, TouchWherePlayWillBeHitsNothingInTheFirstSecond) {
    main_Screen* s = open();
    h.advance(0.3);
    h.tap({380, 455});
    h.advance(0.5);
    EXPECT_FALSE(s->touchLocked);
    EXPECT_TRUE(h.soundsPlayed().empty());
    EXPECT_EQ(screenName(), "main_Screen");
}

TEST_F(MainScreenTest, PlayOpensTheModeChooserAndLocksOutMoreApps) {
    main_Screen* s = openSettled();
    tapOn(s->playButton);
    EXPECT_TRUE(s->touchLocked);
    EXPECT_EQ(played("play_btn_click.mp3"), 1);
    EXPECT_EQ(s->playButton->getNumberOfRunningActions(), 1u) << "breathing stopped, pulse runs";
    tapOn(s->moreAppsButton);  // within 0.3 s
    EXPECT_EQ(played("button_more.mp3"), 0);
    h.advance(0.3);
    EXPECT_EQ(screenName(), "Level_Screen");
    EXPECT_TRUE(links().empty());
}

TEST_F(MainScreenTest, MoreAppsTwiceWithinTheGateOpensThePageOnce) {
    main_Screen* s = openSettled();
    tapOn(s->moreAppsButton);
    tapOn(s->moreAppsButton);
    EXPECT_EQ(links(), std::vector<std::string>{"https://example.test/dev"});
    EXPECT_EQ(h.backend().openedLinks(), std::vector<std::string>{"https://example.test/dev"});
    h.advance(0.8);
    EXPECT_FALSE(s->touchLocked);
    EXPECT_FLOAT_EQ(s->moreAppsButton->getScaleX(), 1.0f) << "the pulse ends at scaleAvg";
    tapOn(s->moreAppsButton);
    EXPECT_EQ(links().size(), 2u);
    EXPECT_EQ(screenName(), "main_Screen");
}

// More apps shuts the gate for 0.8 s: a tap at 0.65 s opens nothing, one after 0.8 s opens the
// page again.
TEST_F(MainScreenTest, MoreAppsKeepsTheGateShutForItsWholeWindow) {
    main_Screen* s = openSettled();
    const double pressedAt = h.now();
    tapOn(s->moreAppsButton);
    h.advance(0.65 - (h.now() - pressedAt));
    tapOn(s->moreAppsButton);
    EXPECT_EQ(links().size(), 1u) << "still shut at 0.65 s";
    h.advance(0.85 - (h.now() - pressedAt));
    tapOn(s->moreAppsButton);
    EXPECT_EQ(links().size(), 2u) << "open again after 0.8 s";
}

TEST_F(MainScreenTest, VideoButtonRunsOncePerTapEvenWhileLocked) {
    main_Screen* s = openSettled();
    tapOn(s->moreAppsButton);  // locks the screen for 0.8 s
    ASSERT_TRUE(s->touchLocked);
    h.clearTrace();
    for (int i = 0; i < 3; ++i) tapOn(s->videoButton);
    h.advance(0.35);
    EXPECT_EQ(played("play_btn_click.mp3"), 3);
    EXPECT_EQ(links(), std::vector<std::string>(3, "Applovin_Inter"));
    EXPECT_EQ(host.linkTexts, std::vector<std::string>(3, "Applovin_Inter"));
    EXPECT_TRUE(h.backend().openedLinks().size() == 1u) << "only the developer page was opened";
}

TEST_F(MainScreenTest, KeyReleaseQuits) {
    main_Screen* s = openSettled();
    h.keyRelease();
    EXPECT_TRUE(scenes().hasEnded());
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
}

// The main screen at steps of one and of three frames of 60 Hz (a browser tab that rests steps
// so): its slide, bob, breathing button and pulsing titles are the same at every moment both
// runs see, since timers keep what a step ran past their interval and actions their elapsed time.
class MainScreenAtSteps : public GameTest {
  public:
    explicit MainScreenAtSteps(double frame) : GameTest(withFrame(frame)) {}
    void TestBody() override {}

    // The board's height, the play button's and the titles' scale after each of `count` steps
    // that follow the screen's first.
    std::vector<std::array<float, 4>> samples(int count) {
        main_Screen* s = start<main_Screen>(Route::Main);
        std::vector<std::array<float, 4>> out;
        if (!s) return out;
        for (int i = 0; i < count; ++i) {
            h.frames(1);
            out.push_back({s->boardSprite->getPosition().y, s->playButton->getScaleX(),
                           s->titleSprites[1]->getScaleX(), s->titleSprites[2]->getScaleX()});
        }
        return out;
    }

  private:
    static engine::headless::HarnessOptions withFrame(double frame) {
        engine::headless::HarnessOptions options = bt_test::gameOptions();
        options.frame = frame;
        return options;
    }
};

TEST(MainScreenSteps, StepsOfThreeFramesShowWhatStepsOfOneShowAtTheSameMoments) {
    // 7.5 s: the slide-in, the bob, three title pulses. Sample i of the coarse run is at
    // 0.05 (i + 2) s (the screen's opening is its first step), sample j of the fine one at
    // (j + 2) / 60 s.
    const auto fine = MainScreenAtSteps(1.0 / 60.0).samples(3 * 150 + 2);
    const auto coarse = MainScreenAtSteps(3.0 / 60.0).samples(150);
    ASSERT_EQ(coarse.size(), 150u);
    ASSERT_EQ(fine.size(), 452u);
    int pulsing = 0;
    for (std::size_t i = 0; i < coarse.size(); ++i) {
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(coarse[i][k], fine[3 * i + 4][k], 1e-3f)
                << "value " << k << " at " << static_cast<double>(i + 2) * 0.05 << " s";
        pulsing += coarse[i][2] < 1.0f || coarse[i][3] < 1.0f;
    }
    EXPECT_GT(pulsing, 20) << "the titles pulsed";
}

}  // namespace
