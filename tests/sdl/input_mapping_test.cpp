// From window points and SDL events to design-space engine input, in a landscape window.

#include "engine/sdl/input_mapping.h"

#include <gtest/gtest.h>

#include <variant>

using engine::InputEvent;
using engine::KeyReleasedEvent;
using engine::TouchEvent;
using engine::TouchPhase;
using engine::Vec2;
using engine::sdl::InputTranslator;
using engine::sdl::ViewMapping;

namespace {

// Checks the two halves of input handling: the mapping between window points and design space, and
// the translator that turns SDL events into touches and key releases. The cases build SDL events
// by hand, so no window is opened. The translator cases feed events one at a time to a single
// translator, which remembers the held mouse button, the fingers down and their last points, so
// the order of feeding is part of each case. Expected points follow from this 1024 × 600 window
// over a 768 × 1024 design area.
constexpr ViewMapping kLandscape{1024, 600, {768, 1024}};

TEST(ViewMapping, StretchesBothAxesAndFlipsY) {
    struct Case {
        float wx, wy;
        Vec2 design;
    };
    // Window y runs down and design y runs up. For (256, 150): x = 256 × 768 / 1024 = 192, y =
    // 1024 − 150 × 1024 / 600 = 768.
    const Case cases[] = {
        {0, 0, {0, 1024}},       // top-left corner
        {1024, 600, {768, 0}},   // bottom-right corner
        {512, 300, {384, 512}},  // centre
        {256, 150, {192, 768}}, {1024, 0, {768, 1024}},
    };
    for (const Case& c : cases) {
        const Vec2 d = kLandscape.toDesign(c.wx, c.wy);
        EXPECT_FLOAT_EQ(d.x, c.design.x) << c.wx << "," << c.wy;
        EXPECT_FLOAT_EQ(d.y, c.design.y) << c.wx << "," << c.wy;
        const Vec2 back = kLandscape.toWindow(d);
        EXPECT_NEAR(back.x, c.wx, 1e-3);
        EXPECT_NEAR(back.y, c.wy, 1e-3);
    }
    // Fractions also count from the top: a quarter of the way down is three quarters of the way
    // up, 0.75 × 1024 = 768.
    const Vec2 f = kLandscape.fractionToDesign(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(f.x, 384);
    EXPECT_FLOAT_EQ(f.y, 768);
}

// A `which` of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch; the default 0
// stands for a real mouse.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event windowEvent(Uint8 what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// Finger positions are fractions of the window from 0 to 1, not points as for the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The ASSERT leaves only this helper when the event is no touch; the calling test carries on with
// the failure recorded.
void expectTouch(const InputEvent& ev, TouchPhase phase, int id, Vec2 at) {
    const auto* t = std::get_if<TouchEvent>(&ev);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, phase);
    EXPECT_EQ(t->id, id);
    EXPECT_NEAR(t->location.x, at.x, 1e-3);
    EXPECT_NEAR(t->location.y, at.y, 1e-3);
}

class Translator : public ::testing::Test {
  protected:
    void SetUp() override { tr.setMapping(kLandscape); }
    // A fresh list for each event, so a result holds just what that event produced, while the
    // translator's state carries over.
    std::vector<InputEvent> feed(const SDL_Event& e) {
        std::vector<InputEvent> out;
        tr.translate(e, out);
        return out;
    }
    InputTranslator tr;
};

TEST_F(Translator, LeftMouseIsOneTouchThatBeginsMovesAndEnds) {
    EXPECT_TRUE(feed(mouseMotion(10, 10)).empty());  // hovering is not a touch
    auto ev = feed(mouseButton(SDL_MOUSEBUTTONDOWN, 512, 300));
    ASSERT_EQ(ev.size(), 1u);
    expectTouch(ev[0], TouchPhase::Began, 0, {384, 512});
    ev = feed(mouseMotion(256, 150));
    ASSERT_EQ(ev.size(), 1u);
    expectTouch(ev[0], TouchPhase::Moved, 0, {192, 768});
    // The release gives its own point, not that of the last move: (0, 600) is the window's bottom
    // left, design (0, 0).
    ev = feed(mouseButton(SDL_MOUSEBUTTONUP, 0, 600));
    ASSERT_EQ(ev.size(), 1u);
    expectTouch(ev[0], TouchPhase::Ended, 0, {0, 0});
    EXPECT_TRUE(feed(mouseMotion(20, 20)).empty());
}

TEST_F(Translator, IgnoresOtherButtonsAndMouseEventsMadeFromTouches) {
    EXPECT_TRUE(feed(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)).empty());
    EXPECT_TRUE(
        feed(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).empty());
    EXPECT_FALSE(tr.isMouseDown());
    EXPECT_TRUE(feed(mouseButton(SDL_MOUSEBUTTONUP, 5, 5)).empty());  // an up with no down
}

TEST_F(Translator, LosingFocusMidDragCancelsAtTheLastPoint) {
    feed(mouseButton(SDL_MOUSEBUTTONDOWN, 512, 300));
    feed(mouseMotion(256, 150));
    feed(finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f));
    auto ev = feed(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // The mouse's touch comes first, then the finger's. Finger 4 has touch id 5, since ids are
    // shifted by one to leave 0 to the mouse.
    ASSERT_EQ(ev.size(), 2u);
    expectTouch(ev[0], TouchPhase::Cancelled, 0, {192, 768});
    expectTouch(ev[1], TouchPhase::Cancelled, 5, {384, 512});
    EXPECT_TRUE(feed(mouseButton(SDL_MOUSEBUTTONUP, 512, 300)).empty());  // already over
    // The first loss of focus emptied the state, so a second has nothing to cancel.
    EXPECT_TRUE(feed(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)).empty());
}

TEST_F(Translator, FingersAreTouchesOfTheirOwn) {
    auto ev = feed(finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f));
    ASSERT_EQ(ev.size(), 1u);
    expectTouch(ev[0], TouchPhase::Began, 1, {384, 768});
    ev = feed(finger(SDL_FINGERDOWN, 2, 0.0f, 1.0f));
    expectTouch(ev[0], TouchPhase::Began, 3, {0, 0});
    ev = feed(finger(SDL_FINGERMOTION, 0, 0.25f, 0.5f));
    expectTouch(ev[0], TouchPhase::Moved, 1, {192, 512});
    ev = feed(finger(SDL_FINGERUP, 0, 0.25f, 0.5f));
    expectTouch(ev[0], TouchPhase::Ended, 1, {192, 512});
    EXPECT_TRUE(feed(finger(SDL_FINGERMOTION, 0, 0.3f, 0.3f)).empty());  // lifted
    // Finger 2 is still down; lifting finger 0 removed that one alone.
    EXPECT_EQ(tr.fingersDown(), 1u);
}

TEST_F(Translator, OnlyTheKeysThatMeanBackAreKeyReleases) {
    struct Case {
        SDL_Keycode key;
        bool back;
    };
    const Case cases[] = {{SDLK_ESCAPE, true},  {SDLK_BACKSPACE, true}, {SDLK_AC_BACK, true},
                          {SDLK_a, false},      {SDLK_F11, false},      {SDLK_SPACE, false},
                          {SDLK_RETURN, false}, {SDLK_m, false},        {SDLK_q, false}};
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = c.key;
        // Even a key that means back gives nothing when pressed; the same event is then sent again
        // as a release.
        EXPECT_TRUE(feed(e).empty()) << SDL_GetKeyName(c.key);
        e.type = SDL_KEYUP;
        auto ev = feed(e);
        ASSERT_EQ(ev.size(), c.back ? 1u : 0u) << SDL_GetKeyName(c.key);
        if (c.back) {
            EXPECT_EQ(std::get<KeyReleasedEvent>(ev[0]).keyCode, c.key);
        }
    }
}

TEST(ViewMapping, ALetterboxKeepsTheDesignShapeCentred) {
    // 1024 × 600: the design area is 450 × 600, with bars of 287 points left and right.
    ViewMapping m{1024, 600, {768, 1024}, true};
    const Vec2 centre = m.toDesign(512, 300);
    EXPECT_NEAR(centre.x, 384, 1e-3);
    EXPECT_NEAR(centre.y, 512, 1e-3);
    // The bar's inner edge is design x 0. The right edge is 287 + 450 = 737, which the way back
    // checks below.
    const Vec2 corner = m.toDesign(287, 0);
    EXPECT_NEAR(corner.x, 0, 1e-3);
    EXPECT_NEAR(corner.y, 1024, 1e-3);
    const Vec2 back = m.toWindow({768, 0});
    EXPECT_NEAR(back.x, 737, 1e-3);
    EXPECT_NEAR(back.y, 600, 1e-3);
    // Points in a bar are not clamped to the edge: (100 − 287) × 1024 / 600 is about −319.
    EXPECT_LT(m.toDesign(100, 300).x, 0);  // a bar is outside the design area
}

TEST_F(Translator, FollowsTheWindowWhenItIsResized) {
    // The event's two data fields carry the new width and height. At 384 × 512 each window point
    // is two design units, so (192, 128) gives (384, 1024 − 256); the old mapping would have given
    // x 144.
    feed(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 384, 512));
    auto ev = feed(mouseButton(SDL_MOUSEBUTTONDOWN, 192, 128));
    expectTouch(ev[0], TouchPhase::Began, 0, {384, 768});
}

}  // namespace
