/*
 * Turns SDL mouse, finger, key and window events into the engine's input events, with positions in
 * design units whose y axis points up. The view mapping holds the window and design sizes, and one
 * placement calculation serves both directions, so toDesign and toWindow undo each other. The
 * translator remembers which touches are down and where each was last seen; moves and releases
 * without a remembered press are dropped. Resize events update the mapping, so events must be
 * translated in the order they arrive.
 */
#include "engine/sdl/input_mapping.h"

#include <algorithm>

namespace engine::sdl {

namespace {

// The design area in window points: x, y of its top-left corner and its scale on each axis.
struct Place {
    float x, y, sx, sy;
};

// With letterbox the smaller scale serves both axes and the spare space is halved: a 400 × 250
// design in a 1000 × 500 window gets scale min(2.5, 2) = 2 and corner (100, 0). Without it each
// axis stretches on its own. A window size below 1 counts as 1, so the scale never becomes zero
// through it.
Place placeOf(const ViewMapping& m) {
    const float w = static_cast<float>(std::max(1, m.windowWidth));
    const float h = static_cast<float>(std::max(1, m.windowHeight));
    if (!m.letterbox) return {0, 0, w / m.design.width, h / m.design.height};
    const float s = std::min(w / m.design.width, h / m.design.height);
    return {(w - m.design.width * s) / 2, (h - m.design.height * s) / 2, s, s};
}

}  // namespace

Vec2 ViewMapping::toDesign(float windowX, float windowY) const {
    const Place p = placeOf(*this);
    // Not clamped: in that example window x 0 lies in the left bar and gives (0 - 100) / 2 = -50.
    return {(windowX - p.x) / p.sx, design.height - (windowY - p.y) / p.sy};
}

// SDL gives finger positions as fractions of the window, bars included, so they become window
// points first.
Vec2 ViewMapping::fractionToDesign(float fx, float fy) const {
    return toDesign(fx * static_cast<float>(std::max(1, windowWidth)),
                    fy * static_cast<float>(std::max(1, windowHeight)));
}

Vec2 ViewMapping::toWindow(Vec2 d) const {
    const Place p = placeOf(*this);
    return {p.x + d.x * p.sx, p.y + (design.height - d.y) * p.sy};
}

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

// After this the moves and releases of the cancelled touches find nothing remembered and send
// nothing; a new press is needed.
void InputTranslator::cancelAll(std::vector<InputEvent>& out) {
    if (mouseDown_) {
        out.push_back(TouchEvent{TouchPhase::Cancelled, 0, mouseLast_});
        mouseDown_ = false;
    }
    for (const auto& [finger, last] : fingers_)
        out.push_back(TouchEvent{TouchPhase::Cancelled, static_cast<int>(finger) + 1, last});
    fingers_.clear();
}

void InputTranslator::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches; taking them here would report a finger
            // twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (mouseDown_) break;  // a second press without a release: keep the first touch
            mouseDown_ = true;
            mouseLast_ =
                mapping_.toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            out.push_back(TouchEvent{TouchPhase::Began, 0, mouseLast_});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            mouseLast_ =
                mapping_.toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            out.push_back(TouchEvent{TouchPhase::Moved, 0, mouseLast_});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                break;
            mouseDown_ = false;
            mouseLast_ =
                mapping_.toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            out.push_back(TouchEvent{TouchPhase::Ended, 0, mouseLast_});
            break;
        case SDL_FINGERDOWN: {
            const Vec2 p = mapping_.fractionToDesign(e.tfinger.x, e.tfinger.y);
            fingers_[e.tfinger.fingerId] = p;
            // Finger ids are shifted by one because 0 is the mouse's touch.
            out.push_back(
                TouchEvent{TouchPhase::Began, static_cast<int>(e.tfinger.fingerId) + 1, p});
            break;
        }
        case SDL_FINGERMOTION: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) break;
            it->second = mapping_.fractionToDesign(e.tfinger.x, e.tfinger.y);
            out.push_back(TouchEvent{TouchPhase::Moved, static_cast<int>(e.tfinger.fingerId) + 1,
                                     it->second});
            break;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) break;
            const Vec2 p = mapping_.fractionToDesign(e.tfinger.x, e.tfinger.y);
            fingers_.erase(it);
            out.push_back(
                TouchEvent{TouchPhase::Ended, static_cast<int>(e.tfinger.fingerId) + 1, p});
            break;
        }
        case SDL_KEYUP:
            // Sent on release, so a key held down gives one event.
            if (!e.key.repeat && isBackKey(e.key.keysym.sym))
                out.push_back(KeyReleasedEvent{static_cast<int>(e.key.keysym.sym)});
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    // Both size events carry the new size, so handling the two in turn is
                    // harmless.
                    mapping_.windowWidth = e.window.data1;
                    mapping_.windowHeight = e.window.data2;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    cancelAll(out);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace engine::sdl
