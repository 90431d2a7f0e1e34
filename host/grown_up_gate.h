#pragma once
// The grown-up gate: before something a child should not reach alone (a web page, the
// grown-ups' corner, leaving the game in kiosk mode), the gate asks for four digits written as
// words in the game's language ("Tap seven, two, nine, four") over ten plain digit keys in a
// shuffled order. Reading passes it; tapping at random does not:
//
// - the four digits differ from each other and are drawn afresh at each opening from the
//   engine's random source, and the keys are shuffled each time;
// - a key counts when one finger goes down and comes up on it; other fingers, drags from key to
//   key and presses that slide off count for nothing;
// - a wrong digit closes the gate, as do "Not now" and the back key;
// - three closed gates within a minute keep it shut for a minute (it opens to say so).
//
// The keys are white numerals on the dimmed game, with no colour and no picture a child knows
// as a button to tap.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/geometry.h"
#include "engine/input.h"

namespace engine {
class Engine;
class Node;
class Renderer;
}  // namespace engine

namespace host {

class GrownUpGate {
  public:
    /// Digits asked at each opening, all different.
    static constexpr int kDigitsAsked = 4;
    /// Closed gates (wrong digit, "Not now", the back key) within kCloseWindowSeconds that shut
    /// the gate for kShutSeconds.
    static constexpr int kClosesToShut = 3;
    static constexpr double kCloseWindowSeconds = 60.0;
    static constexpr double kShutSeconds = 60.0;
    /// Centre of the "Not now" key, in design units.
    static constexpr engine::Vec2 kNotNowPlace{384, 190};

    explicit GrownUpGate(engine::Engine& engine);
    ~GrownUpGate();
    GrownUpGate(const GrownUpGate&) = delete;
    GrownUpGate& operator=(const GrownUpGate&) = delete;

    /// Opens the gate over the game. `what` is the line saying what passing does, in the
    /// game's language (uiText("gate.for.link")); `passed` runs once, when the last digit is
    /// tapped. `purpose` names the gate in the trace: "gate" events with "for" and "state":
    /// shown (with "digits", the four asked, e.g. "7294"), passed, closed (with "why": wrong,
    /// not_now, back) and shut (opened while shut: it says so and asks nothing). Asking while
    /// the gate is open changes nothing.
    void open(const std::string& purpose, const std::string& what, std::function<void()> passed);
    bool isOpen() const;
    /// True while three closed gates keep it shut.
    bool isShut() const;
    /// The digits asked while open, as text ("7294"); empty when closed or shut.
    const std::string& digits() const;
    /// Where the key of `digit` (0 to 9) is, in design units, while the gate asks.
    std::optional<engine::Vec2> keyPlace(int digit) const;

    /// Takes an input event before the game: every event while the gate is open (the game
    /// behind gets none), and the rest of each touch that began while it was open. Returns
    /// whether it took it.
    bool input(const engine::InputEvent& event);
    /// The gate's own clock (the shut minute), in seconds.
    void update(double dt);
    /// Draws the gate over the game (within the renderer's frame).
    void draw(engine::Renderer& renderer);
    /// The gate's tree while open (for scene dumps); null when closed.
    const engine::Node* overlay() const;

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
};

}  // namespace host
