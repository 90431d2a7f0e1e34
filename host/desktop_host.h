#pragma once
// The desktop stand-in for the host activity: answers the game's host calls and shows a clearly
// marked simulated advertisement where the phone would show a real one.

#include <memory>
#include <string>

#include "app/host_bridge.h"

namespace engine {
class Engine;
class Renderer;
}  // namespace engine

namespace host {

/// simulate: show a simulated advertisement with a countdown, then grant the unlock;
/// grant: grant at once; off: show and grant nothing (scripted runs write the store themselves).
enum class AdMode { Simulate, Grant, Off };

class DesktopHost : public host_bridge::Host {
  public:
    DesktopHost(engine::Engine& engine, AdMode mode);
    ~DesktopHost() override;

    bool callStatic(const std::string& className, const std::string& method,
                    const std::string& signature) override;
    void handleLinkText(const std::string& text) override;

    /// True while a simulated advertisement covers the game: the game gets no input then.
    bool isShowingAd() const;
    /// Advances the advertisement's countdown; when it closes, writes "AllowApplovin" = true
    /// into the shared store (for the unlocking advertisement).
    void update(double dt);
    /// Draws the advertisement over the game (between the renderer's begin and end of frame).
    void draw(engine::Renderer& renderer);

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
};

}  // namespace host
