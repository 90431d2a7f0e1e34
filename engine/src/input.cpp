/*
 * Delivers touches and key releases to the listeners of running nodes, front-most first. A
 * listener is an Entry in entries_, counted on its owner; dispatch copies the matching entries,
 * sorts them by the drawing number of their owners and calls them in turn. A handler has no return
 * value to stop an event with, but it can remove a later listener or its node. touches_ carries
 * the start and last place of a touch from one event to the next, so the events of a touch must
 * arrive in order.
 */
#include "engine/input.h"

#include <algorithm>
#include <unordered_map>

#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine_detail.h"
#include "node_detail.h"

namespace engine {

namespace {
// Numbers every node of the running scene in drawing order.
void numberInDrawingOrder(const Node& n, std::unordered_map<const Node*, std::size_t>& out,
                          std::size_t& next) {
    const auto& kids = n.getChildren();
    std::size_t i = 0;
    // Children with a negative z are numbered before their parent, which relies on getChildren
    // listing them first. A parent with children of z -1 and 0 gets 1 and the children 0 and 2, so
    // the child with 2 hears an event first.
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
        numberInDrawingOrder(*kids[i], out, next);
    out[&n] = next++;
    for (; i < kids.size(); ++i) numberInDrawingOrder(*kids[i], out, next);
}
}  // namespace

int InputDispatcherImpl::addTouchListener(Node* owner, TouchListener listener) {
    auto e = std::make_shared<Entry>();
    e->isTouch = true;
    e->touch = std::move(listener);
    return add(owner, std::move(e));
}

int InputDispatcherImpl::addKeyListener(Node* owner, KeyListener listener) {
    auto e = std::make_shared<Entry>();
    e->isTouch = false;
    e->key = std::move(listener);
    return add(owner, std::move(e));
}

// Handles count up from 1 and a removed one is not given out again. A listener with a null owner
// is stored, but dispatch passes it over.
int InputDispatcherImpl::add(Node* owner, std::shared_ptr<Entry> e) {
    e->handle = nextHandle_++;
    e->owner = owner;
    if (owner) ++owner->detail().listenerCount;
    entries_.push_back(e);
    return e->handle;
}

// While dispatch runs, its snapshot still holds the entry, so the removed flag is what keeps the
// handler from being called. The owner must still be alive here, as its count is lowered.
void InputDispatcherImpl::erase(std::size_t i) {
    Entry& e = *entries_[i];
    if (!e.removed) {
        e.removed = true;
        if (e.owner && e.owner->detail().listenerCount > 0) --e.owner->detail().listenerCount;
    }
    entries_.erase(entries_.begin() + std::ptrdiff_t(i));
}

void InputDispatcherImpl::removeListener(int handle) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->handle == handle) {
            erase(i);
            return;
        }
}

void InputDispatcherImpl::removeListenersOf(Node* owner) {
    // Backwards, so that an erasure shifts only entries already looked at.
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i]->owner == owner) erase(i);
}

void InputDispatcherImpl::dispatch(const InputEvent& event) {
    Scene* scene = engine_.sceneManager().getRunningScene();
    if (!scene) return;

    // The listeners as they are now: one added by a handler waits for the next event. A handler
    // may remove listeners or whole nodes; the snapshot keeps each entry alive, and an entry
    // marked removed is skipped before its owner is looked at, since that node may be gone.
    const bool isTouch = std::holds_alternative<TouchEvent>(event);
    std::vector<std::shared_ptr<Entry>> targets;
    for (const auto& e : entries_)
        if (!e->removed && e->isTouch == isTouch && e->owner && e->owner->isRunning())
            targets.push_back(e);
    // A touch goes on without listeners, because touches_ must still record where it began for a
    // listener added before it moves.
    if (targets.empty() && !isTouch) return;

    if (targets.size() > 1) {
        std::unordered_map<const Node*, std::size_t> rank;
        std::size_t next = 0;
        numberInDrawingOrder(*scene, rank, next);
        // Front-most node first; among listeners of one node, the later added first.
        std::stable_sort(targets.begin(), targets.end(),
                         [&rank](const std::shared_ptr<Entry>& x, const std::shared_ptr<Entry>& y) {
                             const std::size_t rx = rank[x->owner], ry = rank[y->owner];
                             if (rx != ry) return rx > ry;
                             return x->handle > y->handle;
                         });
    }

    if (!isTouch) {
        // Whatever is not a touch is read as a key release. std::get throws on another kind, so a
        // new kind of event needs its own branch before this.
        const int code = std::get<KeyReleasedEvent>(event).keyCode;
        for (const auto& e : targets)
            if (!e->removed && e->owner->isRunning() && e->key.released) e->key.released(code);
        return;
    }

    const TouchEvent& te = std::get<TouchEvent>(event);
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&te](const TouchState& s) { return s.id == te.id; });
    Touch touch;
    touch.id = te.id;
    touch.location = te.location;
    if (te.phase == TouchPhase::Began || it == touches_.end()) {
        // An id can still be held if its end was not seen, as when no scene was running; the old
        // start is dropped.
        if (it != touches_.end()) touches_.erase(it);
        touch.previousLocation = touch.startLocation = te.location;
        // A move with an unknown id starts a touch where it is; an end or cancel with one is
        // delivered but not stored.
        if (te.phase == TouchPhase::Began || te.phase == TouchPhase::Moved)
            touches_.push_back({te.id, te.location, te.location});
    } else {
        // A touch that began at x 10 and moved to 15, then 20, reports start 10 and previous 15
        // for the last move. The old place must be read before it is overwritten below.
        touch.previousLocation = it->last;
        touch.startLocation = it->start;
        it->last = te.location;
        if (te.phase == TouchPhase::Ended || te.phase == TouchPhase::Cancelled) touches_.erase(it);
    }
    const std::vector<Touch> set{touch};

    for (const auto& e : targets) {
        if (e->removed || !e->owner->isRunning()) continue;
        // The reference stays valid even when the handler removes its own listener, since targets
        // shares ownership of the entry.
        const TouchListener& l = e->touch;
        switch (te.phase) {
            case TouchPhase::Began:
                if (l.began) l.began(set);
                break;
            case TouchPhase::Moved:
                if (l.moved) l.moved(set);
                break;
            case TouchPhase::Ended:
                if (l.ended) l.ended(set);
                break;
            case TouchPhase::Cancelled:
                if (l.cancelled) l.cancelled(set);
                break;
        }
    }
}

}  // namespace engine
