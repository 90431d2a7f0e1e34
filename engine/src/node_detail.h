#pragma once
// Engine-internal state of a node: owned children, drawing order, the tag index, and what the
// node has registered with the engine (actions, timers, listeners, particles).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/action.h"
#include "engine/node.h"

namespace engine {

/// One action run by a node, with its own clock.
struct ActionSlot {
    std::unique_ptr<Action> action;
    double elapsed = 0;
    bool ticked = false;  // false until its first action phase (where it runs at elapsed 0)
    bool dead = false;    // stopped; erased after the action phase
};

struct Node::Detail {
    // Children as added (ownership) and in drawing order (sorted lazily).
    std::vector<std::unique_ptr<Node>> owned;
    mutable std::vector<Node*> order;
    mutable bool orderDirty = false;
    // Tag -> children with that tag, in order of adding (front = earliest). Tag -1 (none) is
    // not indexed.
    std::unordered_map<int, std::vector<Node*>> tagIndex;

    std::uint64_t arrival = 0;  // sorts equal z; renewed when z changes
    std::uint64_t addSeq = 0;   // order of adding, for the tag index
    bool dead = false;          // removed from the graph; destroyed at the end of the frame

    // Registrations with the engine whose serial is `engineSerial`.
    std::uint64_t engineSerial = 0;
    std::vector<ActionSlot> actions;
    std::uint64_t actionEpoch = 0;  // bumped whenever all actions of the node are stopped
    int actionRegIndex = -1;
    int particleRegIndex = -1;
    std::size_t timerCount = 0;
    std::size_t listenerCount = 0;

    // ---- Helpers working on the private members of Node ------------------------------------
    /// Calls onEnter over the subtree (parent first) and marks it running.
    static void enterTree(Node& n);
    /// Calls onExit over the subtree (parent first) and marks it not running.
    static void exitTree(Node& n);
    /// Stops actions, timers and listeners of the whole subtree and marks it dead.
    static void cleanupTree(Node& n);
    /// Removes `child` from `parent`'s lists and returns its ownership.
    static std::unique_ptr<Node> detach(Node& parent, Node* child);
    static void draw(const Node& n, Renderer& r, const AffineTransform& world) { n.draw(r, world); }
    static void indexTag(Detail& parentDetail, Node* child, int tag);
    static void unindexTag(Detail& parentDetail, Node* child, int tag);
};

}  // namespace engine
