// The exit popup and the settings panel, carried by a small learning screen built here the way
// every learning screen is built: the panel at z 10000, a key release opens the popup.

#include "app/game_constants.h"
#include "app/game_layer.h"
#include "engine/headless/harness.h"
#include "menu_fixture.h"
#include "menus/ExitPopoupView.h"
#include "menus/Level_Screen.h"
#include "menus/setting_penal.h"

namespace {

using bt_test::countClass;
using bt_test::GameTest;
using engine::Vec2;

/// A learning screen with nothing on it but the two overlays; it counts the touches it takes.
class TestLearningScreen : public GameLayer {
  public:
    static std::unique_ptr<engine::Scene> scene() { return createScene<TestLearningScreen>(); }
    const char* className() const override { return "TestLearningScreen"; }

    // Touch and key input are both switched on here: touches feed the counters below, and a key
    // release opens the popup. The panel's high z puts it in front, so its touch handler runs
    // before this screen's.
    bool init() override {
        if (!GameLayer::init()) return false;
        setTouchEnabled(true);
        setKeypadEnabled(true);
        host_bridge::callHost("cacheInterstitial");
        clearRectAds();
        panel = add(setting_penal::create(), zorder::kSettingsPanel);
        return true;
    }
    // A touch counts as seen whenever it is delivered, but as taken only while no popup is open.
    // The difference between the two counters shows that the popup blocks the screen's reaction,
    // not the delivery.
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override {
        ++touchesSeen;
        if (!isEndPopShow) ++touchesTaken;
        panelOpenWhenTouched = panel->panelOpen;
        (void)firstTouchLocation(touches);
    }
    void onKeyReleased(int) override { openExitPopup(); }

    /// What a next or back control does: lock, then rebuild the screen 0.4 s later.
    void stepToTheNextItem() {
        // The lock does not hold back the key handler, so a popup can still open during the 0.4 s
        // before the screen is replaced.
        touchLocked = true;
        scheduleOnce(
            [] { engine::engine().sceneManager().replaceScene(TestLearningScreen::scene()); }, 0.4,
            "next_prv_Effect");
    }

    // A plain pointer to a child of this screen; it is valid only as long as the screen is.
    setting_penal* panel = nullptr;
    int touchesSeen = 0;
    int touchesTaken = 0;
    /// Whether the panel was open when this screen's handler ran (the panel's runs first).
    bool panelOpenWhenTouched = false;
};

/// Opens an exit popup into any node, the way the settings panel does.
struct GameLayerOpener : GameLayer {
    // Goes through a subclass of GameLayer so that a test can hand over any parent, even a bare
    // node outside a scene.
    static void openIn(engine::Node* parent) { openExitPopupIn(parent); }
};

// Starts each test on a running TestLearningScreen with an empty trace, so events from building
// the screen are not counted. A test that runs or waits for another screen must assign screen_
// again before it uses panel() or the screen's counters, as the old pointer then refers to a
// replaced screen.
class OverlayTest : public GameTest {
  protected:
    OverlayTest() {
        screen_ = bt_test::runScene<TestLearningScreen>(h, TestLearningScreen::scene());
        h.clearTrace();
    }

    // Searches the whole running scene, so it finds a popup under the screen as well as one inside
    // the panel. The result is null when there is none, since dynamic_cast passes null through.
    ExitPopoupView* popup() {
        engine::Node* found = engine::headless::findNode(scenes().getRunningScene(), [](auto* n) {
            return std::string(n->className()) == "ExitPopoupView";
        });
        return dynamic_cast<ExitPopoupView*>(found);
    }
    int popups() { return countClass(scenes().getRunningScene(), "ExitPopoupView"); }

    // EXPECT_NE records a failure but does not stop the test, so callers still assert that the
    // pointer is not null before using it.
    ExitPopoupView* openPopup() {
        h.keyRelease();
        ExitPopoupView* p = popup();
        EXPECT_NE(p, nullptr);
        return p;
    }

    // Down and up on two points, a few frames apart.
    void press(Vec2 from, Vec2 to, bool cancel = false) {
        h.touchBegan(from);
        h.frames(2);
        h.touchMoved(to);
        h.frames(1);
        if (cancel) {
            h.touchCancelled(to);
        } else {
            h.touchEnded(to);
        }
        h.frames(1);
    }
    static Vec2 at(const engine::Node* n) { return engine::headless::worldCentre(n); }

    void openPanel() {
        tapOn(panel()->settingButtons[1]);
        h.advance(0.85);  // slid out and re-armed
    }
    // Read through screen_ on each call, so it follows when a test assigns a new screen.
    setting_penal* panel() { return screen_->panel; }

    TestLearningScreen* screen_ = nullptr;
};

// [SECTION] Exit popup

TEST_F(OverlayTest, KeyReleaseOpensOnePopupAtZ1000WithItsSprites) {
    ExitPopoupView* p = openPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getParent(), screen_);
    EXPECT_EQ(p->getLocalZOrder(), 1000);
    EXPECT_TRUE(isEndPopShow);
    // The default is the opposite of the expected value, so a key that was never written fails the
    // check too. Later checks for false pass true for the same reason.
    EXPECT_TRUE(store().getBool(host_bridge::kRectAds, false));
    EXPECT_EQ(p->contentLayer->getLocalZOrder(), 10);

    struct Row {
        engine::Sprite* ExitPopoupView::*field;
        const char* picture;
        Vec2 position;
        float scale;
    };
    const Row rows[] = {
        {&ExitPopoupView::backdropSprite, "Loading_Potrait_bachkground.png", {384, 512}, 1},
        {&ExitPopoupView::frameSprite, "Loading_Potrait_bachkground.png", {384, 512}, 1.5f},
        {&ExitPopoupView::titleSprite, "exit_title_3_2.png", {400, 684}, 1},
        {&ExitPopoupView::stayButton, "exit_no.png", {536, 484}, 1},
        {&ExitPopoupView::moreAppsButton, "exit_more.png", {357, 484}, 1},
        {&ExitPopoupView::leaveButton, "exit_yes.png", {165, 484}, 1},
    };
    // The children all have z 0, so the order in which they were added decides what covers what.
    // The two full-screen pictures must come first, or they would hide the title and the buttons.
    const auto& order = p->contentLayer->getChildren();
    ASSERT_EQ(order.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        engine::Sprite* s = p->*rows[i].field;
        SCOPED_TRACE(rows[i].picture);
        EXPECT_EQ(order[i], s) << "drawn in the order of the table";
        EXPECT_EQ(s->pictureName(), rows[i].picture);
        EXPECT_EQ(s->getPosition(), rows[i].position);
        EXPECT_FLOAT_EQ(s->getScaleX(), rows[i].scale);
        EXPECT_EQ(s->getLocalZOrder(), 0);
    }

    h.keyRelease();  // a second back key: no second popup, the sounds are stopped
    h.keyRelease();
    EXPECT_EQ(popups(), 1);
    // Three releases in all: the first opens the popup and stops no sounds, the other two each add
    // one event.
    EXPECT_EQ(h.events("stop_sounds").size(), 2u) << "one per release while the popup is open";
}

TEST_F(OverlayTest, TwoKeyReleasesInOneFrameOpenOnePopup) {
    // Both events are queued before the frame runs, so the second is handled with no frame in
    // between for the popup to settle.
    h.engine().pushInput(engine::KeyReleasedEvent{});
    h.engine().pushInput(engine::KeyReleasedEvent{});
    h.frames(1);
    EXPECT_EQ(popups(), 1);
}

TEST_F(OverlayTest, ScreenIgnoresTouchesWhileThePopupIsOpen) {
    ExitPopoupView* p = openPopup();
    ASSERT_NE(p, nullptr);
    h.tap({700, 100});
    EXPECT_EQ(screen_->touchesSeen, 1) << "the screen still receives the touch";
    EXPECT_EQ(screen_->touchesTaken, 0) << "but waits for the popup to close";
    tapOn(p->stayButton);
    h.tap({700, 100});
    // Three taps have reached the screen by now, but only the last counts. The tap on stay began
    // while the popup was still open, because the popup acts when a touch ends.
    EXPECT_EQ(screen_->touchesTaken, 1);
}

TEST_F(OverlayTest, LeaveFadesToTheModeChooser) {
    ExitPopoupView* p = openPopup();
    ASSERT_NE(p, nullptr);
    tapOn(p->leaveButton);
    // The flag and the stored value are given back at the tap itself, while the fade is still
    // running.
    EXPECT_FALSE(isEndPopShow);
    EXPECT_FALSE(store().getBool(host_bridge::kRectAds, true));
    EXPECT_TRUE(scenes().isInTransition());
    h.advance(0.6);
    EXPECT_FALSE(scenes().isInTransition());
    EXPECT_EQ(screenName(), "Level_Screen");
}

TEST_F(OverlayTest, StayClosesThePopupAtOnce) {
    ExitPopoupView* p = openPopup();
    ASSERT_NE(p, nullptr);
    tapOn(p->stayButton);
    EXPECT_EQ(popups(), 0);
    EXPECT_FALSE(isEndPopShow);
    EXPECT_FALSE(store().getBool(host_bridge::kRectAds, true));
    EXPECT_EQ(screenName(), "TestLearningScreen");
}

TEST_F(OverlayTest, ASecondReleaseAfterTheFirstWasHandledDoesNothing) {
    // Both closing buttons are tried, since leave starts a scene change and stay removes the popup
    // on the spot.
    for (const bool leave : {true, false}) {
        SCOPED_TRACE(leave ? "leave" : "stay");
        screen_ = bt_test::runScene<TestLearningScreen>(h, TestLearningScreen::scene());
        h.clearTrace();
        ExitPopoupView* p = openPopup();
        ASSERT_NE(p, nullptr);
        const Vec2 point = at(leave ? p->leaveButton : p->stayButton);
        // Two fingers go down on the same button and lift in the same frame, so the second release
        // arrives before the popup has had a frame to go away.
        h.touchBegan(point, 0);
        h.touchBegan(point, 1);
        h.frames(1);
        h.touchEnded(point, 0);
        h.touchEnded(point, 1);
        h.frames(1);
        EXPECT_FALSE(isEndPopShow);
        int rectAdsWrites = 0;
        for (const auto& e : h.events("store")) rectAdsWrites += e.get("key") == "rectads";
        // Opening, the first release, and (leave) the mode chooser made for the fade.
        EXPECT_EQ(rectAdsWrites, leave ? 3 : 2);
        if (leave) {
            h.advance(0.6);
            EXPECT_EQ(h.events("scene").size(), 1u) << "one replacement only";
            EXPECT_EQ(screenName(), "Level_Screen");
        } else {
            EXPECT_EQ(popups(), 0);
            EXPECT_EQ(screenName(), "TestLearningScreen");
        }
    }
}

TEST_F(OverlayTest, MoreAppsOpensThePageOneSecondLaterUnlessThePopupHasClosed) {
    ExitPopoupView* p = openPopup();
    ASSERT_NE(p, nullptr);
    tapOn(p->moreAppsButton);
    h.advance(0.9);
    EXPECT_TRUE(links().empty());
    // The page opens 1 s after the tap: nothing at 0.9 s, one link by 1.05 s.
    h.advance(0.15);
    EXPECT_EQ(links(), std::vector<std::string>{"https://example.test/dev"});

    tapOn(p->moreAppsButton);
    h.advance(0.3);
    tapOn(p->stayButton);
    // Closing came about 0.3 s into the 1 s delay, so by now a surviving timer would have fired.
    // The count stays at the one link from the first tap.
    h.advance(1.0);
    EXPECT_EQ(links().size(), 1u) << "the pending page died with the popup";

    // No gate: every release schedules one more call.
    p = openPopup();
    ASSERT_NE(p, nullptr);
    h.clearTrace();
    tapOn(p->moreAppsButton);
    tapOn(p->moreAppsButton);
    h.advance(1.1);
    EXPECT_EQ(links().size(), 2u);
}

TEST_F(OverlayTest, APressCountsWhereTheTouchEnds) {
    struct Case {
        const char* name;
        bool startOnButton, endOnButton, cancel, closes;
    };
    // The expected result follows endOnButton alone: where the touch began does not matter, and a
    // cancelled touch is treated like a lifted one.
    const Case cases[] = {
        {"outside then on", false, true, false, true},
        {"on then outside", true, false, false, false},
        {"cancelled on the button", true, true, true, true},
        {"cancelled after moving on", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that ends outside leaves its popup open, so each case starts on a new screen;
        // otherwise the next key release would not open another popup.
        screen_ = bt_test::runScene<TestLearningScreen>(h, TestLearningScreen::scene());
        ExitPopoupView* p = openPopup();
        ASSERT_NE(p, nullptr);
        const Vec2 on = at(p->stayButton);
        const Vec2 off{700, 950};
        press(c.startOnButton ? on : off, c.endOnButton ? on : off, c.cancel);
        EXPECT_EQ(popups(), c.closes ? 0 : 1);
    }
}

TEST_F(OverlayTest, ButtonPulseShrinksByATenthAndSpringsBack) {
    ExitPopoupView* p = openPopup();
    ASSERT_NE(p, nullptr);
    // An end without a beginning is enough here, because the popup looks only at the point where a
    // touch ends.
    h.touchEnded(at(p->moreAppsButton));
    h.advance(0.1);
    EXPECT_NEAR(p->moreAppsButton->getScaleX(), 0.9f, 0.02f);
    h.advance(0.15);
    EXPECT_FLOAT_EQ(p->moreAppsButton->getScaleX(), 1.0f);
}

// [SECTION] Settings panel

TEST_F(OverlayTest, PanelStartsStackedUnderTheGear) {
    setting_penal* s = panel();
    EXPECT_EQ(s->getLocalZOrder(), 10000);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->settingButtons[i]->pictureName(), "Setting_" + std::to_string(i) + ".png");
        EXPECT_EQ(s->settingButtons[i]->getPosition(), Vec2(60, 880));
        // Gives z 3, 2 and 1 for buttons 1, 2 and 3, so the gear covers the other two while they
        // are stacked at the same point.
        EXPECT_EQ(s->settingButtons[i]->getLocalZOrder(), 4 - i);
        // The gear has tag 10 from the start. The other two carry 100 while tucked away and change
        // to 10 once they have slid out.
        EXPECT_EQ(s->settingButtons[i]->getTag(), i == 1 ? 10 : 100);
    }
    EXPECT_EQ(s->getChildren().back(), s->settingButtons[1]) << "the gear is on top";
    EXPECT_FALSE(s->panelOpen);
}

TEST_F(OverlayTest, GearSlidesTheButtonsOutAndBackWithAGateOf0_8s) {
    setting_penal* s = panel();
    tapOn(s->settingButtons[1]);
    EXPECT_TRUE(s->panelOpen);
    EXPECT_TRUE(setting_bool);
    EXPECT_EQ(played("button_more.mp3"), 1);
    EXPECT_NE(s->settingButtons[1]->getRotation(), 0.0f) << "the gear turns";
    tapOn(s->settingButtons[1]);  // within 0.8 s: ignored
    EXPECT_TRUE(s->panelOpen);
    EXPECT_EQ(played("button_more.mp3"), 1);
    // At the edge: a tap that begins 48 frames (0.8 s) after the first is still ignored, as
    // input comes before the frame's timers; any shorter gate lets it through.
    h.frames(40);
    tapOn(s->settingButtons[1]);
    EXPECT_TRUE(s->panelOpen) << "the gate opened before 0.8 s";
    EXPECT_EQ(played("button_more.mp3"), 1);
    h.advance(0.8);
    // The buttons come to rest in steps of 100 below the gear: 880 - 100 = 780 and 880 - 200 =
    // 680.
    EXPECT_EQ(s->settingButtons[2]->getPosition(), Vec2(60, 780));
    EXPECT_EQ(s->settingButtons[3]->getPosition(), Vec2(60, 680));
    EXPECT_EQ(s->settingButtons[2]->getTag(), 10);
    EXPECT_EQ(s->settingButtons[3]->getTag(), 10);
    EXPECT_FLOAT_EQ(s->settingButtons[1]->getScaleX(), 1.0f);

    tapOn(s->settingButtons[1]);
    EXPECT_FALSE(s->panelOpen);
    EXPECT_FALSE(setting_bool);
    h.advance(0.6);
    for (int i = 2; i <= 3; ++i) {
        EXPECT_EQ(s->settingButtons[i]->getPosition(), Vec2(60, 880));
        EXPECT_EQ(s->settingButtons[i]->getTag(), 100);
    }
}

TEST_F(OverlayTest, PanelAndScreenBothReceiveEveryTouch) {
    tapOn(panel()->settingButtons[1]);
    EXPECT_TRUE(panel()->panelOpen);
    EXPECT_EQ(screen_->touchesTaken, 1);
    EXPECT_TRUE(screen_->panelOpenWhenTouched) << "the panel, drawn in front, handles it first";
}

TEST_F(OverlayTest, ATapWhereHomeOrLeaveLieWhileClosedHitsTheGearOrNothing) {
    setting_penal* s = panel();
    for (const float y : {780.0f, 680.0f}) {
        SCOPED_TRACE(y);
        // Asked before the tap, because a tap on the gear turns and scales it and so changes its
        // box.
        const bool onGear = s->settingButtons[1]->getBoundingBox().containsPoint({60, y});
        const bool wasOpen = s->panelOpen;
        h.tap({60, y});
        // Longer than the 0.8 s gate, so a gear hit in the first round cannot make the panel
        // ignore the tap of the second.
        h.advance(0.9);
        EXPECT_EQ(s->panelOpen, onGear ? !wasOpen : wasOpen);
        EXPECT_EQ(popups(), 0);
        EXPECT_EQ(screenName(), "TestLearningScreen");
    }
}

TEST_F(OverlayTest, HomeGoesToTheMainScreen) {
    openPanel();
    tapOn(panel()->settingButtons[2]);
    EXPECT_TRUE(panel()->touchLocked);
    h.advance(0.3);
    EXPECT_EQ(screenName(), "TestLearningScreen");
    // Brings the time since the tap to about 0.45 s; the scene change falls between this and the
    // check at 0.3 s.
    h.advance(0.15);
    EXPECT_EQ(screenName(), "main_Screen");
    EXPECT_FALSE(setting_bool);
}

TEST_F(OverlayTest, LeaveOpensThePopupInsideThePanelAndStayReturnsToThePanel) {
    openPanel();
    setting_penal* s = panel();
    tapOn(s->settingButtons[3]);
    tapOn(s->settingButtons[3]);  // no gate: Level_page runs twice, the second opens nothing
    h.advance(0.45);
    // The global flag drops although the panel itself stays open, as the checks of panelOpen below
    // show. The two must not be taken for the same state.
    EXPECT_FALSE(setting_bool);
    ASSERT_EQ(popups(), 1);
    ExitPopoupView* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getParent(), s);
    EXPECT_EQ(p->getLocalZOrder(), 1000);

    // While the popup is open the panel ignores touches.
    h.clearTrace();
    tapOn(s->settingButtons[1]);
    EXPECT_TRUE(s->panelOpen);
    EXPECT_EQ(played("button_more.mp3"), 0);

    tapOn(p->stayButton);
    EXPECT_EQ(popups(), 0);
    EXPECT_TRUE(s->panelOpen);
    // Closing the popup does not fold the panel: the buttons are still slid out and keep the tags
    // they had.
    EXPECT_EQ(s->settingButtons[2]->getPosition(), Vec2(60, 780));
    EXPECT_EQ(s->settingButtons[3]->getTag(), 10);
    h.advance(0.85);
    tapOn(s->settingButtons[1]);  // the panel works again
    EXPECT_FALSE(s->panelOpen);
}

TEST_F(OverlayTest, PanelLeaveWhileTheScreensPopupIsOpenOpensNothing) {
    openPanel();
    tapOn(panel()->settingButtons[3]);
    h.keyRelease();  // the screen opens its popup before Level_page runs
    h.advance(0.5);
    ASSERT_EQ(popups(), 1);
    ExitPopoupView* p = popup();
    ASSERT_NE(p, nullptr);
    // The parent tells which of the two requests won. The panel's came later, found a popup
    // already open and added none.
    EXPECT_EQ(p->getParent(), screen_);
}

TEST_F(OverlayTest, SettingFlagStaysSetWhenTheScreenIsLeftWithThePanelOpen) {
    openPanel();
    ASSERT_TRUE(setting_bool);
    ExitPopoupView* p = openPopup();
    ASSERT_NE(p, nullptr);
    tapOn(p->leaveButton);
    h.advance(0.6);
    EXPECT_EQ(screenName(), "Level_Screen");
    // Home clears this flag, but leaving through the screen's own popup does not, so it can still
    // be true on the next screen.
    EXPECT_TRUE(setting_bool);
}

// A next or back step already scheduled when the back key (or the panel's leave) opens the
// popup replaces the screen and takes the popup with it: the new screen must take touches and
// open a popup of its own.
TEST_F(OverlayTest, AStepScheduledBeforeThePopupOpenedDoesNotLockTheNextScreen) {
    for (const bool fromPanel : {false, true}) {
        SCOPED_TRACE(fromPanel ? "popup inside the panel" : "popup on the screen");
        // The first round ends with a popup open; starting a new screen takes it away, so the
        // second round begins without one.
        screen_ = bt_test::runScene<TestLearningScreen>(h, TestLearningScreen::scene());
        if (fromPanel) {
            openPanel();
            tapOn(panel()->settingButtons[3]);
            h.advance(0.45);
            // Scheduled only after the wait: the step takes 0.4 s and would otherwise replace the
            // screen within the 0.45 s given to the panel's popup to open.
            screen_->stepToTheNextItem();
        } else {
            screen_->stepToTheNextItem();
            h.keyRelease();
        }
        ASSERT_EQ(popups(), 1);
        ASSERT_TRUE(isEndPopShow);
        // Kept for comparison only and not dereferenced after the step. The new screen is created
        // from the old one's timer, while the old one still exists, so the two addresses differ.
        TestLearningScreen* old = screen_;
        h.advance(0.45);
        screen_ = screen<TestLearningScreen>();
        ASSERT_NE(screen_, nullptr);
        ASSERT_NE(screen_, old);
        EXPECT_EQ(popups(), 0);
        // If the flag outlived the popup, the new screen would ignore every touch, as its handler
        // takes none while the flag is set.
        EXPECT_FALSE(isEndPopShow);

        h.tap({700, 100});
        EXPECT_EQ(screen_->touchesTaken, 1) << "the new screen takes touches";
        tapOn(panel()->settingButtons[1]);
        EXPECT_TRUE(panel()->panelOpen) << "and so does its panel";
        h.keyRelease();
        EXPECT_EQ(popups(), 1) << "it can open its own popup";
        EXPECT_TRUE(isEndPopShow);
    }
}

// A popup that goes without ever being shown (its parent never entered a scene) gives the
// flag back too; one whose flag was already given back by stay leaves the next popup's alone.
TEST_F(OverlayTest, APopupGivesBackOnlyTheFlagItHolds) {
    {
        // The node is owned by this block alone and never enters a scene, so at the closing brace
        // it is destroyed together with the popup inside it.
        auto detached = engine::Node::create();
        GameLayerOpener::openIn(detached.get());
        ASSERT_TRUE(isEndPopShow);
    }
    EXPECT_FALSE(isEndPopShow);

    ExitPopoupView* first = openPopup();

    ASSERT_NE(first, nullptr);
    tapOn(first->stayButton);
    h.frames(2);  // the closed popup is destroyed at the end of the frame
    openPopup();
    ASSERT_TRUE(isEndPopShow);
    // Gives any late cleanup of the first popup time to run while the second one holds the flag.
    h.frames(2);
    EXPECT_TRUE(isEndPopShow) << "the open popup keeps its flag";
}

}  // namespace
