// The grown-ups' corner behind the gate: each setting takes effect and is handed on to be kept,
// the progress picture, the reset asked twice, and the rest screen at the day's play time.

#include "host/grown_ups_corner.h"

#include <chrono>
#include <functional>
#include <memory>

#include "app/progress_journal.h"
#include "engine/label.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "host/desktop_host.h"
#include "host/grown_up_gate.h"
#include "host/rest_screen.h"
#include "menus/main_Screen.h"
#include "menus/menu_fixture.h"

namespace {

using namespace std::chrono;
using bt_test::GameTest;
using host::CornerSettings;
using host::DesktopHost;
using progress::Moment;
namespace L = host::corner_layout;

constexpr sys_days kChristmas = sys_days{year{2026} / December / 25};

// Every node under `root`, depth first.
void walk(const engine::Node* root, const std::function<void(const engine::Node&)>& visit) {
    if (!root) return;
    visit(*root);
    for (const engine::Node* child : root->getChildren()) walk(child, visit);
}

class CornerTest : public GameTest {
  protected:
    CornerTest() : journal("", h.engine().log(), [this] { return day; }) {}

    void SetUp() override { make({}); }

    void make(const CornerSettings& start) {
        desktop = std::make_unique<DesktopHost>(h.engine(), host::AdMode::Off, start.kiosk);
        host_bridge::setHost(desktop.get());
        host::GrownUpsCorner::Options o;
        o.languages = {"en", "es", "fr"};
        o.languageName = [](const std::string& code) {
            return code == "es" ? "Español" : code == "fr" ? "Français" : "English";
        };
        o.window = true;
        o.version = "9.9";
        o.licences = "The pictures and sounds: free licences.";
        desktop->setUpCorner(std::move(o), start, BT_ASSETS_DIR, &journal,
                             [this](const CornerSettings& before, const CornerSettings& after) {
                                 applied.push_back({before, after});
                             });
    }

    // Frames of the game with the host ticking alongside, as the desktop run does.
    void run(double seconds) {
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            h.frames(1);
            desktop->update(1.0 / 60.0);
        }
    }
    void send(const engine::InputEvent& e) {
        if (!desktop->takeInput(e)) h.engine().pushInput(e);
    }
    void tap(engine::Vec2 p) {
        send(engine::TouchEvent{engine::TouchPhase::Began, 0, p});
        send(engine::TouchEvent{engine::TouchPhase::Ended, 0, p});
        run(0.2);
    }
    void passGate() {
        ASSERT_TRUE(desktop->isShowingGate());
        for (const char d : desktop->gate().digits()) tap(*desktop->gate().keyPlace(d - '0'));
    }
    // The main screen's more-apps button, then the gate read as a grown-up reads it.
    void openCorner() {
        main_Screen* s = start<main_Screen>(Route::Main);
        run(1.6);
        tap(engine::headless::worldCentre(s->moreAppsButton));
        passGate();
        ASSERT_TRUE(desktop->isShowingCorner());
    }
    const engine::Node* cornerTree() {
        // The corner is the overlay on the board picture; the gate has none.
        for (const engine::Node* n : desktop->overlays())
            for (const engine::Node* child : n->getChildren())
                if (const auto* s = dynamic_cast<const engine::Sprite*>(child);
                    s && s->pictureName() == "levle_board.png")
                    return n;
        return nullptr;
    }
    bool cornerShows(const std::string& text) {
        bool found = false;
        walk(cornerTree(), [&](const engine::Node& n) {
            if (const auto* l = dynamic_cast<const engine::Label*>(&n))
                found = found || l->getString() == text;
        });
        return found;
    }
    int cornerEvents(const std::string& field, const std::string& value) {
        int n = 0;
        for (const auto& e : h.events("corner")) n += e.get(field) == value;
        return n;
    }

    sys_days day = kChristmas;
    progress::Journal journal;
    std::unique_ptr<DesktopHost> desktop;
    std::vector<std::pair<CornerSettings, CornerSettings>> applied;
};

TEST_F(CornerTest, EachSettingTakesEffectAndIsHandedOnToBeKept) {
    openCorner();
    struct Case {
        const char* name;
        engine::Vec2 at;
        std::function<bool(const CornerSettings&)> holds;
    };
    const Case cases[] = {
        {"mute", L::kMute, [](const CornerSettings& s) { return s.muted; }},
        {"unmute", L::kMute, [](const CornerSettings& s) { return !s.muted; }},
        {"volume 40", L::volume(40), [](const CornerSettings& s) { return s.volume == 40; }},
        {"volume 0",
         {L::kSliderX0 - 10, L::kSoundY},
         [](const CornerSettings& s) { return s.volume == 0; }},
        {"full screen", L::kFullscreen, [](const CornerSettings& s) { return s.fullscreen; }},
        {"kiosk", L::kKiosk, [](const CornerSettings& s) { return s.kiosk; }},
        {"30 minutes", L::limit(2), [](const CornerSettings& s) { return s.dailyLimit == 30; }},
        {"no limit", L::limit(0), [](const CornerSettings& s) { return s.dailyLimit == 0; }},
        {"60 minutes", L::limit(4), [](const CornerSettings& s) { return s.dailyLimit == 60; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = applied.size();
        tap(c.at);
        ASSERT_EQ(applied.size(), before + 1) << "each change is handed on once, to be kept";
        EXPECT_TRUE(c.holds(applied.back().second));
        EXPECT_TRUE(c.holds(desktop->cornerSettings()));
        EXPECT_TRUE(desktop->isShowingCorner());
    }
    EXPECT_TRUE(cornerShows("60 min"));
    EXPECT_EQ(screenName(), "main_Screen");
    EXPECT_EQ(played("play_btn_click.mp3"), 0) << "the game behind got none of the taps";

    // Kiosk mode is the host's own: at once, no web page opens any more.
    host_bridge::openLink("https://example.test/other");
    EXPECT_EQ(h.events("gate").back().get("state"), "off");

    // The back key closes the corner; the game is as it was.
    send(engine::KeyReleasedEvent{27});
    EXPECT_FALSE(desktop->isShowingCorner());
    EXPECT_FALSE(scenes().hasEnded());
    EXPECT_EQ(cornerEvents("state", "closed"), 1);
}

TEST_F(CornerTest, ANewLanguageTakesEffectAtOnceBackOnTheMainScreen) {
    // From the exit popup over a learning screen: its more-apps button opens the same corner.
    start<engine::Node>(Route::Cards);
    run(1.0);
    send(engine::KeyReleasedEvent{27});
    run(0.5);
    tap({357, 484});  // the popup's more-apps button; it acts 1 s after the release
    run(1.0);
    passGate();
    ASSERT_TRUE(desktop->isShowingCorner());
    EXPECT_TRUE(cornerShows("Español"));

    tap(L::language(1));
    EXPECT_FALSE(desktop->isShowingCorner());
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back().first.language, "en");
    EXPECT_EQ(applied.back().second.language, "es");
    EXPECT_EQ(h.events("language").back().get("code"), "es");
    const auto& paths = h.engine().resources().searchPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths.front(), std::string(BT_ASSETS_DIR) + "/lang/es");
    run(0.1);
    EXPECT_EQ(screenName(), "main_Screen");

    // Choosing the language in force changes nothing.
    h.clearTrace();
    applied.clear();
    openCorner();
    tap(L::language(1));
    EXPECT_TRUE(desktop->isShowingCorner());
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(h.events("language").empty());
}

TEST_F(CornerTest, TheProgressPictureShowsEachMarkMetAndTheMinutesOfEachDay) {
    journal.record(Moment::CardHeard, 1);
    journal.record(Moment::QuizRight, 18);
    journal.record(Moment::QuizRight, 7);
    day -= days{1};
    journal.addPlayTime(5 * 60);
    day += days{1};
    journal.addPlayTime(12 * 60 + 30);
    openCorner();

    // Stars in the animals' grid (below the legend's row): bright for a mode met, faint for one
    // not met yet.
    int bright = 0, faint = 0;
    walk(cornerTree(), [&](const engine::Node& n) {
        const auto* s = dynamic_cast<const engine::Sprite*>(&n);
        if (!s || s->pictureName() != "fruit_particle.png" || s->getPosition().y > 520) return;
        (s->getOpacity() == 255 ? bright : faint) += 1;
    });
    EXPECT_EQ(bright, 3);
    EXPECT_EQ(faint, kAnimalCount * 5 - 3);
    EXPECT_TRUE(cornerShows("5")) << "yesterday's minutes";
    EXPECT_TRUE(cornerShows("12")) << "today's whole minutes";
    EXPECT_TRUE(cornerShows("25")) << "today's date under its bar";

    // The about page: the version and the licences.
    tap(L::kAbout);
    EXPECT_TRUE(cornerShows("Bramble Tots 9.9"));
    EXPECT_TRUE(cornerShows("The pictures and sounds: free licences."));
    send(engine::KeyReleasedEvent{27});
    EXPECT_TRUE(desktop->isShowingCorner()) << "the back key goes back to the main page first";
    EXPECT_TRUE(cornerShows("What your child has met"));
}

TEST_F(CornerTest, TheResetIsAskedTwiceAndAnythingElseTakesItBack) {
    journal.record(Moment::PuzzleSolved, 4);
    journal.addPlayTime(120);
    openCorner();
    tap(L::kReset);
    EXPECT_TRUE(cornerShows("Tap again to reset"));
    EXPECT_TRUE(journal.met(Moment::PuzzleSolved, 4));
    tap(L::limit(1));  // another button
    EXPECT_TRUE(cornerShows("Reset progress"));
    tap(L::kReset);
    EXPECT_TRUE(journal.met(Moment::PuzzleSolved, 4)) << "asked once more: nothing yet";
    tap(L::kReset);
    EXPECT_FALSE(journal.met(Moment::PuzzleSolved, 4));
    EXPECT_EQ(journal.minutesPerDay().back(), 0);
    EXPECT_TRUE(cornerShows("Progress reset"));
    EXPECT_EQ(cornerEvents("value", "reset"), 1);
}

TEST_F(CornerTest, AtTheLimitTheGameRestsFromAnyScreenUntilTheNextDayOrAGrownUp) {
    CornerSettings limited;
    limited.dailyLimit = 15;
    make(limited);
    for (Route route : {Route::Puzzle, Route::Quiz}) {
        day += days{1};
        run(0.1);
        ASSERT_FALSE(desktop->isResting());
        journal.addPlayTime(15 * 60 - 1);
        start<engine::Node>(route);
        run(0.5);
        EXPECT_FALSE(desktop->isResting()) << "a second to go";
        run(0.6);
        ASSERT_TRUE(desktop->isResting());
        run(0.1);
        EXPECT_EQ(screenName(), "main_Screen") << "the game went to its main screen, quiet";
        EXPECT_EQ(h.events("rest").back().get("state"), "shown");
    }

    // Nothing reaches the game; the time does not count on while it rests.
    const double rested = journal.secondsToday();
    run(2.0);
    tap({380, 455});
    send(engine::KeyReleasedEvent{27});
    run(1.0);
    EXPECT_EQ(played("play_btn_click.mp3"), 0);
    EXPECT_FALSE(scenes().hasEnded());
    EXPECT_TRUE(desktop->isResting());
    EXPECT_DOUBLE_EQ(journal.secondsToday(), rested);

    // The next day the game plays again.
    day += days{1};
    run(0.1);
    EXPECT_FALSE(desktop->isResting());
    EXPECT_EQ(h.events("rest").back().get("state"), "closed");

    // Used up again: a child's tap on the grown-ups' button opens only the gate; a grown-up
    // who passes it lets the child play on for the rest of the day.
    journal.addPlayTime(15 * 60);
    run(0.1);
    ASSERT_TRUE(desktop->isResting());
    tap(host::RestScreen::kGrownUpPlace);
    passGate();
    EXPECT_FALSE(desktop->isResting());
    run(3.0);
    EXPECT_FALSE(desktop->isResting());
    EXPECT_GT(journal.secondsToday(), 15 * 60.0 + 2.9) << "play time counts on";
}

}  // namespace
