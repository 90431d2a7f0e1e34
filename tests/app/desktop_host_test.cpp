// The desktop host: which calls it knows, the simulated advertisements and the unlock, the
// grown-up gate before web pages and kiosk mode.

#include "host/desktop_host.h"

#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "engine/backend.h"
#include "engine/headless/harness.h"
#include "engine/label.h"
#include "host/animal_parade.h"
#include "host/grown_up_gate.h"
#include "menus/Level_Screen.h"
#include "menus/main_Screen.h"
#include "menus/menu_fixture.h"

namespace {

using bt_test::GameTest;
using host::AdMode;
using host::DesktopHost;
using host::GrownUpGate;

/// Keeps the texts of the labels drawn and counts the screen fills.
class RecordingRenderer : public engine::Renderer {
  public:
    void beginFrame() override {}
    void drawPicture(const engine::Texture&, const engine::AffineTransform&, std::uint8_t,
                     engine::Color3B) override {}
    void drawLabel(const engine::Label& label, const engine::AffineTransform&,
                   std::uint8_t) override {
        texts.push_back(label.getString());
    }
    void drawParticles(const engine::ParticleSystem&, const engine::AffineTransform&) override {}
    void fillScreen(engine::Color3B, std::uint8_t) override { ++fills; }
    void endFrame() override {}

    bool drew(const std::string& part) const {
        for (const auto& t : texts) {
            if (t.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> texts;
    int fills = 0;
};

class DesktopHostTest : public GameTest {
  public:
    std::unique_ptr<DesktopHost> make(AdMode mode, bool kiosk = false) {
        auto d = std::make_unique<DesktopHost>(h.engine(), mode, kiosk);
        host_bridge::setHost(d.get());
        return d;
    }
    bool unlocked() { return store().getBool(host_bridge::kAllowApplovin, false); }
    // Frames of the game with the host ticking alongside, as the desktop run does.
    void run(DesktopHost& d, double seconds) {
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            h.frames(1);
            d.update(1.0 / 60.0);
        }
    }
    // Input as the desktop run delivers it: offered to the host first, then to the game.
    void send(DesktopHost& d, const engine::InputEvent& e) {
        if (!d.takeInput(e)) h.engine().pushInput(e);
    }
    void touch(DesktopHost& d, engine::TouchPhase phase, engine::Vec2 p) {
        send(d, engine::TouchEvent{phase, 0, p});
    }
    // A press at `p` held for `seconds`, then let go.
    void press(DesktopHost& d, engine::Vec2 p, double seconds) {
        touch(d, engine::TouchPhase::Began, p);
        run(d, seconds);
        touch(d, engine::TouchPhase::Ended, p);
        run(d, 1.0 / 60.0);
    }
    // A tap on the gate, as a grown-up's finger makes it.
    void tapGate(DesktopHost& d, engine::Vec2 p) {
        touch(d, engine::TouchPhase::Began, p);
        touch(d, engine::TouchPhase::Ended, p);
        run(d, 0.2);
    }
    // Taps the first `count` digits the gate asks for, reading them as a grown-up does.
    void passGate(DesktopHost& d, std::size_t count = 4) {
        const std::string digits = d.gate().digits();
        ASSERT_EQ(digits.size(), 4u);
        for (std::size_t i = 0; i < count; ++i) tapGate(d, *d.gate().keyPlace(digits[i] - '0'));
    }
    void kioskAsksBeforeLeaving(const std::function<void(DesktopHost&)>& ask);
    void backKey(DesktopHost& d) {
        send(d, engine::KeyReleasedEvent{27});
        run(d, 1.0 / 60.0);
    }
    int gateEvents(const std::string& state) {
        int n = 0;
        for (const auto& e : h.events("gate")) n += e.get("state") == state;
        return n;
    }
    // The main screen with its buttons in place, and the gate opened by its more-apps button.
    main_Screen* openGateFromMoreApps(DesktopHost& d) {
        main_Screen* s = start<main_Screen>(Route::Main);
        run(d, 1.6);
        press(d, engine::headless::worldCentre(s->moreAppsButton), 0.05);
        return s;
    }
};

TEST_F(DesktopHostTest, KnowsTheThreeCallsOnItsClassWithTheRightSignature) {
    auto d = make(AdMode::Off);
    const std::string cls = host_bridge::kHostClass;
    for (const char* m : {"cacheInterstitial", "showInterstitial", "ApplovinInterstitial"}) {
        EXPECT_TRUE(d->callStatic(cls, m, "()V")) << m;
        EXPECT_FALSE(d->callStatic(cls, m, "(I)V")) << m;
        EXPECT_FALSE(d->callStatic("com/other/App", m, "()V")) << m;
    }
    EXPECT_FALSE(d->callStatic(cls, "showBanner", "()V"));
    EXPECT_FALSE(d->isShowingAd());
    EXPECT_FALSE(unlocked());
}

TEST_F(DesktopHostTest, SimulatedAdvertisementCountsDownThenUnlocks) {
    auto d = make(AdMode::Simulate);
    host_bridge::callHost("ApplovinInterstitial");
    ASSERT_TRUE(d->isShowingAd());

    RecordingRenderer first;
    d->draw(first);
    EXPECT_EQ(first.fills, 1) << "the game is dimmed";
    EXPECT_TRUE(first.drew("Simulated advertisement"));
    EXPECT_TRUE(first.drew("3"));

    run(*d, 1.5);
    RecordingRenderer later;
    d->draw(later);
    EXPECT_TRUE(later.drew("2"));
    EXPECT_FALSE(unlocked());

    run(*d, 1.4);
    EXPECT_TRUE(d->isShowingAd());
    EXPECT_FALSE(unlocked()) << "granted only once it has been seen";
    run(*d, 0.2);
    EXPECT_FALSE(d->isShowingAd());
    EXPECT_TRUE(unlocked());
    RecordingRenderer after;
    d->draw(after);
    EXPECT_EQ(after.fills, 0);
    EXPECT_TRUE(after.texts.empty());
}

// The countdown shows the whole seconds still to come, rounded up: "3" until the first second
// is over, never "0".
TEST_F(DesktopHostTest, TheAdvertisementsCountdownRoundsUpJustBeforeAndAfterEachSecond) {
    auto d = make(AdMode::Simulate);
    host_bridge::callHost("ApplovinInterstitial");
    const struct {
        double at;  // seconds since the advertisement began
        const char* shows;
    } cases[] = {{0.1, "Closes in 3 s"}, {0.9, "Closes in 3 s"}, {1.1, "Closes in 2 s"},
                 {1.9, "Closes in 2 s"}, {2.1, "Closes in 1 s"}, {2.9, "Closes in 1 s"}};
    double now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        run(*d, c.at - now);
        now = c.at;
        RecordingRenderer r;
        d->draw(r);
        EXPECT_TRUE(r.drew(c.shows)) << (r.texts.empty() ? "" : r.texts.back());
    }
}

// While an advertisement covers the game, every touch and key is the advertisement's: none
// reaches the screen below, and once it is gone they do again.
TEST_F(DesktopHostTest, NoInputReachesTheGameUnderAnAdvertisement) {
    auto d = make(AdMode::Simulate);
    start<Level_Screen>(Route::ModeChooser);
    run(*d, 1);
    host_bridge::callHost("ApplovinInterstitial");
    ASSERT_TRUE(d->isShowingAd());
    const engine::InputEvent events[] = {
        engine::TouchEvent{engine::TouchPhase::Began, 0, {384, 512}},
        engine::TouchEvent{engine::TouchPhase::Moved, 0, {390, 520}},
        engine::TouchEvent{engine::TouchPhase::Ended, 0, {390, 520}},
        engine::KeyReleasedEvent{27},
    };
    for (const engine::InputEvent& e : events) EXPECT_TRUE(d->takeInput(e));
    run(*d, 3.1);
    ASSERT_FALSE(d->isShowingAd());
    EXPECT_FALSE(d->takeInput(engine::KeyReleasedEvent{27})) << "the mode chooser's back key";
}

TEST_F(DesktopHostTest, GrantUnlocksAtOnceAndOffNeverDoes) {
    auto grant = make(AdMode::Grant);
    host_bridge::callHost("ApplovinInterstitial");
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(grant->isShowingAd());

    store().setBool(host_bridge::kAllowApplovin, false);
    auto off = make(AdMode::Off);
    host_bridge::callHost("ApplovinInterstitial");
    run(*off, 4);
    EXPECT_FALSE(unlocked());
    EXPECT_FALSE(off->isShowingAd());
}

// [SECTION] The video button's animal parade

TEST_F(DesktopHostTest, TheVideoButtonPlaysAnAnimalParadeAndNeverAnAdvertisement) {
    for (const AdMode mode : {AdMode::Simulate, AdMode::Grant, AdMode::Off}) {
        h.clearTrace();
        auto d = make(mode);
        main_Screen* s = start<main_Screen>(Route::Main);
        run(*d, 1.6);
        press(*d, engine::headless::worldCentre(s->videoButton), 0.05);
        run(*d, 0.4);  // the video button's 0.3 s
        ASSERT_TRUE(d->isShowingParade());
        EXPECT_FALSE(d->isShowingAd());
        EXPECT_TRUE(h.events("ad").empty());
        const auto shown = h.events("parade");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].get("state"), "shown");
        // Five different animals, each calling as it sets off.
        std::vector<std::string> calls;
        std::stringstream list(shown[0].get("animals"));
        for (std::string a; std::getline(list, a, ',');) calls.push_back("sound_2_" + a + ".mp3");
        EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()).size(), 5u);
        ASSERT_EQ(d->overlays().size(), 1u);
        const engine::Node* first = d->overlays()[0]->getChildren().at(1);
        const float x0 = first->getPosition().x;
        run(*d, 1.0);
        EXPECT_LT(first->getPosition().x, x0) << "the animals cross from right to left";

        // It ends by itself before ten seconds, and unlocks nothing.
        run(*d, host::AnimalParade::kSeconds - (h.now() - shown[0].time) - 0.05);
        EXPECT_TRUE(d->isShowingParade());
        run(*d, 0.1);
        EXPECT_FALSE(d->isShowingParade());
        EXPECT_LT(host::AnimalParade::kSeconds, 10.0);
        EXPECT_EQ(h.events("parade").back().get("why"), "done");
        std::vector<std::string> played;
        for (const std::string& f : h.soundsPlayed())
            if (f.rfind("sound_2_", 0) == 0) played.push_back(f);
        EXPECT_EQ(played, calls);
        EXPECT_FALSE(unlocked());
        EXPECT_EQ(screenName(), "main_Screen");
    }
}

TEST_F(DesktopHostTest, ATapOrTheBackKeyEndsTheParadeAndTheGameGetsNeither) {
    auto d = make(AdMode::Grant);
    main_Screen* s = start<main_Screen>(Route::Main);
    run(*d, 1.6);
    host_bridge::openLink("Applovin_Inter");
    ASSERT_TRUE(d->isShowingParade());
    // The tap that ends it lands where the play button is: the game does not see it.
    press(*d, engine::headless::worldCentre(s->playButton), 0.3);
    EXPECT_FALSE(d->isShowingParade());
    EXPECT_EQ(h.events("parade").back().get("why"), "tap");
    run(*d, 0.5);
    EXPECT_EQ(screenName(), "main_Screen");
    EXPECT_EQ(played("play_btn_click.mp3"), 0);

    host_bridge::openLink("Applovin_Inter");
    backKey(*d);
    EXPECT_FALSE(d->isShowingParade());
    EXPECT_EQ(h.events("parade").back().get("why"), "back");
    EXPECT_FALSE(scenes().hasEnded()) << "the key went to the parade, not the main screen";

    host_bridge::openLink("something else");
    EXPECT_FALSE(d->isShowingParade());
}

TEST_F(DesktopHostTest, UnlocksALockedModeOfTheModeChooser) {
    auto d = make(AdMode::Simulate);
    Level_Screen* s = start<Level_Screen>(Route::ModeChooser);
    run(*d, 2.1);
    tapOn(s->modeButtons[4]);
    EXPECT_TRUE(d->isShowingAd());
    run(*d, 3.2);
    EXPECT_FALSE(s->lockIcons[4]->isVisible());
    EXPECT_TRUE(isAdSeen[4]);
    EXPECT_FALSE(unlocked()) << "the game consumed the flag";
}

TEST_F(DesktopHostTest, LeavesTheBridgeWhenDestroyed) {
    auto d = make(AdMode::Simulate);
    d.reset();
    EXPECT_EQ(host_bridge::host(), nullptr);
}

// [SECTION] The grown-up gate

TEST_F(DesktopHostTest, TheCornerOpensOnlyBehindTheGateAndOnce) {
    auto d = make(AdMode::Grant);
    openGateFromMoreApps(*d);
    ASSERT_TRUE(d->isShowingGate());
    EXPECT_EQ(played("button_more.mp3"), 1) << "the button still answers the tap";
    EXPECT_TRUE(links().empty()) << "the child's tap alone opens nothing";
    RecordingRenderer r;
    d->draw(r);
    EXPECT_EQ(r.fills, 1);
    EXPECT_TRUE(r.drew("For grown-ups"));
    EXPECT_TRUE(r.drew("This opens the grown-ups' corner."));
    ASSERT_EQ(d->overlays().size(), 1u) << "a dump shows the gate";

    // The game behind (its play button lies under the gate's keys) gets none of the taps.
    const std::string digits = d->gate().digits();
    passGate(*d, 3);
    EXPECT_TRUE(links().empty());
    EXPECT_TRUE(d->isShowingGate());
    tapGate(*d, *d->gate().keyPlace(digits[3] - '0'));
    EXPECT_TRUE(d->isShowingCorner());
    EXPECT_FALSE(d->isShowingGate());
    EXPECT_EQ(d->overlays().size(), 1u) << "a dump shows the corner";
    run(*d, 1.0);
    EXPECT_TRUE(links().empty()) << "the developer page itself never opens";
    EXPECT_EQ(played("play_btn_click.mp3"), 0);
    EXPECT_EQ(gateEvents("shown"), 1);
    EXPECT_EQ(gateEvents("passed"), 1);
}

TEST_F(DesktopHostTest, AWrongDigitNotNowAndTheBackKeyCloseTheGateWithNothingOpened) {
    auto d = make(AdMode::Grant);
    main_Screen* s = openGateFromMoreApps(*d);
    const GrownUpGate& gate = d->gate();
    tapGate(*d, *gate.keyPlace((gate.digits()[0] - '0' + 5) % 10));
    EXPECT_FALSE(d->isShowingGate());

    for (int way = 0; way < 2; ++way) {
        run(*d, 1.0);  // the more-apps button is ready again after 0.8 s
        press(*d, engine::headless::worldCentre(s->moreAppsButton), 0.05);
        ASSERT_TRUE(d->isShowingGate());
        if (way == 0)
            tapGate(*d, GrownUpGate::kNotNowPlace);
        else
            backKey(*d);
        EXPECT_FALSE(d->isShowingGate());
    }
    EXPECT_FALSE(scenes().hasEnded()) << "the back key went to the gate, not the main screen";
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(gateEvents("closed"), 3);

    // Once closed, input reaches the game again (the more-apps press locked it for 0.8 s).
    run(*d, 1.0);
    press(*d, engine::headless::worldCentre(s->playButton), 0.05);
    EXPECT_EQ(played("play_btn_click.mp3"), 1);
}

// [SECTION] Kiosk mode

TEST_F(DesktopHostTest, KioskOpensNoWebPageAtAllButTheCornerWaitsBehindTheGate) {
    auto d = make(AdMode::Grant, true);
    host_bridge::openLink("https://example.test/other");
    EXPECT_FALSE(d->isShowingGate());
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(gateEvents("off"), 1);
    openGateFromMoreApps(*d);
    EXPECT_TRUE(d->isShowingGate());
}

// The back key on the main screen and a close request (the window manager's, Ctrl+Q) ask the
// gate in kiosk mode; without kiosk the key goes to the screen and the close is not taken.
void DesktopHostTest::kioskAsksBeforeLeaving(const std::function<void(DesktopHost&)>& ask) {
    auto d = make(AdMode::Grant, true);
    start<main_Screen>(Route::Main);
    run(*d, 1.6);
    ask(*d);
    ASSERT_TRUE(d->isShowingGate());
    EXPECT_EQ(h.events("gate").back().get("for"), "quit");
    RecordingRenderer r;
    d->draw(r);
    EXPECT_TRUE(r.drew("This closes the game."));
    tapGate(*d, GrownUpGate::kNotNowPlace);
    run(*d, 1.0);
    EXPECT_FALSE(scenes().hasEnded()) << "a child's key and taps do not quit";

    ask(*d);
    passGate(*d);
    run(*d, 0.1);
    EXPECT_TRUE(scenes().hasEnded()) << "the grown-up lets the game quit";
}

TEST_F(DesktopHostTest, KioskAsksAGrownUpBeforeTheMainScreensBackKeyQuits) {
    kioskAsksBeforeLeaving([this](DesktopHost& d) { backKey(d); });
}

TEST_F(DesktopHostTest, KioskAsksAGrownUpBeforeACloseRequestQuits) {
    kioskAsksBeforeLeaving([](DesktopHost& d) { EXPECT_TRUE(d.askToClose()); });
}

TEST_F(DesktopHostTest, WithoutKioskTheWaysOutAreAsBefore) {
    auto d = make(AdMode::Grant, false);
    start<main_Screen>(Route::Main);
    run(*d, 1.6);
    EXPECT_FALSE(d->askToClose()) << "the run ends at once";
    EXPECT_FALSE(d->isShowingGate());
    backKey(*d);
    run(*d, 0.1);
    EXPECT_FALSE(d->isShowingGate());
    EXPECT_TRUE(scenes().hasEnded());
}

TEST_F(DesktopHostTest, KioskLeavesTheBackKeyOfOtherScreensAlone) {
    auto d = make(AdMode::Grant, true);
    start<Level_Screen>(Route::ModeChooser);
    run(*d, 1.0);
    backKey(*d);
    run(*d, 0.1);
    EXPECT_FALSE(d->isShowingGate());
    EXPECT_EQ(screenName(), "main_Screen");
}

// [SECTION] A game that never ends (the browser)

TEST_F(DesktopHostTest, WhereTheGameNeverEndsTheMainScreensBackKeyStartsAfresh) {
    for (const bool kiosk : {false, true}) {
        SCOPED_TRACE(kiosk ? "kiosk" : "no kiosk");
        h.clearTrace();
        auto d = make(AdMode::Grant, kiosk);
        d->setFreshStartOnEnd(true);
        start<main_Screen>(Route::Main);
        run(*d, 1.6);
        card_int = 7;
        isAdSeen[2] = true;
        const engine::Scene* before = scenes().getRunningScene();
        backKey(*d);
        if (kiosk) passGate(*d);
        run(*d, 0.1);
        EXPECT_FALSE(scenes().hasEnded());
        EXPECT_EQ(h.events("restart").size(), 1u);
        EXPECT_TRUE(h.events("quit").empty());
        EXPECT_NE(scenes().getRunningScene(), before) << "a new main screen";
        EXPECT_EQ(screenName(), "main_Screen");
        EXPECT_EQ(card_int, 1) << "a fresh game";
        EXPECT_FALSE(isAdSeen[2]);
        // Its screens keep their rules: the new main screen's play button leads on.
        run(*d, 1.6);
        press(*d, {380, 455}, 0.05);
        run(*d, 0.5);
        EXPECT_EQ(screenName(), "Level_Screen");
    }
}

}  // namespace
