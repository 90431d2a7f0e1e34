#pragma once
// The previous / next controls over a numbered item (a global from 1 to N): the cards, the
// puzzle, the spelling game, the quiz and the play chooser all step through their items with
// one of these. What differs between screens is data, in a StepperStyle.

#include <functional>

#include "engine/geometry.h"

namespace engine {
class Sprite;
}
class GameLayer;

/// How one screen's next / back controls behave.
struct StepperStyle {
    int first = 1;  ///< the first item; back is switched off on it
    int last = 1;   ///< the last item; next is switched off on it
    const char* clickSound = "button-17.mp3";
    float pulseFactor = 0.95f;     ///< the press pulse's size, × scaleAvg
    double pulseStep = 0.1;        ///< each half of the press pulse, in seconds
    bool stopSoundsFirst = false;  ///< every sound effect stops before the click
    /// The pressed control is switched off at once when the step reaches its bound (otherwise
    /// the screen that follows shows it switched off).
    bool dimAtBound = true;
    double unlockDelay = 0;  ///< seconds until the touch gate opens again; 0: it stays closed
    const char* unlockName = "touch_true";  ///< the key of that timed step
    /// Seconds from the press to the step callback, under `stepName`; with no name the
    /// callback runs during the press.
    double stepDelay = 0;
    const char* stepName = nullptr;
};

/// Next and back over `item` for one screen layer. Controls and item outlive the stepper's use
/// (they belong to the screen that holds it).
class ItemStepper {
  public:
    /// `style` is a constant of the screen's file; `item` the screen's global.
    ItemStepper(const StepperStyle& style, int& item) : style_(style), item_(item) {}
    /// The style is kept by reference: a temporary would dangle.
    ItemStepper(StepperStyle&&, int&) = delete;
    /// Its timed steps point at it: it stays where its screen made it.
    ItemStepper(const ItemStepper&) = delete;
    ItemStepper& operator=(const ItemStepper&) = delete;

    /// Takes the two controls and switches off the one that cannot step from the current item.
    /// `reopen` is the screen's own step that opens its gate again (the style's unlock runs it);
    /// without one the stepper opens the gate itself.
    void attach(GameLayer& screen, engine::Sprite* back, engine::Sprite* next,
                std::function<void()> reopen = {});

    /// A touch at `point` (in the screen's coordinates): when it hits an active control and the
    /// screen's gate is open, steps the item, closes the gate, clicks, pulses and, after the
    /// style's delay, calls `stepped` with +1 or −1. Next is tried before back. Returns whether a
    /// control stepped.
    bool press(engine::Vec2 point, std::function<void(int)> stepped);

  private:
    void step(engine::Sprite* pressed, engine::Sprite* other, int direction,
              std::function<void(int)> stepped);

    const StepperStyle& style_;
    int& item_;
    GameLayer* screen_ = nullptr;
    engine::Sprite* back_ = nullptr;
    engine::Sprite* next_ = nullptr;
    std::function<void()> reopen_;
};
