#pragma once
// The rest screen: once the day's play time is used up, a calm night picture with the animals
// asleep covers the game, with no button to play; only a small button for a grown-up, who passes
// the grown-up gate to let the child play on today.

#include <functional>
#include <memory>

#include "engine/geometry.h"
#include "engine/input.h"

namespace engine {
class Engine;
class Node;
class Renderer;
}  // namespace engine

namespace host {

class RestScreen {
  public:
    /// The grown-ups' button, in design units.
    static constexpr engine::Vec2 kGrownUpPlace{704, 64};

    explicit RestScreen(engine::Engine& engine);
    ~RestScreen();

    /// Shows it (traced as "rest" "shown"); `grownUp` runs when the grown-ups' button is tapped.
    void show(std::function<void()> grownUp);
    /// Hides it (traced as "rest" "closed").
    void hide();
    bool isShown() const;

    /// Takes every input event while shown.
    bool input(const engine::InputEvent& event);
    void draw(engine::Renderer& renderer);
    /// Its tree while shown (for scene dumps), else null.
    const engine::Node* tree() const;

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
};

}  // namespace host
