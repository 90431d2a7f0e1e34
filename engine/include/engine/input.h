#pragma once
// Input as a queue of engine events, and the listeners that receive them.

#include <functional>
#include <variant>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class Node;

/// One finger (or the mouse). Locations are in design units (world space).
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// An input event queued by a backend or a test, dispatched at the start of the next frame.
struct TouchEvent {
    TouchPhase phase;
    int id;
    Vec2 location;  // design units
};
struct KeyReleasedEvent {
    int keyCode = 0;
};
using InputEvent = std::variant<TouchEvent, KeyReleasedEvent>;

/// An all-at-once touch listener: each call gets the touches of one event.
struct TouchListener {
    std::function<void(const std::vector<Touch>&)> began, moved, ended, cancelled;
};
struct KeyListener {
    std::function<void(int keyCode)> released;
};

/// Routes input to listeners with scene-graph priority: listeners of nodes drawn in front are
/// called first, and every listener gets every event (nothing is swallowed). Listeners of nodes
/// outside the running scene get nothing. A listener added during a dispatch waits for the next
/// event; one removed during a dispatch gets nothing more. Listeners are dropped when their node
/// leaves the graph or is destroyed.
class InputDispatcher {
  public:
    virtual ~InputDispatcher() = default;
    /// Returns a handle for removeListener.
    virtual int addTouchListener(Node* owner, TouchListener listener) = 0;
    virtual int addKeyListener(Node* owner, KeyListener listener) = 0;
    virtual void removeListener(int handle) = 0;
    virtual void removeListenersOf(Node* owner) = 0;
};

}  // namespace engine
