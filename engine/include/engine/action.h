#pragma once
// Actions: small classes on normalised time, owned by the node that runs them and ticked once
// per frame. An action captures its start values when it actually starts (after any delay in
// front of it in a sequence).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class Node;

/// Base of every action. Time runs from 0 to duration() seconds; update(t) gets t in [0, 1].
class Action {
  public:
    explicit Action(double duration) : duration_(duration) {}
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    double duration() const { return duration_; }
    /// Called when the action starts on `target`: capture start values here.
    virtual void start(Node* target) { target_ = target; }
    /// Applies the action at normalised time t in [0, 1].
    virtual void update(double t) = 0;
    /// Called once after update(1) (or when stopped early).
    virtual void stop() {}
    /// Moves the action to `seconds` after its start. By default update(seconds / duration),
    /// clamped to [0, 1] (a duration of 0 gives update(1)); composites override it so that
    /// one long frame can finish several children in order.
    virtual void advanceTo(double seconds);
    /// Repeat-forever never finishes.
    virtual bool isForever() const { return false; }
    /// A copy that has not started, for repeats.
    virtual std::unique_ptr<Action> clone() const = 0;

    Node* target() const { return target_; }

  protected:
    Node* target_ = nullptr;
    double duration_;
};

using ActionPtr = std::unique_ptr<Action>;

// ---- Factories (the game builds actions only through these) ---------------------------------

ActionPtr moveTo(double seconds, Vec2 to);
ActionPtr scaleTo(double seconds, float s);
ActionPtr scaleTo(double seconds, float sx, float sy);
/// Rotate-to: the start angle is taken modulo 360; a difference above 180° becomes the
/// difference less 360 (and one below −180° the difference plus 360), so it takes the short way
/// round. Rotate-to 720 from 0 turns one full turn clockwise.
ActionPtr rotateTo(double seconds, float degrees);
ActionPtr tintTo(double seconds, Color3B to);
ActionPtr delay(double seconds);
ActionPtr show();
ActionPtr hide();
ActionPtr callFunc(std::function<void()> fn);
/// Shows each picture for `secondsPerFrame` in turn; the target must be a Sprite.
ActionPtr animateFrames(std::vector<std::string> pictureFiles, double secondsPerFrame);
/// Runs the actions one after another. Instant actions run at their moment.
ActionPtr sequence(std::vector<ActionPtr> actions);
/// Runs the actions together; lasts as long as the longest.
ActionPtr spawn(std::vector<ActionPtr> actions);
ActionPtr repeat(ActionPtr action, int times);
ActionPtr repeatForever(ActionPtr action);
/// Eases an interval action with a back-out curve (overshoots a little, then settles).
ActionPtr easeBackOut(ActionPtr action);

/// Convenience: sequence(a, b, ...).
template <class... A>
ActionPtr seq(A&&... actions) {
    std::vector<ActionPtr> v;
    (v.push_back(std::forward<A>(actions)), ...);
    return sequence(std::move(v));
}
template <class... A>
ActionPtr together(A&&... actions) {
    std::vector<ActionPtr> v;
    (v.push_back(std::forward<A>(actions)), ...);
    return spawn(std::move(v));
}

/// Easing curves as pure functions of t in [0, 1].
namespace ease {
double backOut(double t);
}

}  // namespace engine
