// The mode chooser: its build, the buttons popping up, the locks and their unlock poll, the
// modes it opens, home and the key release.

#include "menus/Level_Screen.h"

#include "engine/headless/harness.h"
#include "menu_fixture.h"
#include "menus/main_Screen.h"

namespace {

using bt_test::GameTest;
using engine::Vec2;

// Fixture for the mode chooser. Tests reach a screen through open() or openSettled(), then act
// through the harness and read the result from the screen's fields, the store and the host's call
// log.
class LevelScreenTest : public GameTest {
  protected:
    // The trace is cleared before the start, so sounds recorded afterwards belong to this screen.
    // A null is reported with EXPECT because ASSERT_NE cannot be used in a function that returns a
    // value.
    Level_Screen* open() {
        h.clearTrace();
        Level_Screen* s = start<Level_Screen>(Route::ModeChooser);
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Every button has grown (the last one at 1.5 s + 0.5 s).
    Level_Screen* openSettled() {
        // The last button stops growing at 2.0 s, so 2.1 s leaves a small margin. Clearing the
        // trace again lets tests count from the first tap.
        Level_Screen* s = open();
        h.advance(2.1);
        h.clearTrace();
        return s;
    }
    // Call it with mode 2 or 4 only: the odd modes have no shade, so the pointer would be null.
    static bool locked(Level_Screen* s, int mode) {
        return s->lockIcons[mode]->isVisible() && s->lockShades[mode]->isVisible();
    }
    // Plays the host's part by setting the flag the unlock poll reads, then runs two frames so
    // that a poll already running can see it. Without a running poll the flag just stays set.
    void seeAdvertisement() {
        store().setBool(host_bridge::kAllowApplovin, true);
        h.frames(2);
    }
};

TEST_F(LevelScreenTest, BuildsBoardButtonsAndLocks) {
    Level_Screen* s = open();
    // Entering the screen shows an interstitial first and then caches the next. The part after the
    // colon is the outcome of the call; it turns to false when there is no host or no such method.
    EXPECT_EQ(hostCalls(),
              (std::vector<std::string>{"showInterstitial:true", "cacheInterstitial:true"}));
    // The default is true, so this passes only if the screen really stored false; a missing key
    // would fail.
    EXPECT_FALSE(store().getBool(host_bridge::kRectAds, true));
    EXPECT_EQ(s->bgSprite->getPosition(), Vec2(384, 512));
    EXPECT_EQ(s->boardSprite->getPosition(), Vec2(389, 491));
    EXPECT_EQ(s->boardSprite->pictureName(), "levle_board.png");
    EXPECT_EQ(s->homeButton->pictureName(), "Setting_2.png");
    EXPECT_EQ(s->homeButton->getPosition(), Vec2(72, 850));
    EXPECT_EQ(s->homeButton->getLocalZOrder(), 100);
    // The empty first entry lets the array be indexed by mode number, which starts at 1.
    const Vec2 places[] = {{}, {387, 775}, {396, 607}, {390, 435}, {398, 272}, {374, 98}};
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->modeButtons[i]->pictureName(), "level_" + std::to_string(i) + ".png");
        EXPECT_EQ(s->modeButtons[i]->getPosition(), places[i]);
        EXPECT_EQ(s->modeButtons[i]->getLocalZOrder(), 2);
        // Only the even modes, 2 and 4, are built with a lock.
        EXPECT_EQ(s->lockShades[i] != nullptr, i % 2 == 0);
    }
    for (int mode : {2, 4}) {
        engine::Sprite* shade = s->lockShades[mode];
        EXPECT_EQ(shade->pictureName(), s->modeButtons[mode]->pictureName());
        EXPECT_EQ(shade->getPosition(), places[mode]);
        EXPECT_EQ(shade->getOpacity(), 150);
        EXPECT_EQ(shade->getColor(), engine::Color3B::black());
        // The shade has its full size at once, whereas the button under it still has to grow from
        // 0.
        EXPECT_FLOAT_EQ(shade->getScaleX(), 1.0f);
        EXPECT_EQ(s->lockIcons[mode]->getParent(), shade);
        EXPECT_EQ(s->lockIcons[mode]->pictureName(), "LS_Video.png");
        const engine::Size size = shade->getContentSize();
        // As a child of the shade, the icon is placed in the shade's own coordinates, so half the
        // content size is its centre.
        EXPECT_EQ(s->lockIcons[mode]->getPosition(), Vec2(size.width / 2, size.height / 2));
        EXPECT_TRUE(locked(s, mode));
    }
    // The shade is drawn over its button.
    const auto& kids = s->getChildren();
    const auto at = [&](engine::Node* n) { return std::find(kids.begin(), kids.end(), n); };
    EXPECT_LT(at(s->modeButtons[2]), at(s->lockShades[2]));
}

TEST_F(LevelScreenTest, ButtonsPopUpOneAfterAnotherAndCannotBeHitBeforeTheyGrow) {
    Level_Screen* s = open();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        // Button i waits i * 0.3 s. Subtracting now() turns each target into a time since the
        // start: for i = 2 the clock goes from 0.38 to 0.58 s, just before 0.6, and the next 0.1 s
        // takes it to 0.68, just after.
        h.advance(i * 0.3 - 0.02 - h.now());
        EXPECT_EQ(s->modeButtons[i]->getScaleX(), 0.0f) << "still waiting";
        h.advance(0.1);
        EXPECT_GT(s->modeButtons[i]->getScaleX(), 0.0f) << "growing";
    }
    h.advance(2.05 - h.now());
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(s->modeButtons[i]->getScaleX(), 1.0f);

    // A tap where mode 5 will be, while it is still at scale 0, hits nothing.
    Level_Screen* fresh = open();
    // Mode 5 starts growing at 1.5 s, so at 1.0 s it has no area to hit. The 0.5 s after the tap
    // outlasts the 0.3 s opening delay, so a mode opened by mistake would show in the screen name.
    h.advance(1.0);
    h.tap({374, 98});
    h.advance(0.5);
    EXPECT_FALSE(fresh->touchLocked);
    EXPECT_EQ(fresh->selectedMode, 0);
    EXPECT_TRUE(h.soundsPlayed().empty());
    EXPECT_EQ(screenName(), "Level_Screen");
}

struct ModeCase {
    int mode;
    const char* screen;
};

class LevelScreenModes : public LevelScreenTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LevelScreenModes, ModeButtonOpensItsScreen0_3sLater) {
    const ModeCase c = GetParam();
    // Set before the screen is built, so modes 2 and 4 take the same path as the odd ones and make
    // no request to the host.
    isAdSeen[2] = isAdSeen[4] = true;  // unlocked earlier in this process
    Level_Screen* s = openSettled();
    tapOn(s->modeButtons[c.mode]);
    EXPECT_TRUE(s->touchLocked);
    EXPECT_EQ(s->selectedMode, c.mode);
    EXPECT_EQ(played("levelButtonClick.mp3"), 1);
    EXPECT_EQ(host.count("ApplovinInterstitial"), 0);
    // The tap only starts the delay; the old screen must still be running until the 0.3 s have
    // passed.
    EXPECT_EQ(screenName(), "Level_Screen");
    h.advance(0.3);
    EXPECT_EQ(screenName(), c.screen);
}

INSTANTIATE_TEST_SUITE_P(AllModes, LevelScreenModes,
                         ::testing::Values(ModeCase{1, "card_level"}, ModeCase{2, "Puzzle"},
                                           ModeCase{3, "Spalling_level"}, ModeCase{4, "play_level"},
                                           ModeCase{5, "Quiz_area"}));

// Follows one lock through its whole life: request, waiting poll, unlock, and the ordinary tap
// that finally opens the mode. Two taps make two requests but share a single poll, which stops
// after the first unlock.
TEST_F(LevelScreenTest, LockedModeAsksTheHostEachTapAndPollsOnce) {
    Level_Screen* s = openSettled();
    tapOn(s->modeButtons[2]);
    tapOn(s->modeButtons[2]);
    EXPECT_EQ(host.count("ApplovinInterstitial"), 2);
    EXPECT_FALSE(s->touchLocked) << "a locked mode leaves the gate open";
    EXPECT_TRUE(h.soundsPlayed().empty()) << "no sound, no pulse";
    EXPECT_TRUE(s->isScheduled("unlockPoll"));
    h.advance(1.0);
    EXPECT_TRUE(locked(s, 2)) << "nothing unlocks while the store says no";
    EXPECT_EQ(screenName(), "Level_Screen");

    seeAdvertisement();
    EXPECT_FALSE(locked(s, 2));
    EXPECT_TRUE(isAdSeen[2]);
    EXPECT_FALSE(store().getBool(host_bridge::kAllowApplovin, true)) << "consumed";
    EXPECT_FALSE(s->isScheduled("unlockPoll")) << "the one poll has stopped";
    EXPECT_EQ(screenName(), "Level_Screen") << "the mode is not opened by the unlock";

    // A later flag from the host is left alone: nothing polls any more.
    store().setBool(host_bridge::kAllowApplovin, true);
    h.frames(3);
    // The default is false here, so true can only come from the flag still being in the store,
    // unconsumed.
    EXPECT_TRUE(store().getBool(host_bridge::kAllowApplovin, false));

    // Now unlocked, the next tap opens the puzzle.
    tapOn(s->modeButtons[2]);
    h.advance(0.3);
    EXPECT_EQ(screenName(), "Puzzle");
}

// One flag unlocks one mode, the locked one tapped last. The second tap replaces mode 2 as the
// target, so mode 2 stays locked and has to be asked for again.
TEST_F(LevelScreenTest, LockedTwoThenLockedFourUnlocksFourOnly) {
    Level_Screen* s = openSettled();
    tapOn(s->modeButtons[2]);
    tapOn(s->modeButtons[4]);
    seeAdvertisement();
    EXPECT_TRUE(locked(s, 2));
    EXPECT_FALSE(locked(s, 4));
    EXPECT_FALSE(isAdSeen[2]);
    EXPECT_TRUE(isAdSeen[4]);
}

TEST_F(LevelScreenTest, FlagAlreadySetUnlocksOnTheNextFrame) {
    Level_Screen* s = openSettled();
    store().setBool(host_bridge::kAllowApplovin, true);
    h.frames(3);
    EXPECT_TRUE(locked(s, 4)) << "nothing polls before a locked mode is tapped";
    // A bare touch instead of tapOn lets the test count frames exactly: the button reacts when the
    // touch begins, and the poll does its work one frame later.
    h.touchBegan(engine::headless::worldCentre(s->modeButtons[4]));
    h.frames(1);  // the tap is handled and the poll starts
    h.frames(1);  // the poll's first frame
    EXPECT_FALSE(locked(s, 4));
    EXPECT_FALSE(store().getBool(host_bridge::kAllowApplovin, true));
}

// The unlock is kept in the shared isAdSeen array, not in the screen, so a newly built screen
// finds it. Resetting the shared state stands for a restart and brings the lock back.
TEST_F(LevelScreenTest, UnlocksLastTheProcessButNotARestart) {
    Level_Screen* s = openSettled();
    tapOn(s->modeButtons[4]);
    seeAdvertisement();
    ASSERT_FALSE(locked(s, 4));

    h.keyRelease();  // home, then back again
    ASSERT_EQ(screenName(), "main_Screen");
    start<Level_Screen>(Route::ModeChooser);
    Level_Screen* again = screen<Level_Screen>();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(locked(again, 4));
    EXPECT_TRUE(locked(again, 2));

    resetSharedState();  // a new process
    start<Level_Screen>(Route::ModeChooser);
    EXPECT_TRUE(locked(screen<Level_Screen>(), 4));
}

// The first accepted tap closes the gate and decides where to go; a second one within the 0.3 s is
// ignored, without a sound. Both orders are tried: home before a mode, then a mode before home.
TEST_F(LevelScreenTest, HomeThenModeWithinTheDelayOnlyGoesHome) {
    Level_Screen* s = openSettled();
    tapOn(s->homeButton);
    EXPECT_EQ(played("button_more.mp3"), 1);
    tapOn(s->modeButtons[1]);
    EXPECT_EQ(played("levelButtonClick.mp3"), 0);
    EXPECT_EQ(s->selectedMode, 0);
    h.advance(0.3);
    EXPECT_EQ(screenName(), "main_Screen");

    Level_Screen* other = start<Level_Screen>(Route::ModeChooser);
    h.advance(2.1);
    tapOn(other->modeButtons[3]);
    tapOn(other->homeButton);
    h.advance(0.3);
    EXPECT_EQ(screenName(), "Spalling_level");
}

TEST_F(LevelScreenTest, KeyReleaseGoesHome) {
    Level_Screen* s = openSettled();
    h.keyRelease();
    // Unlike the home button, the key changes the screen with no delay to wait out, and it leads
    // to the main screen without ending the app.
    EXPECT_EQ(screenName(), "main_Screen");
    EXPECT_FALSE(scenes().hasEnded());
    (void)s;
}

TEST_F(LevelScreenTest, AnAdvertisementSeenAfterAnOddModeStillUnlocksTheLockedMode) {
    // A locked mode asks, then mode 3 is taken before the host reports: the unlock is not lost.
    Level_Screen* s = openSettled();
    tapOn(s->modeButtons[4]);
    store().setBool(host_bridge::kAllowApplovin, true);
    h.touchBegan(engine::headless::worldCentre(s->modeButtons[3]));
    h.frames(1);
    // selectedMode is already 3 while the unlock still goes to mode 4, so the mode waiting for its
    // unlock is remembered apart from the selected one.
    ASSERT_EQ(s->selectedMode, 3);
    h.frames(1);
    EXPECT_TRUE(isAdSeen[4]);
    EXPECT_FALSE(isAdSeen[3]);
}

// [SECTION] No host

// Either no host at all, or a host that has none of the methods.
class NoHostTest : public GameTest, public ::testing::WithParamInterface<bool> {
  protected:
    // The parameter picks the kind of absence: true keeps the host but empties its methods, false
    // removes the host altogether. This happens in the constructor, before a screen can make its
    // first call.
    NoHostTest() {
        if (GetParam()) {
            host.methods.clear();
        } else {
            host_bridge::setHost(nullptr);
        }
    }
};

TEST_P(NoHostTest, EveryScreenStillWorksAndLockedModesStayLocked) {
    main_Screen* m = start<main_Screen>(Route::Main);
    h.advance(1.6);
    tapOn(m->playButton);
    h.advance(0.3);
    Level_Screen* s = screen<Level_Screen>();
    ASSERT_NE(s, nullptr);
    h.advance(2.1);
    tapOn(s->modeButtons[2]);
    tapOn(s->modeButtons[4]);
    // The poll started by the two taps runs all this time without finding the flag, so both locks
    // must still be there.
    h.advance(3.0);
    EXPECT_TRUE(s->lockIcons[2]->isVisible());
    EXPECT_TRUE(s->lockIcons[4]->isVisible());
    // Calls are logged even when nobody takes them, so the same five entries are expected for both
    // parameters, each ending in false.
    for (const auto& call : hostCalls()) EXPECT_EQ(call.substr(call.find(':')), ":false") << call;
    EXPECT_EQ(hostCalls().size(), 5u);  // cache; show, cache; two unlock requests
    // An unlocked mode must still open after the failed requests, which shows that they left the
    // gate open.
    tapOn(s->modeButtons[5]);
    h.advance(0.3);
    EXPECT_EQ(screenName(), "Quiz_area");
}

INSTANTIATE_TEST_SUITE_P(NoHostOrNoMethods, NoHostTest, ::testing::Bool());

}  // namespace
