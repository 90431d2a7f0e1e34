#pragma once
// The desktop stand-in for the host activity: answers the game's host calls, shows a clearly
// marked simulated advertisement for the unlock (--ads simulate), and plays an animal parade for
// the video button ("Applovin_Inter"), never an advertisement.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host_bridge.h"
#include "engine/input.h"
#include "host/grown_ups_corner.h"

namespace engine {
class Engine;
class Node;
class Renderer;
}  // namespace engine

namespace progress {
class Journal;
}

namespace host {

class GrownUpGate;

/// simulate: show a simulated advertisement with a countdown, then grant the unlock;
/// grant: grant at once (the desktop game's default: no advertisement); off: show and grant
/// nothing (scripted runs write the store themselves).
enum class AdMode { Simulate, Grant, Off };

/// Web pages open only behind the grown-up gate (grown_up_gate.h). In kiosk mode no web page
/// opens at all, and every way out of the game (the back key on the main screen, a close request
/// from the window manager, Ctrl+Q) asks the same gate first.
class DesktopHost : public host_bridge::Host {
  public:
    DesktopHost(engine::Engine& engine, AdMode mode, bool kiosk = false);
    ~DesktopHost() override;

    bool callStatic(const std::string& className, const std::string& method,
                    const std::string& signature) override;
    void handleLinkText(const std::string& text) override;
    bool openWebPage(const std::string& url) override;

    /// True while a simulated advertisement covers the game: the game gets no input then.
    bool isShowingAd() const;
    /// True while the animal parade covers the game.
    bool isShowingParade() const;
    /// True while the grown-up gate covers the game.
    bool isShowingGate() const;
    /// The gate, for whatever else waits behind it (the grown-ups' corner): open it with
    /// gate().open(purpose, uiText(...), passed).
    GrownUpGate& gate();
    /// A close request (the window manager's close, Ctrl+Q): true when the host takes it (kiosk
    /// mode: the gate is asked, and passing it ends the game); false lets the run end at once.
    bool askToClose();
    /// The browser: the game never ends. The back key on the main screen starts a fresh game on
    /// the main screen (traced as "restart") instead of quitting.
    void setFreshStartOnEnd(bool on);

    /// The grown-ups' corner, which the developer page's link opens behind the gate (in kiosk
    /// mode too), and the daily play time it sets. `settings` are the ones in force at the
    /// start; `assets` is where the language packs are. `apply` runs after each change in the
    /// corner with the settings before and after it: the sound and the window are the caller's
    /// to change, and the caller keeps them all for the next start. The kiosk mode, the daily
    /// limit and the language are the host's own: a new language takes effect at once (the game
    /// goes back to its main screen in it; in the browser, the page starts the game again in
    /// it). Play time is counted into `journal` (may be null: no limit and no progress).
    using ApplySettings =
        std::function<void(const CornerSettings& before, const CornerSettings& after)>;
    void setUpCorner(GrownUpsCorner::Options options, const CornerSettings& settings,
                     std::string assets, progress::Journal* journal, ApplySettings apply);
    bool isShowingCorner() const;
    /// True while the day's play time is used up and the rest screen covers the game.
    bool isResting() const;
    /// The corner's settings as they stand.
    const CornerSettings& cornerSettings() const;
    /// The sound as the window has it now (the M key), shown the next time the corner opens.
    void noteSound(int volume, bool muted);
    /// Full screen as the window has it now (F11).
    void noteFullscreen(bool on);
    /// Offered every input event before the game; true when the host takes it (an overlay
    /// covers the game, or kiosk mode asks before the main screen's back key quits).
    bool takeInput(const engine::InputEvent& event);
    /// Advances the advertisement's countdown (when it closes, writes "AllowApplovin" = true
    /// into the shared store for the unlocking advertisement) and the gate's hold.
    void update(double dt);
    /// Draws the advertisement and the gate over the game (between the renderer's begin and end of
    /// frame).
    void draw(engine::Renderer& renderer);
    /// The host's overlays now shown, front-most last (for scene dumps).
    std::vector<const engine::Node*> overlays() const;

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
};

}  // namespace host
