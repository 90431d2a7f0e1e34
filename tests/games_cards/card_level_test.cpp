// The animal card screen: layout, the intro, the four touch targets, stepping and the back key.

#include <filesystem>

#include "app/game_constants.h"
#include "card_support.h"
#include "engine/key_value_store.h"
#include "engine/sound.h"
#include "engine/trace.h"
#include "menus/ExitPopoupView.h"
#include "menus/setting_penal.h"
#include "tests/support/screen_fixture.h"

namespace {

using cards_test::angleMod360;
using cards_test::CardTest;
using engine::Vec2;

// Only direct children are looked at, and the names are compared as text, not as pointers.
// Returning a count lets the back key tests tell one popup from two.
int countChildren(const engine::Node* parent, const char* className) {
    int n = 0;
    for (auto* child : parent->getChildren())
        if (std::string(child->className()) == className) ++n;
    return n;
}

// Gives the first match in child order, or null. A dynamic_cast of that null is null again, so a
// caller can cast first and check once.
const engine::Node* childOfClass(const engine::Node* parent, const char* className) {
    for (auto* child : parent->getChildren())
        if (std::string(child->className()) == className) return child;
    return nullptr;
}

/// The four touch targets in the order the screen tries them.
std::vector<const engine::Node*> targets(const card_level* c) {
    // The pointers hold only while this card lives, so the list must be built again for each newly
    // opened card.
    return {c->playButton, c->captionSprite, c->nextButton, c->backButton};
}

// ---- Creation --------------------------------------------------------------------------------

TEST_F(CardTest, LayoutPicturesPositionsScalesAndDrawingOrder) {
    // The 7 reaches the screen through card_int, which open() sets before the card is built. It
    // shows in two of the pictures below, card_text_7.png and animal_level_7.png.
    card_level* c = open(7);
    ASSERT_NE(c, nullptr);
    struct Row {
        engine::Sprite* sprite;
        const char* picture;
        Vec2 position;
        int z;
    };
    // In drawing order: z first, then the order of adding.
    const Row rows[] = {
        {c->bgSprite, "card_bg_ipad.png", {384, 512}, 1},
        {c->panelSprite, "card_panel_objects.png", {396, 556}, 2},
        {c->sunBackSprite, "card_sury1.png", {236, 799}, 2},
        {c->sunSprite, "card_sury.png", {236, 799}, 2},
        {c->captionSprite, "card_text_7.png", {367, 89}, 2},
        {c->animalBody, "animal_level_7.png", {426, 510}, 2},
        {c->playButton, "card_paly button.png", {213, 291}, 100},
        {c->nextButton, "next button.png", {690, 85}, 100},
        {c->backButton, "back button.png", {72, 85}, 100},
    };
    // The settings panel is a direct child of the card too but has no row above, so the children
    // are filtered by kind before they are counted.
    std::vector<const engine::Node*> pictures;
    for (auto* child : c->getChildren())
        if (std::string(child->kind()) == "picture") pictures.push_back(child);
    // This must stop the test on a mismatch, because the loop below indexes pictures by row and
    // would read past the end of a shorter list.
    ASSERT_EQ(pictures.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].picture);
        ASSERT_NE(rows[i].sprite, nullptr);
        // Five of the pictures share z 2, so the z check alone would not notice two of them
        // swapped. Comparing the pointers by index also pins the order in which they were added.
        EXPECT_EQ(pictures[i], rows[i].sprite);
        EXPECT_EQ(rows[i].sprite->pictureName(), rows[i].picture);
        EXPECT_EQ(rows[i].sprite->getPosition(), rows[i].position);
        EXPECT_EQ(rows[i].sprite->getLocalZOrder(), rows[i].z);
        EXPECT_FLOAT_EQ(rows[i].sprite->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(rows[i].sprite->getScaleY(), 1.0f);
    }
    // The sun's eyes inside the sun, hidden; the settings panel at z 1010.
    ASSERT_NE(c->sunEyesSprite, nullptr);
    EXPECT_EQ(c->sunEyesSprite->getParent(), c->sunSprite);
    EXPECT_EQ(c->sunEyesSprite->pictureName(), "card_sun_eye.png");
    EXPECT_EQ(c->sunEyesSprite->getPosition(), Vec2(41, 47));
    EXPECT_EQ(c->sunEyesSprite->getLocalZOrder(), 2);
    EXPECT_FALSE(c->sunEyesSprite->isVisible());
    ASSERT_NE(c->settingsPanel, nullptr);
    EXPECT_EQ(c->settingsPanel->getParent(), c);
    EXPECT_EQ(c->settingsPanel->getLocalZOrder(), zorder::kCardSettingsPanel);
    // The line before compares the panel with the constant and would still pass if the constant
    // changed; the literal pins the value itself.
    EXPECT_EQ(zorder::kCardSettingsPanel, 1010);

    // Locked from creation; "rectads" cleared; an interstitial cached.
    EXPECT_TRUE(c->touchLocked);
    // The fallback is true, so a key that was never written fails here. Only a stored false
    // passes.
    EXPECT_FALSE(h.engine().store().getBool("rectads", true));
    bool cached = false;
    for (const auto& e : h.events("host")) cached = cached || e.get("call") == "cacheInterstitial";
    EXPECT_TRUE(cached);
}

TEST_F(CardTest, ButtonOpacityFollowsTheAnimal) {
    struct Case {
        int animal;
        int back, next;
    };
    // The two ends and their neighbours: 1 dims back, 18 dims next, and 2 and 17 show that the
    // dimming stops one step away from the end.
    const Case cases[] = {{1, 150, 255}, {2, 255, 255}, {17, 255, 255}, {18, 255, 150}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.animal);
        card_level* c = open(k.animal);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->backButton->getOpacity(), k.back);
        EXPECT_EQ(c->nextButton->getOpacity(), k.next);
    }
}

// ---- The intro -----------------------------------------------------------------------------

TEST_F(CardTest, IntroTimeline) {
    card_level* c = open(4);
    // open() has already run the first frame, so the trace is emptied here and sounds() then lists
    // only what the timeline plays from this point on.
    h.clearTrace();
    // The checks sit about 0.05 s before and after each step at 1.0, 2.0 and 2.5 s. That leaves a
    // few frames of room, while a step that moves by 0.1 s still fails.
    at(0.95);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(c->sunBackSprite->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(c->sunEyesSprite->isVisible());

    at(1.05);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sound_1_4.mp3"});
    EXPECT_TRUE(c->sunEyesSprite->isVisible());
    EXPECT_TRUE(c->touchLocked);

    // The eyes show twice in each cycle: on at 1.0, off by 1.35, on again by 1.6, off by 1.95, and
    // then hidden until the cycle restarts.
    at(1.35);
    EXPECT_FALSE(c->sunEyesSprite->isVisible());
    at(1.6);
    EXPECT_TRUE(c->sunEyesSprite->isVisible());
    at(1.95);
    EXPECT_TRUE(c->touchLocked);
    EXPECT_FALSE(c->sunEyesSprite->isVisible());
    // The lock opens at 2.0 s, half a second before the second recording, so a touch can arrive
    // while that recording is still pending.
    at(2.05);
    EXPECT_FALSE(c->touchLocked);
    at(2.45);
    EXPECT_EQ(sounds().size(), 1u);
    at(2.55);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"sound_1_4.mp3", "sound_2_4.mp3"}));

    // The sun's back picture: one clockwise turn every 8 s, without stopping.
    at(3.0);
    // One turn in 8 s is 45 degrees a second, starting at 1.0 s. At 3.0 s that makes 2 × 45 = 90,
    // and the tolerance of 2 degrees allows for about 0.04 s of frame rounding.
    EXPECT_NEAR(angleMod360(c->sunBackSprite->getRotation()), 90.0f, 2.0f);
    // The eyes' cycle is 2.7 s: shown again at 1.0 + 2.7, and at 1.0 + 2 × 2.7.
    at(3.6);
    // The restarts fall at 3.7 s and 6.4 s, so each pair of checks lies 0.1 s before and after one
    // of them.
    EXPECT_FALSE(c->sunEyesSprite->isVisible());
    at(3.8);
    EXPECT_TRUE(c->sunEyesSprite->isVisible());
    at(6.3);
    EXPECT_FALSE(c->sunEyesSprite->isVisible());
    at(6.5);
    EXPECT_TRUE(c->sunEyesSprite->isVisible());
    at(7.0);
    // 6 s of turning gives 270 degrees. At 11.0 s it is 10 × 45 = 450, which angleMod360 brings
    // back to 90, so the turn has gone on past a full circle.
    EXPECT_NEAR(angleMod360(c->sunBackSprite->getRotation()), 270.0f, 2.0f);
    at(11.0);
    EXPECT_NEAR(angleMod360(c->sunBackSprite->getRotation()), 90.0f, 2.0f);
    // Still one action after more than a full turn: the repeat must not pile up a new action for
    // each round.
    EXPECT_EQ(c->sunBackSprite->getNumberOfRunningActions(), 1u);
}

TEST_F(CardTest, NoTouchWorksInTheFirstTwoSeconds) {
    // The three moments fall before the first recording, after it, and shortly before the lock
    // opens. Four presses take eight frames, about 0.13 s, so those begun at 1.8 s end before 2.0
    // s.
    for (double when : {0.2, 1.3, 1.8}) {
        SCOPED_TRACE(when);
        card_level* c = open(5);
        at(when);
        h.clearTrace();
        for (const engine::Node* target : targets(c)) press(target);
        EXPECT_EQ(card_int, 5);
        // The intro may start a recording while the presses run, so names that begin with sound_
        // are allowed. The two button clicks, button_more.mp3 and button-17.mp3, would fail here.
        for (const auto& s : sounds()) EXPECT_TRUE(s.rfind("sound_", 0) == 0) << s;
        EXPECT_TRUE(h.events("stop_sounds").empty());
        // A step replaces the screen about 0.3 s after its touch, so by 2.4 s a step taken by the
        // latest press would have shown up as another card.
        at(2.4);
        EXPECT_EQ(card(), c) << "the screen stays";
    }
}

// ---- The four touch targets ------------------------------------------------------------------

TEST_F(CardTest, PlayButtonReplaysTheSecondSoundAndLocksForTwoSeconds) {
    card_level* c = open(9);
    // By 2.6 s the lock is open and both intro recordings have started, so nothing from the intro
    // can mix with the sounds checked below.
    at(2.6);
    h.clearTrace();
    // at() counts from the opening of the screen, so the moment of the tap is turned into that
    // scale; at(t + x) then means x seconds after the tap began.
    const double t = h.now() - start_;
    tap(c->playButton);
    EXPECT_EQ(sounds().front(), "button_more.mp3");
    EXPECT_TRUE(c->touchLocked);
    at(t + 0.1);
    EXPECT_NEAR(c->playButton->getScaleX(), 0.95f, 0.02f);
    at(t + 0.35);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"button_more.mp3", "sound_2_9.mp3"}));
    EXPECT_FLOAT_EQ(c->playButton->getScaleX(), 1.0f);
    at(t + 1.5);
    // The caption is tapped although play took the lock: the lock covers the whole card, not just
    // the button that set it.
    tap(c->captionSprite);  // dead for 2.0 s
    EXPECT_EQ(sounds().size(), 2u);
    at(t + 2.05);
    tap(c->captionSprite);
    EXPECT_EQ(sounds().back(), "sound_1_9.mp3");
}

TEST_F(CardTest, CaptionReplaysTheFirstSoundAndLocksForOneSecond) {
    card_level* c = open(9);
    at(2.6);
    h.clearTrace();
    const double t = h.now() - start_;
    tap(c->captionSprite);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sound_1_9.mp3"});
    at(t + 0.1);
    EXPECT_NEAR(c->captionSprite->getScaleX(), 0.95f, 0.02f);
    // 0.7 s is still inside the caption's lock and 1.05 s is just past it. Under play's longer
    // lock of 2.0 s the second tap below would fail.
    at(t + 0.7);
    tap(c->playButton);  // dead for 1.0 s
    EXPECT_EQ(sounds().size(), 1u);
    at(t + 1.05);
    tap(c->playButton);
    EXPECT_EQ(sounds().back(), "button_more.mp3");
}

TEST_F(CardTest, NextAndBackStepToAFreshCard) {
    struct Case {
        int from;
        bool next;
        int to;
    };
    // Both directions are taken into and out of the ends, so the new card is seen with back
    // dimmed, with next dimmed and with both at full opacity.
    const Case cases[] = {{1, true, 2}, {17, true, 18}, {18, false, 17}, {2, false, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from);
        card_level* c = open(k.from);
        at(2.6);
        h.clearTrace();
        tap(k.next ? c->nextButton : c->backButton);
        EXPECT_EQ(card_int, k.to) << "changed at once";
        // The old card already shows the opposite button at full opacity: going from 1 to 2, back
        // rises from 150 to 255 before the new screen exists.
        EXPECT_EQ((k.next ? c->backButton : c->nextButton)->getOpacity(), 255);
        EXPECT_EQ(sounds(), std::vector<std::string>{"button-17.mp3"});
        // The number changes at once, but the old card stays on screen for about 0.3 s more.
        EXPECT_EQ(card(), c);
        h.advance(0.3);
        card_level* fresh = card();
        ASSERT_NE(fresh, nullptr);
        // The old screen has been replaced by now, so only the address in c may be compared;
        // nothing may be read through it.
        EXPECT_NE(fresh, c);
        // The new card was made a little before this, so 1.05 s on this clock is slightly later in
        // the card's own time. That is past its first recording at 1.0 s and well before the
        // second at 2.5 s.
        restartClock();
        EXPECT_EQ(fresh->captionSprite->pictureName(),
                  "card_text_" + std::to_string(k.to) + ".png");
        EXPECT_TRUE(fresh->touchLocked);
        EXPECT_EQ(fresh->backButton->getOpacity(), k.to == 1 ? 150 : 255);
        EXPECT_EQ(fresh->nextButton->getOpacity(), k.to == kAnimalCount ? 150 : 255);
        at(1.05);
        EXPECT_EQ(sounds().back(), "sound_1_" + std::to_string(k.to) + ".mp3");
    }
}

TEST_F(CardTest, SteppingNeverLeavesOneToEighteen) {
    open(1);
    // Waits out the new card's 2.0 s lock and its second recording; a tap made sooner would be
    // ignored and the count would fall behind.
    auto settle = [&] { h.advance(2.6); };
    settle();
    tap(card()->backButton);  // dimmed at 1
    h.advance(0.5);
    EXPECT_EQ(card_int, 1);
    for (int animal = 2; animal <= kAnimalCount; ++animal) {
        // The card is looked up again for each tap, because every successful step replaces the
        // screen and with it the buttons.
        tap(card()->nextButton);
        h.advance(0.4);
        ASSERT_EQ(card_int, animal);
        settle();
    }
    tap(card()->nextButton);  // dimmed at 18
    h.advance(0.5);
    // The literal 18 also pins kAnimalCount, which bounds the loop above.
    EXPECT_EQ(card_int, 18);
    EXPECT_EQ(card()->captionSprite->pictureName(), "card_text_18.png");
    for (int animal = 17; animal >= 1; --animal) {
        tap(card()->backButton);
        h.advance(0.4);
        ASSERT_EQ(card_int, animal);
        settle();
    }
    tap(card()->backButton);
    h.advance(0.5);
    EXPECT_EQ(card_int, 1);
}

TEST_F(CardTest, ASecondStepBeforeTheNewScreenDoesNothing) {
    card_level* c = open(5);
    at(2.6);
    h.clearTrace();
    // Three presses take six frames, about 0.1 s, so all of them land before the new screen
    // appears.
    press(c->nextButton);
    press(c->nextButton);
    press(c->backButton);
    EXPECT_EQ(card_int, 6);
    // The number alone does not prove the point: if all three presses acted, 5 + 1 + 1 − 1 would
    // also give 6. The single click rules that out.
    EXPECT_EQ(sounds(), std::vector<std::string>{"button-17.mp3"});
    h.advance(0.4);
    EXPECT_EQ(h.events("scene").size(), 1u);
    EXPECT_EQ(card()->captionSprite->pictureName(), "card_text_6.png");
}

TEST_F(CardTest, ItsRecordingsAreAskedForAheadAsItOpensAndPlayedAfter) {
    // The backend's list may already hold earlier requests, so its length is kept and only the
    // entries added by open() are compared.
    const std::size_t before = h.backend().soundsAskedAhead().size();
    open(5);
    std::vector<std::string> ahead;
    for (std::size_t i = before; i < h.backend().soundsAskedAhead().size(); ++i)
        ahead.push_back(
            std::filesystem::path(h.backend().soundsAskedAhead()[i]).filename().string());
    EXPECT_EQ(ahead, (std::vector<std::string>{"sound_1_5.mp3", "sound_2_5.mp3"}));
    EXPECT_TRUE(sounds().empty()) << "asked for ahead, not played";
    // What was asked for ahead is what the card plays.
    at(3.0);
    EXPECT_EQ(sounds(), ahead);
}

TEST_F(CardTest, NextSilencesThePlayingSoundAndDropsThePendingOne) {
    card_level* c = open(3);
    at(2.1);  // first sound playing, second due at 2.5
    h.clearTrace();
    tap(c->nextButton);
    // The backend's call list holds stops and plays in one sequence, which is what makes their
    // order checkable; sounds() gives the plays alone.
    const auto& calls = h.backend().soundCalls();
    ASSERT_GE(calls.size(), 2u);
    // The stop comes before the click.
    std::size_t stop = calls.size(), click = calls.size();
    // calls.size() stands for "not found". If no stop was made, stop keeps that value and the
    // comparison with click fails as it should.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].stopAll) stop = i;
        if (calls[i].path.find("button-17.mp3") != std::string::npos) click = i;
    }
    ASSERT_LT(click, calls.size());
    EXPECT_LT(stop, click);
    // The clock is deliberately not restarted: 3.0 s counts from the first card and lies past 2.5
    // s, when its second recording was due.
    at(3.0);
    EXPECT_FALSE(played("sound_2_3.mp3")) << "the old card's second sound never plays";
    EXPECT_EQ(card_int, 4);
}

// ---- The back key and re-entry -----------------------------------------------------------

TEST_F(CardTest, KeyOpensOneExitPopupAndTheCardIgnoresTouches) {
    card_level* c = open(8);
    at(2.6);
    h.keyRelease();
    EXPECT_TRUE(isEndPopShow);
    ASSERT_EQ(countChildren(c, "ExitPopoupView"), 1);
    EXPECT_EQ(childOfClass(c, "ExitPopoupView")->getLocalZOrder(), zorder::kExitPopup);
    // A second key release while the popup is up must not add another one on top.
    h.keyRelease();
    EXPECT_EQ(countChildren(c, "ExitPopoupView"), 1);

    h.clearTrace();
    for (const engine::Node* target : targets(c)) tap(target);
    h.advance(0.5);
    EXPECT_EQ(card_int, 8);
    EXPECT_EQ(card(), c);
    EXPECT_FALSE(played("button_more.mp3"));
    EXPECT_FALSE(played("sound_1_8.mp3"));
    // Play and caption lock the card when they act, so an open lock supports the sound checks
    // above; next and back would have shown in card_int.
    EXPECT_FALSE(c->touchLocked) << "no target acted";
}

TEST_F(CardTest, ReenteringShowsTheSameAnimalWithTheIntroAgain) {
    card_level* c = open(6);
    at(2.6);
    tap(c->nextButton);
    h.advance(0.4);
    ASSERT_EQ(card_int, 7);
    // An empty scene takes the place of the card. The animal survives because card_int is shared
    // state and not part of the screen.
    h.engine().sceneManager().replaceScene(engine::Scene::create());  // another screen
    h.advance(1.0);
    ASSERT_EQ(card(), nullptr);
    // Drops the recordings of card 6 and the click of the step, so that the list at the end holds
    // the second intro alone.
    h.clearTrace();
    c = open(card_int);
    EXPECT_EQ(c->captionSprite->pictureName(), "card_text_7.png");
    EXPECT_EQ(c->animalBody->pictureName(), "animal_level_7.png");
    EXPECT_TRUE(c->touchLocked);
    at(2.55);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"sound_1_7.mp3", "sound_2_7.mp3"}));
    EXPECT_FALSE(c->touchLocked);
}

}  // namespace

namespace {

// A back key during the 0.3 s before the next card opens a popup that the step then takes
// away with the old screen; the new card must still take touches and open a popup.
TEST_F(CardTest, PopupOpenedJustBeforeASteppedScreenDoesNotLockTheNextCard) {
    card_level* c = open(10);
    at(2.6);
    // A press lasts only two frames, so the key release that follows still falls within the 0.3 s
    // before the new screen.
    press(c->nextButton);
    h.keyRelease();
    ASSERT_TRUE(isEndPopShow);
    h.advance(0.4);
    card_level* fresh = card();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, c);
    // Nobody closed the popup; it went with its screen. The flag is shared by all screens, so if
    // it stayed true the new card would go on ignoring touches.
    EXPECT_FALSE(isEndPopShow);
    restartClock();
    at(2.6);
    h.clearTrace();
    tap(fresh->captionSprite);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sound_1_11.mp3"});
    h.keyRelease();
    EXPECT_EQ(countChildren(fresh, "ExitPopoupView"), 1);
}

}  // namespace

namespace {

// The back key stops the layer's own actions only: a popup opened and closed during the intro
// leaves the intro's timers running, so the card animates, speaks and opens to touches.
TEST_F(CardTest, APopupClosedDuringTheIntroLeavesTheIntroRunning) {
    card_level* c = open(12);
    // Half a second in, every step of the intro is still pending, so any timer the back key
    // stopped would be missed below.
    at(0.5);
    h.keyRelease();
    auto* popup = dynamic_cast<const ExitPopoupView*>(childOfClass(c, "ExitPopoupView"));
    ASSERT_NE(popup, nullptr);
    press(popup->stayButton);
    ASSERT_FALSE(isEndPopShow);
    h.clearTrace();
    at(1.05);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sound_1_12.mp3"});
    EXPECT_EQ(c->sunBackSprite->getNumberOfRunningActions(), 1u);
    at(1.95);
    // The lock opens at its usual 2.0 s: the time the popup was open is not added to the intro.
    EXPECT_TRUE(c->touchLocked);
    at(2.05);
    EXPECT_FALSE(c->touchLocked);
    at(2.55);
    EXPECT_EQ(sounds().back(), "sound_2_12.mp3");
}

}  // namespace

namespace {

// With no pictures or sounds at all the card still builds, runs its intro, takes its touches
// and steps on; each missing file is reported.
TEST(CardMissingFiles, TheCardPlaysThroughWithPlaceholders) {
    // The harness here needs its own search path, so the test does not use CardTest and must do
    // the resets of that fixture's SetUp itself.
    resetSharedState();
    host_bridge::setHost(nullptr);
    const auto dir = std::filesystem::path(BT_BINARY_DIR) / "empty_assets";
    std::filesystem::create_directories(dir);
    engine::headless::HarnessOptions options;
    options.design = kDesignSize;
    options.searchPaths = {dir.string()};
    engine::headless::Harness h(options);

    card_int = 11;
    bt_test::openScreen(h, Route::Cards, 0);
    h.advance(2.6);
    auto* c = dynamic_cast<card_level*>(
        h.engine().sceneManager().getRunningScene()->getChildren().front());
    ASSERT_NE(c, nullptr);
    h.tap(engine::headless::worldCentre(c->captionSprite));
    // 1.1 s outlasts the caption's lock of 1.0 s, and the 2.1 s further down outlasts play's 2.0
    // s. With shorter waits the next tap would be ignored and the card would stay at 11.
    h.advance(1.1);
    h.tap(engine::headless::worldCentre(c->playButton));
    h.advance(2.1);
    h.tap(engine::headless::worldCentre(c->nextButton));
    h.advance(0.4);
    EXPECT_EQ(card_int, 12);
    EXPECT_NE(h.engine().sceneManager().getRunningScene()->getChildren().front(), c);
    h.advance(3.0);
    bool body = false, part = false, sound = false;
    // Only the file names are searched for, so the wording of the error lines may change. The
    // flags gather over all lines, in whatever order the files were reported.
    for (const auto& line : h.errors()) {
        body |= line.find("animal_level_11.png") != std::string::npos;
        part |= line.find("animal_level_11_12.png") != std::string::npos;
        sound |= line.find("sound_2_11.mp3") != std::string::npos;
    }
    EXPECT_TRUE(body);
    EXPECT_TRUE(part) << "a frame of a cycle is reported too";
    EXPECT_TRUE(sound);
}

}  // namespace

namespace {

// One touch on stacked targets: only the first in the order play, caption, next, back acts,
// and a switched-off button does not count, so the one below it acts instead.
TEST_F(CardTest, StackedTargetsActInTheirOrder) {
    // The values index both lists below, all and expectedFirst, so the three must keep the same
    // order.
    enum Target { Play, Caption, Next, Back };
    struct Case {
        Target under;  // tapped where this one lies
        Target moved;  // laid over it
        bool nextOff;  // next switched off first
        Target acts;
    };
    const Case cases[] = {
        {Caption, Play, false, Play}, {Play, Caption, false, Play}, {Next, Caption, false, Caption},
        {Back, Next, false, Next},    {Back, Play, false, Play},    {Back, Next, true, Back},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.under) + " under " + std::to_string(k.moved));
        card_level* c = open(9);
        at(2.6);
        const std::vector<engine::Sprite*> all = {c->playButton, c->captionSprite, c->nextButton,
                                                  c->backButton};
        // Both targets now share one centre, so the tap hits both. The caption lies at z 2 and
        // next at z 100, yet the caption wins in the third case: the order of trying decides, not
        // the drawing order.
        all[k.moved]->setPosition(all[k.under]->getPosition());
        // Opacity is all that marks a button as off; 150 is the value the card itself uses at the
        // ends of the range.
        if (k.nextOff) c->nextButton->setOpacity(150);
        h.clearTrace();
        tap(all[k.under]);
        const std::vector<std::string> expectedFirst = {"button_more.mp3", "sound_1_9.mp3",
                                                        "button-17.mp3", "button-17.mp3"};
        ASSERT_FALSE(sounds().empty());
        // Next and back make the same click, so the sound cannot tell them apart. card_int does:
        // 10 for next, 8 for back, and 9 when play or caption acted.
        EXPECT_EQ(sounds().front(), expectedFirst[k.acts]);
        EXPECT_EQ(sounds().size(), 1u);
        EXPECT_EQ(card_int, k.acts == Next ? 10 : k.acts == Back ? 8 : 9);
    }
}

}  // namespace
