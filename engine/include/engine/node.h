#pragma once
// The scene graph's node: transform, drawing order, children, actions and timers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class Action;
class Engine;
class Renderer;

/// A node of the scene graph. The graph owns its nodes: a parent holds its children through
/// std::unique_ptr; everything else keeps plain pointers, valid while the node is in the graph
/// (and, after removal, until the end of the current frame, so call-backs may finish safely).
///
/// A plain Node is a container placed by its lower-left corner (anchor (0, 0), no size).
class Node {
  public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create() { return std::make_unique<Node>(); }

    /// What the node is, for scene dumps: "container", "layer", "scene", "picture", "label",
    /// "particles".
    virtual const char* kind() const { return "container"; }
    /// The game's class name of a screen or overlay layer ("main_Screen"); empty otherwise.
    virtual const char* className() const { return ""; }

    // ---- Transform -----------------------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 getPosition() const { return position_; }
    /// Anchor in fractions of the content size: (0.5, 0.5) centres the node on its position.
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return anchor_; }
    void setContentSize(Size s);
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    void setScaleX(float s);
    void setScaleY(float s);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// Rotation in degrees, clockwise positive.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    /// Transform from this node's own space into its parent's space.
    AffineTransform nodeToParentTransform() const;
    /// Transform from this node's own space into world (design) space.
    AffineTransform nodeToWorldTransform() const;
    /// A world (design-space) point in this node's own space.
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    /// The axis-aligned box of the content rectangle in the parent's space. A scale of 0 gives
    /// an empty box, which contains no point.
    Rect getBoundingBox() const;

    // ---- Look ----------------------------------------------------------------------------
    /// 0..255. Not inherited: a child of a dimmed node draws at its own opacity.
    void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t getOpacity() const { return opacity_; }
    /// Colour tint, multiplied into the picture. Not inherited.
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }

    // ---- Identity and order --------------------------------------------------------------
    void setTag(int tag);
    int getTag() const { return tag_; }
    /// Drawing order among siblings: lower first; equal z in order of adding. Changing z to a
    /// different value makes the node count as added last; setting the same z changes nothing.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }

    // ---- Children ------------------------------------------------------------------------
    /// Adds `child` (owned from now on) and returns a plain pointer to it.
    Node* addChild(std::unique_ptr<Node> child, int z = 0);
    Node* addChild(std::unique_ptr<Node> child, int z, int tag);
    template <class T>
    T* add(std::unique_ptr<T> child, int z = 0) {
        T* raw = child.get();
        addChild(std::unique_ptr<Node>(std::move(child)), z);
        return raw;
    }
    template <class T>
    T* add(std::unique_ptr<T> child, int z, int tag) {
        T* raw = child.get();
        addChild(std::unique_ptr<Node>(std::move(child)), z, tag);
        return raw;
    }
    /// Child lookup by tag in constant time; the earliest added child with that tag, or null.
    Node* getChildByTag(int tag) const;
    /// Children in drawing order (z, then order of adding).
    const std::vector<Node*>& getChildren() const;
    Node* getParent() const { return parent_; }
    /// Removes this node from its parent with clean-up: stops the actions and timers of the
    /// whole subtree and drops its input listeners. The node is destroyed at the end of the
    /// frame (or at once when no engine frame is running).
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();

    /// True while the node is part of the running scene.
    bool isRunning() const { return running_; }

    // ---- Actions -------------------------------------------------------------------------
    /// Runs `action` on this node (owned by the node from now on). The action starts in the
    /// current frame: it captures its start values then.
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    std::size_t getNumberOfRunningActions() const;

    // ---- Timers --------------------------------------------------------------------------
    /// Calls `fn` once, `delay` seconds from now. Each call makes a new timer, even with a key
    /// that is already scheduled.
    void scheduleOnce(std::function<void()> fn, double delay, std::string key = {});
    /// Calls `fn` every `interval` seconds; the first call one interval from now.
    void schedule(std::function<void()> fn, double interval, std::string key = {});
    /// Calls `fn(dt)` once per frame, from the next frame on.
    void scheduleUpdate(std::function<void(double dt)> fn, std::string key = {});
    /// Cancels every timer of this node with that key.
    void unschedule(std::string_view key);
    void unscheduleAllTimers();
    bool isScheduled(std::string_view key) const;

    /// Called when the node joins / leaves the running scene.
    virtual void onEnter();
    virtual void onExit();

    /// Engine-internal state; see node.cpp.
    struct Detail;
    Detail& detail() { return *detail_; }
    const Detail& detail() const { return *detail_; }

  protected:
    /// Called by the engine when this node's turn in the drawing order comes, with its world
    /// transform; subclasses with pictures, text or particles draw here. A plain node draws
    /// nothing.
    virtual void draw(Renderer& renderer, const AffineTransform& world) const;
    friend class Engine;

  private:
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    std::uint8_t opacity_ = 255;
    Color3B color_;
    bool visible_ = true;
    bool running_ = false;
    int tag_ = -1;
    int z_ = 0;
    Node* parent_ = nullptr;
    std::unique_ptr<Detail> detail_;
};

}  // namespace engine
