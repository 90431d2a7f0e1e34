#pragma once
// From window points to design units, and from SDL events to engine input events.

#include <SDL.h>

#include <map>
#include <vector>

#include "engine/geometry.h"
#include "engine/input.h"

namespace engine::sdl {

/// Where the design area lies in the window: stretched over all of it (both axes scaled on
/// their own), or, with `letterbox`, as large as fits at its own shape, centred.
struct ViewMapping {
    int windowWidth = 0;  // window points
    int windowHeight = 0;
    Size design{};  // the scene manager's design size
    bool letterbox = false;

    /// A window point (origin top-left, y down) in design units (origin bottom-left, y up).
    Vec2 toDesign(float windowX, float windowY) const;
    /// A point given as fractions of the window (SDL finger events) in design units.
    Vec2 fractionToDesign(float fx, float fy) const;
    /// A design point in window points.
    Vec2 toWindow(Vec2 design) const;
};

/// Turns SDL events into engine events: the left mouse button is touch 0 (began, moved while
/// held, ended); each finger is a touch of its own (id fingerId + 1); a window that loses focus
/// or is hidden mid-drag cancels every touch at its last point; a key released is a key
/// release only for the keys that mean back on a desktop (isBackKey); other keys do nothing in
/// the game. Mouse events that SDL makes up from
/// touches are ignored, since the finger events already carry them.
/// Escape, Backspace and the keyboard's Back key (AC Back).
bool isBackKey(SDL_Keycode key);

class InputTranslator {
  public:
    void setMapping(ViewMapping mapping) { mapping_ = mapping; }
    const ViewMapping& mapping() const { return mapping_; }
    /// Appends the engine events for `event` to `out`; a window resize updates the mapping.
    void translate(const SDL_Event& event, std::vector<InputEvent>& out);
    /// Cancels every touch in progress at its last point.
    void cancelAll(std::vector<InputEvent>& out);
    bool isMouseDown() const { return mouseDown_; }
    std::size_t fingersDown() const { return fingers_.size(); }

  private:
    ViewMapping mapping_;
    bool mouseDown_ = false;
    Vec2 mouseLast_;
    std::map<SDL_FingerID, Vec2> fingers_;
};

}  // namespace engine::sdl
