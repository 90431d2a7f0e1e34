/*
 * Keeps the scene graph: a node owns its children, places itself relative to its parent and
 * registers its actions and timers with the engine. Adding to a running parent enters the new
 * subtree at once. Removal runs exit, then cleanup, then detaching, and inside a frame step the
 * node is handed to the engine instead of being destroyed on the spot. Drawing order is sorted
 * only when it is asked for. Work stopped while the engine may be walking its lists is flagged
 * dead and left in place.
 */
#include "engine/node.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/particle_system.h"
#include "engine_detail.h"
#include "node_detail.h"

namespace engine {

namespace {
std::atomic<std::size_t> g_liveNodes{0};
// One counter for the order of adding and of z changes, across the whole process.
std::uint64_t g_arrival = 0;

// Lower z draws first; among equal z the later arrival draws on top. Arrival numbers are unique
// among added children, so the order never depends on how the sort treats ties.
bool drawsBefore(const Node* x, const Node* y) {
    if (x->getLocalZOrder() != y->getLocalZOrder())
        return x->getLocalZOrder() < y->getLocalZOrder();
    return x->detail().arrival < y->detail().arrival;
}

// sin and cos of an angle in degrees, exact at multiples of 90 so that boxes of pictures turned
// by quarter turns stay exact.
void sinCosDegrees(double degrees, double& s, double& c) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below, which reaches the exact
    // quarter-turn case.
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    if (r == 0) {
        s = 0;
        c = 1;
        return;
    }
    if (r == 90) {
        s = 1;
        c = 0;
        return;
    }
    if (r == 180) {
        s = 0;
        c = -1;
        return;
    }
    if (r == 270) {
        s = -1;
        c = 0;
        return;
    }
    const double rad = degrees * 3.14159265358979323846 / 180.0;
    s = std::sin(rad);
    c = std::cos(rad);
}
}  // namespace

std::size_t Engine::liveNodeCount() {
    return g_liveNodes.load();
}

Node::Node() : detail_(std::make_unique<Detail>()) {
    ++g_liveNodes;
}

Node::~Node() {
    // Children go first (they may be registered with the engine too).
    detail_->owned.clear();
    // This reads the node's detail, so it has to run here, before the members are destroyed.
    detail::unregisterNode(*this);
    --g_liveNodes;
}

void Node::draw(Renderer&, const AffineTransform&) const {}

// ---- Transform ---------------------------------------------------------------------------

void Node::setPosition(Vec2 p) {
    position_ = p;
}
void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
}
void Node::setContentSize(Size s) {
    contentSize_ = s;
}
void Node::setScaleX(float s) {
    scaleX_ = s;
}
void Node::setScaleY(float s) {
    scaleY_ = s;
}
void Node::setRotation(float degrees) {
    rotation_ = degrees;
}

// The anchor point of the content box lands on the position. With size 100 by 50, anchor (0.5,
// 0.5), position (200, 100) and no turn or scale, the translation is (150, 75).
AffineTransform Node::nodeToParentTransform() const {
    // translate(position) · rotate(clockwise, y up) · scale · translate(−anchor × size)
    double s, c;
    sinCosDegrees(rotation_, s, c);
    const double ax = double(anchor_.x) * contentSize_.width;
    const double ay = double(anchor_.y) * contentSize_.height;
    // Positive angles turn clockwise: at 90 degrees a is 0 and b is -1, so the x axis points down.
    const double a = c * scaleX_, b = -s * scaleX_, cc = s * scaleY_, d = c * scaleY_;
    AffineTransform t;
    t.a = float(a);
    t.b = float(b);
    t.c = float(cc);
    t.d = float(d);
    t.tx = float(position_.x - (a * ax + cc * ay));
    t.ty = float(position_.y - (b * ax + d * ay));
    return t;
}

// Climbs to the root, combining each ancestor's transform with the result so far. Nothing is
// cached, so the cost grows with depth and a moved ancestor counts at once.
AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform().concat(t);
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return nodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

// The box is in the parent's coordinates and covers only this node's content size, not its
// children.
Rect Node::getBoundingBox() const {
    const Rect r{0, 0, contentSize_.width, contentSize_.height};
    return nodeToParentTransform().apply(r);
}

// ---- Identity and order ------------------------------------------------------------------

void Node::Detail::indexTag(Detail& pd, Node* child, int tag) {
    if (tag == -1) return;
    auto& list = pd.tagIndex[tag];
    // Sorting by addSeq keeps the earliest child at the front even when tags change later. If the
    // first child takes tag 7 after its sibling did, it still goes before that sibling.
    auto pos = std::upper_bound(list.begin(), list.end(), child, [](const Node* x, const Node* y) {
        return x->detail().addSeq < y->detail().addSeq;
    });
    list.insert(pos, child);
}

void Node::Detail::unindexTag(Detail& pd, Node* child, int tag) {
    if (tag == -1) return;
    auto it = pd.tagIndex.find(tag);
    if (it == pd.tagIndex.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    // Dropping empty lists keeps the map from growing with every tag that was once used.
    if (list.empty()) pd.tagIndex.erase(it);
}

void Node::setTag(int tag) {
    if (tag == tag_) return;
    if (parent_) {
        // The old tag is needed to find the index entry, so tag_ is assigned only after both index
        // steps.
        Detail::unindexTag(*parent_->detail_, this, tag_);
        Detail::indexTag(*parent_->detail_, this, tag);
    }
    tag_ = tag;
}

void Node::setLocalZOrder(int z) {
    if (z == z_) return;
    z_ = z;
    if (parent_) {
        // A fresh arrival number places the node after the siblings already at its new z. Without
        // a parent this can wait, since addChild assigns one.
        detail_->arrival = ++g_arrival;
        parent_->detail_->orderDirty = true;
    }
}

// ---- Children ----------------------------------------------------------------------------

Node* Node::addChild(std::unique_ptr<Node> child, int z) {
    assert(child && "addChild with a null node");
    assert(!child->parent_ && "addChild of a node that already has a parent");
    assert(!child->detail_->dead && "addChild of a node that was removed");
    Node* raw = child.get();
    raw->parent_ = this;
    raw->z_ = z;
    raw->detail_->arrival = ++g_arrival;
    // addSeq stays fixed while the child belongs to this parent, whereas arrival is renewed by
    // setLocalZOrder.
    raw->detail_->addSeq = raw->detail_->arrival;
    Detail& d = *detail_;
    d.owned.push_back(std::move(child));
    // A child that draws last can be appended without spoiling the sorted list. Adding z 0, 0 and
    // 5 keeps it sorted; adding 3 next marks it for sorting.
    if (!d.orderDirty && (d.order.empty() || !drawsBefore(raw, d.order.back())))
        d.order.push_back(raw);
    else {
        d.order.push_back(raw);
        d.orderDirty = true;
    }
    Detail::indexTag(d, raw, raw->tag_);
    // Entering comes last, so onEnter finds the node already linked, ordered and indexed by tag.
    if (running_) Detail::enterTree(*raw);
    return raw;
}

Node* Node::addChild(std::unique_ptr<Node> child, int z, int tag) {
    assert(child && "addChild with a null node");
    // The child has no parent yet, so this only stores the tag; the other overload puts it in the
    // index.
    child->setTag(tag);
    return addChild(std::move(child), z);
}

Node* Node::getChildByTag(int tag) const {
    // Untagged children are not indexed, so they are searched in order of adding. Both paths
    // therefore give the earliest match.
    if (tag == -1) {
        for (const auto& c : detail_->owned)
            if (c->tag_ == -1) return c.get();
        return nullptr;
    }
    auto it = detail_->tagIndex.find(tag);
    return it == detail_->tagIndex.end() || it->second.empty() ? nullptr : it->second.front();
}

// Sorts on demand and returns the live list, not a copy. Callers that add or remove children while
// looping must copy it first, as removeAllChildren does.
const std::vector<Node*>& Node::getChildren() const {
    Detail& d = *detail_;
    if (d.orderDirty) {
        std::sort(d.order.begin(), d.order.end(), drawsBefore);
        d.orderDirty = false;
    }
    return d.order;
}

void Node::Detail::enterTree(Node& n) {
    // Set before onEnter so that children added inside it enter at once through addChild; the loop
    // below then skips them as already running.
    n.running_ = true;
    n.onEnter();
    // The children as they are now; onEnter may add more, which enter through addChild.
    std::vector<Node*> kids = n.getChildren();
    for (Node* k : kids)
        if (k->parent_ == &n && !k->running_) enterTree(*k);
}

void Node::Detail::exitTree(Node& n) {
    if (!n.running_) return;
    // The node still counts as running during onExit, so a child added there enters, and then
    // exits with the rest because the list is copied afterwards.
    n.onExit();
    n.running_ = false;
    std::vector<Node*> kids = n.getChildren();
    for (Node* k : kids)
        if (k->parent_ == &n) exitTree(*k);
}

void Node::Detail::cleanupTree(Node& n) {
    // Marked first so that nothing new can start during or after cleanup: runAction then returns
    // null and a new timer is born dead.
    n.detail_->dead = true;
    detail::stopActionsOf(n);
    detail::stopTimersOf(n);
    if (n.detail_->listenerCount > 0 && Engine::hasCurrent())
        Engine::current().input().removeListenersOf(&n);
    for (auto& k : n.detail_->owned) cleanupTree(*k);
}

std::unique_ptr<Node> Node::Detail::detach(Node& parent, Node* child) {
    Detail& d = *parent.detail_;
    auto it = std::find_if(d.owned.begin(), d.owned.end(),
                           [child](const std::unique_ptr<Node>& p) { return p.get() == child; });
    assert(it != d.owned.end() && "detach of a node that is not a child");
    // Ownership is taken before the lists are edited, which keeps the child alive while its
    // pointer and tag are still used below.
    std::unique_ptr<Node> own = std::move(*it);
    d.owned.erase(it);
    d.order.erase(std::remove(d.order.begin(), d.order.end(), child), d.order.end());
    unindexTag(d, child, child->tag_);
    child->parent_ = nullptr;
    return own;
}

void Node::removeFromParent() {
    if (!parent_) return;
    parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    // Exit runs first, so onExit still sees the parent and the running actions. Cleanup follows
    // and also stops whatever onExit started; detaching last keeps the parent links intact for
    // both walks.
    Detail::exitTree(*child);
    Detail::cleanupTree(*child);
    std::unique_ptr<Node> own = Detail::detach(*this, child);
    Engine::Detail* ed = detail::currentDetail();
    // Inside a frame step the node may be in the middle of one of its own callbacks, so its
    // destruction is put off.
    if (ed && ed->inFrame) ed->bury(std::move(own));
    // Outside a frame step the node goes at once.
}

void Node::removeAllChildren() {
    // A copy is needed because removeChild erases from the list being walked.
    std::vector<Node*> kids = getChildren();
    for (Node* k : kids) removeChild(k);
}

void Node::onEnter() {}
void Node::onExit() {}

// ---- Actions -----------------------------------------------------------------------------

Action* Node::runAction(std::unique_ptr<Action> action) {
    assert(action && "runAction with a null action");
    if (detail_->dead) return nullptr;  // the node has left the graph: the action never runs
    Engine::Detail* ed = detail::currentDetail();
    assert(ed && "runAction needs an engine");
    if (!ed) return nullptr;
    Detail& d = *detail_;
    ed->adopt(d);
    ed->actionNodes.add(*this);
    Action* raw = action.get();
    // The action starts before it has a slot, so during start it is not yet counted or found by
    // stopAction. The returned pointer belongs to the slot and ends with it.
    raw->start(this);
    ActionSlot slot;
    slot.action = std::move(action);
    d.actions.push_back(std::move(slot));
    return raw;
}

void Node::stopAllActions() {
    detail::stopActionsOf(*this);
}

void Node::stopAction(Action* action) {
    Engine::Detail* ed = detail::currentDetail();
    auto& slots = detail_->actions;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].action.get() != action || slots[i].dead) continue;
        if (ed && ed->currentAction == action) ed->currentStopped = true;
        // Erasing during the action phase would shift slots under the loop that is stepping them,
        // so the slot is flagged and the node queued for a later sweep.
        if (ed && ed->inActionPhase) {
            slots[i].dead = true;
            ed->sweepNodes.push_back(this);
        } else {
            slots.erase(slots.begin() + std::ptrdiff_t(i));
        }
        return;
    }
}

std::size_t Node::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const auto& s : detail_->actions)
        if (!s.dead) ++n;
    return n;
}

// ---- Timers ------------------------------------------------------------------------------

namespace {
// Keys need not be unique; a second timer with the same key is simply added. The returned
// reference survives growth of the list because each timer is a separate heap object.
Timer& newTimer(Node* node, Timer::Kind kind, double interval, std::string key) {
    Engine::Detail* ed = detail::currentDetail();
    assert(ed && "timers need an engine");
    auto& d = node->detail();
    ed->adopt(d);
    auto t = std::make_unique<Timer>();
    t->node = node;
    t->kind = kind;
    t->interval = interval;
    t->key = std::move(key);
    t->scheduledFrame = ed->frame;
    // A node that has left the graph keeps no timers.
    t->dead = d.dead;
    // timerCount covers live timers only, so one born dead goes straight to the engine's count of
    // dead ones.
    if (t->dead)
        ++ed->deadTimers;
    else
        ++d.timerCount;
    ed->timers.push_back(std::move(t));
    return *ed->timers.back();
}
}  // namespace

void Node::scheduleOnce(std::function<void()> fn, double delay, std::string key) {
    newTimer(this, Timer::Kind::Once, delay, std::move(key)).fn = std::move(fn);
}

void Node::schedule(std::function<void()> fn, double interval, std::string key) {
    newTimer(this, Timer::Kind::Repeat, interval, std::move(key)).fn = std::move(fn);
}

void Node::scheduleUpdate(std::function<void(double dt)> fn, std::string key) {
    newTimer(this, Timer::Kind::PerFrame, 0, std::move(key)).perFrame = std::move(fn);
}

void Node::unschedule(std::string_view key) {
    Engine::Detail* ed = detail::currentDetail();
    if (!ed || detail_->timerCount == 0) return;
    for (auto& t : ed->timers) {
        // Every live timer with this key is stopped, not just the first. Entries stay in the list,
        // so a loop over it is not disturbed.
        if (t->node == this && !t->dead && t->key == key) {
            t->dead = true;
            --detail_->timerCount;
            ++ed->deadTimers;
        }
    }
}

void Node::unscheduleAllTimers() {
    detail::stopTimersOf(*this);
}

bool Node::isScheduled(std::string_view key) const {
    Engine::Detail* ed = detail::currentDetail();
    if (!ed || detail_->timerCount == 0) return false;
    for (const auto& t : ed->timers)
        if (t->node == this && !t->dead && t->key == key) return true;
    return false;
}

// ---- Registration helpers -----------------------------------------------------------------

namespace detail {

void stopActionsOf(Node& node) {
    auto& d = node.detail();
    // The epoch rises even when the list is empty, so each call counts as a stop.
    ++d.actionEpoch;
    if (d.actions.empty()) return;
    Engine::Detail* ed = currentDetail();
    if (ed && ed->currentNode == &node) ed->currentStopped = true;
    if (ed && ed->inActionPhase) {
        for (auto& s : d.actions) s.dead = true;
        ed->sweepNodes.push_back(&node);
    } else {
        d.actions.clear();
    }
}

void stopTimersOf(Node& node) {
    auto& d = node.detail();
    if (d.timerCount == 0) return;
    Engine::Detail* ed = currentDetail();
    // These timers belong to an engine that is not the current one, so only the node's own count
    // can be reset.
    if (!ed || d.engineSerial != ed->serial) {
        d.timerCount = 0;
        return;
    }
    for (auto& t : ed->timers) {
        if (t->node == &node && !t->dead) {
            t->dead = true;
            ++ed->deadTimers;
        }
    }
    d.timerCount = 0;
}

void unregisterNode(Node& node) {
    auto& d = node.detail();
    Engine::Detail* ed = currentDetail();
    if (!ed) return;
    // Listeners first: a node can own some without ever having run an action or a timer (made
    // and destroyed without joining a scene), and a listener left behind would point at freed
    // memory. Searching the current dispatcher for a node it does not know costs nothing.
    if (d.listenerCount > 0) ed->input->removeListenersOf(&node);
    // Actions, timers and particles are registered with the engine whose serial the node carries.
    // If another is current, it has nothing to take out.
    if (d.engineSerial != ed->serial) return;
    stopTimersOf(node);
    ed->actionNodes.remove(node);
    ed->particleSystems.remove(node);
    // The node may be queued several times, once for each action stopped, so all its entries are
    // erased.
    ed->sweepNodes.erase(std::remove(ed->sweepNodes.begin(), ed->sweepNodes.end(), &node),
                         ed->sweepNodes.end());
}

}  // namespace detail

}  // namespace engine
