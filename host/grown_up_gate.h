#pragma once
// The grown-up gate: before something a child should not reach alone (a web page, leaving the
// game in kiosk mode), a button to hold for three seconds. A tap, a short press or a press that
// slides off the button opens nothing; letting go starts the count again.

#include <functional>
#include <memory>
#include <string>

#include "engine/geometry.h"
#include "engine/input.h"

namespace engine {
class Engine;
class Renderer;
}  // namespace engine

namespace host {

class GrownUpGate {
  public:
    /// How long the button must be held, in seconds.
    static constexpr double kHoldSeconds = 3.0;
    /// Centres of the button to hold and of the "not now" button, in design units.
    static constexpr engine::Vec2 kHoldPlace{384, 470};
    static constexpr engine::Vec2 kCancelPlace{384, 220};

    explicit GrownUpGate(engine::Engine& engine);
    ~GrownUpGate();

    /// Opens the gate over the game, saying what the hold does ("to open a web page"). `passed`
    /// runs once, when the hold is complete. `purpose` names the gate in the trace ("gate"
    /// events with "for" and "state": shown, passed, closed). Asking while the gate is open
    /// changes nothing.
    void open(const std::string& purpose, const std::string& what, std::function<void()> passed);
    bool isOpen() const;

    /// Takes an input event before the game: every event while the gate is open (the game
    /// behind gets none), and the rest of the touch that passed it. Returns whether it took it.
    bool input(const engine::InputEvent& event);
    /// Counts the hold on; passes the gate once it has lasted kHoldSeconds.
    void update(double dt);
    /// Draws the gate over the game (within the renderer's frame).
    void draw(engine::Renderer& renderer);

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
};

}  // namespace host
