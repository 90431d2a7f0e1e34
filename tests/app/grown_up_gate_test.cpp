// The grown-up gate on its own: what it asks, what passes it, what closes it, and the minute it
// stays shut after three closed gates.

#include "host/grown_up_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/headless/harness.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/scene_dump.h"
#include "engine/scene_manager.h"

namespace {

using engine::TouchPhase;
using host::GrownUpGate;

constexpr double kFrame = 1.0 / 60.0;

class GateTest : public ::testing::Test {
  public:
    GateTest() : gate(h.engine()) {}

    void open() {
        gate.open("link", "This opens a web page.", [this] { ++passes; });
    }
    void send(const engine::InputEvent& e) { EXPECT_TRUE(gate.input(e)) << "the gate takes it"; }
    void touch(TouchPhase phase, engine::Vec2 p, int id = 0) {
        send(engine::TouchEvent{phase, id, p});
    }
    void tap(engine::Vec2 p, int id = 0) {
        touch(TouchPhase::Began, p, id);
        touch(TouchPhase::Ended, p, id);
    }
    engine::Vec2 key(int digit) {
        auto p = gate.keyPlace(digit);
        EXPECT_TRUE(p) << digit;
        return p.value_or(engine::Vec2{});
    }
    /// The key of the asked digit `i`.
    engine::Vec2 asked(std::size_t i) { return key(gate.digits().at(i) - '0'); }
    /// A key that is not the asked digit `i`.
    engine::Vec2 notAsked(std::size_t i) { return key((gate.digits().at(i) - '0' + 1) % 10); }
    void wait(double seconds) { gate.update(seconds); }

    std::vector<engine::TraceEvent> gateEvents() { return h.events("gate"); }
    std::string lastState() {
        auto events = gateEvents();
        return events.empty() ? "" : events.back().get("state");
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        std::function<void(const engine::Node&)> walk = [&](const engine::Node& n) {
            if (const auto* l = dynamic_cast<const engine::Label*>(&n))
                out.push_back(l->getString());
            for (const auto& c : n.getChildren()) walk(*c);
        };
        if (gate.overlay()) walk(*gate.overlay());
        return out;
    }

    engine::headless::Harness h;
    GrownUpGate gate;
    int passes = 0;
};

TEST_F(GateTest, AsksFourDifferentDigitsInWordsOverTenShuffledKeys) {
    open();
    ASSERT_TRUE(gate.isOpen());
    const std::string digits = gate.digits();
    ASSERT_EQ(digits.size(), 4u);
    EXPECT_EQ(std::set<char>(digits.begin(), digits.end()).size(), 4u) << digits;
    const auto shown = gateEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get("state"), "shown");
    EXPECT_EQ(shown[0].get("for"), "link");
    EXPECT_EQ(shown[0].get("digits"), digits);

    const char* words[] = {"zero", "one", "two",   "three", "four",
                           "five", "six", "seven", "eight", "nine"};
    std::string ask = "Tap ";
    for (std::size_t i = 0; i < digits.size(); ++i)
        ask += (i ? ", " : "") + std::string(words[digits[i] - '0']);
    const auto texts = labels();
    EXPECT_NE(std::find(texts.begin(), texts.end(), ask), texts.end()) << ask;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "This opens a web page."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Not now"), texts.end());

    // Every digit has one key, each apart from the others; the dump names each key's digit.
    std::set<std::pair<float, float>> places;
    const std::string dump = engine::dumpSceneJson(*gate.overlay());
    EXPECT_NE(dump.find("\"class\": \"GrownUpGate\""), std::string::npos);
    for (int d = 0; d <= 9; ++d) {
        places.insert({key(d).x, key(d).y});
        EXPECT_NE(dump.find("\"text\": \"" + std::to_string(d) + "\""), std::string::npos) << d;
    }
    EXPECT_EQ(places.size(), 10u);
    EXPECT_FALSE(gate.keyPlace(10));
}

TEST_F(GateTest, EachOpeningDrawsAfreshTheDigitsAndTheOrderOfTheKeys) {
    std::set<std::string> digitSets, orders;
    for (int i = 0; i < 8; ++i) {
        open();
        digitSets.insert(gate.digits());
        std::string order;
        for (int d = 0; d <= 9; ++d) order += std::to_string(key(d).x) + std::to_string(key(d).y);
        orders.insert(order);
        send(engine::KeyReleasedEvent{27});
        wait(GrownUpGate::kShutSeconds + 1);  // never shut between openings
    }
    EXPECT_GT(digitSets.size(), 6u);
    EXPECT_GT(orders.size(), 6u);
}

TEST_F(GateTest, TheFourDigitsInOrderPassItOnce) {
    open();
    for (std::size_t i = 0; i < 3; ++i) {
        tap(asked(i));
        EXPECT_TRUE(gate.isOpen()) << i;
    }
    EXPECT_EQ(passes, 0);
    // A key is held as long as a grown-up likes: it counts when the finger comes up.
    touch(TouchPhase::Began, asked(3));
    wait(5);
    EXPECT_EQ(passes, 0);
    touch(TouchPhase::Ended, asked(3));
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(lastState(), "passed");
    open();  // the next opening asks again
    EXPECT_TRUE(gate.isOpen());
    EXPECT_EQ(passes, 1);
}

// What a child does on the keys, and what becomes of the gate.
TEST_F(GateTest, OnlyTheRightKeyTappedWithOneFingerCounts) {
    struct Case {
        const char* name;
        std::function<void(GateTest&)> act;
        bool open;        // the gate is still open afterwards
        const char* why;  // when closed: the trace's reason
    };
    const Case cases[] = {
        {"a wrong digit", [](GateTest& t) { t.tap(t.notAsked(0)); }, false, "wrong"},
        {"the right digit twice",
         [](GateTest& t) {
             t.tap(t.asked(0));
             t.tap(t.asked(0));
         },
         false, "wrong"},
        {"Not now", [](GateTest& t) { t.tap(GrownUpGate::kNotNowPlace); }, false, "not_now"},
        {"the back key", [](GateTest& t) { t.send(engine::KeyReleasedEvent{27}); }, false, "back"},
        {"a tap between the keys",
         [](GateTest& t) {
             t.tap({384, 930});
             t.tap({20, 20});
         },
         true, nullptr},
        {"a drag off the right key",
         [](GateTest& t) {
             t.touch(TouchPhase::Began, t.asked(0));
             t.touch(TouchPhase::Moved, {384, 930});
             t.touch(TouchPhase::Ended, {384, 930});
         },
         true, nullptr},
        {"a drag from a wrong key onto the right one",
         [](GateTest& t) {
             t.touch(TouchPhase::Began, t.notAsked(0));
             t.touch(TouchPhase::Moved, t.asked(0));
             t.touch(TouchPhase::Ended, t.asked(0));
         },
         true, nullptr},
        {"a cancelled press",
         [](GateTest& t) {
             t.touch(TouchPhase::Began, t.asked(0));
             t.touch(TouchPhase::Cancelled, t.asked(0));
         },
         true, nullptr},
        {"a second finger on a wrong key while the first is down",
         [](GateTest& t) {
             t.touch(TouchPhase::Began, t.asked(1), 0);
             t.tap(t.notAsked(0), 1);
             t.touch(TouchPhase::Moved, {384, 930}, 0);
             t.touch(TouchPhase::Ended, {384, 930}, 0);
         },
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.clearTrace();
        wait(GrownUpGate::kShutSeconds + 1);
        open();
        ASSERT_TRUE(gate.isOpen());
        c.act(*this);
        EXPECT_EQ(gate.isOpen(), c.open);
        if (!c.open) {
            EXPECT_EQ(lastState(), "closed");
            EXPECT_EQ(gateEvents().back().get("why"), c.why);
        } else {
            // Nothing counted: the four digits still pass it.
            for (std::size_t i = 0; i < 4; ++i) tap(asked(i));
            EXPECT_EQ(lastState(), "passed");
        }
        if (gate.isOpen()) send(engine::KeyReleasedEvent{27});
    }
    EXPECT_EQ(passes, 5);
}

TEST_F(GateTest, ThreeClosedGatesInAMinuteKeepItShutForAMinute) {
    auto closeOnce = [this] {
        open();
        tap(notAsked(0));
    };
    // Three closes spread over just more than a minute do not shut it.
    closeOnce();
    wait(30);
    closeOnce();
    wait(30.1);
    closeOnce();
    EXPECT_FALSE(gate.isShut());
    // The third within a minute does.
    wait(20);
    closeOnce();
    EXPECT_TRUE(gate.isShut());
    open();
    EXPECT_TRUE(gate.isOpen());
    EXPECT_EQ(lastState(), "shut");
    EXPECT_TRUE(gate.digits().empty());
    EXPECT_FALSE(gate.keyPlace(0)) << "a shut gate has no keys";
    const auto texts = labels();
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), "Too many tries. Please try again in a minute."),
        texts.end());
    tap(GrownUpGate::kNotNowPlace);
    EXPECT_FALSE(gate.isOpen());
    // Just before the minute is up it is still shut; just after, it asks again.
    wait(GrownUpGate::kShutSeconds - 0.1);
    EXPECT_TRUE(gate.isShut());
    wait(0.2);
    EXPECT_FALSE(gate.isShut());
    open();
    EXPECT_EQ(lastState(), "shown");
    for (std::size_t i = 0; i < 4; ++i) tap(asked(i));
    EXPECT_EQ(passes, 1);
}

TEST_F(GateTest, TheRestOfATouchThatBeganOnTheGateIsTheGates) {
    open();
    touch(TouchPhase::Began, {384, 930}, 3);  // a finger resting on the gate
    for (std::size_t i = 0; i < 4; ++i) tap(asked(i));
    ASSERT_FALSE(gate.isOpen());
    EXPECT_TRUE(gate.input(engine::TouchEvent{TouchPhase::Moved, 3, {300, 300}}));
    EXPECT_TRUE(gate.input(engine::TouchEvent{TouchPhase::Ended, 3, {300, 300}}));
    // Once it has ended, and for every other touch and key, the game gets the input.
    EXPECT_FALSE(gate.input(engine::TouchEvent{TouchPhase::Ended, 3, {300, 300}}));
    EXPECT_FALSE(gate.input(engine::TouchEvent{TouchPhase::Began, 4, {300, 300}}));
    EXPECT_FALSE(gate.input(engine::KeyReleasedEvent{27}));
}

}  // namespace
