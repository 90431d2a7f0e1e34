#pragma once
// The animal parade: what the host plays where a phone would show a video advertisement (the
// main screen's video button). A few of the card screen's animal figures cross the screen one
// after another, each with its call, for less than ten seconds; a tap or the back key ends it
// at once. It never shows an advertisement.

#include <memory>
#include <string>

#include "engine/input.h"

namespace engine {
class Engine;
class Node;
class Renderer;
}  // namespace engine

namespace host {

class AnimalParade {
  public:
    /// Animals in one parade, all different, drawn from the engine's random source.
    static constexpr int kAnimals = 5;
    /// Seconds between one animal's start and the next's, and for one to cross the screen.
    static constexpr double kSpacingSeconds = 1.4;
    static constexpr double kCrossingSeconds = 4.0;
    /// The whole parade: the last animal's start plus its crossing (under ten seconds).
    static constexpr double kSeconds = (kAnimals - 1) * kSpacingSeconds + kCrossingSeconds;

    explicit AnimalParade(engine::Engine& engine);
    ~AnimalParade();
    AnimalParade(const AnimalParade&) = delete;
    AnimalParade& operator=(const AnimalParade&) = delete;

    /// Starts a parade over the game: traced as "parade" with "state" "shown" and "animals" (the
    /// animal numbers in order, e.g. "3,7,12,1,5"). Asking while one runs changes nothing.
    void start();
    bool isShowing() const;
    /// Takes every input event while shown (a touch beginning or a key ends the parade), and the
    /// rest of the touch that ended it. Returns whether it took the event.
    bool input(const engine::InputEvent& event);
    /// Moves the animals on; ends the parade after kSeconds ("parade", "closed", "why": "done";
    /// a tap gives "tap", the back key "back").
    void update(double dt);
    void draw(engine::Renderer& renderer);
    /// The parade's tree while shown (for scene dumps); null otherwise.
    const engine::Node* overlay() const;

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
};

}  // namespace host
