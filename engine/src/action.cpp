/*
 * Changes nodes over time through actions, and builds them with the factory functions at the end.
 * An owner calls start() with the node, then advanceTo() with the seconds elapsed since that
 * start, and stop() when it is over. Simple actions get those seconds as a fraction in update(),
 * while Sequence, Spawn and Repeat override advanceTo() to give their children local times and to
 * start and stop them. After moving a child, these three ask detail::actionCancelled() and return
 * at once on yes, since a call-back may have stopped the action or removed its node.
 */
#include "engine/action.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/node.h"
#include "engine/sprite.h"
#include "engine_detail.h"

namespace engine {

namespace {
// Slack for comparing times, so that a sum of frame times rounded to just under an end still
// counts as having reached it.
constexpr double kEpsilon = 1e-9;
constexpr double kForever = std::numeric_limits<double>::infinity();

double clamp01(double t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}
}  // namespace

// Turns seconds into a fraction: 0.5 s of a 2 s action gives update(0.25). A duration of zero goes
// straight to update(1), which avoids the division, and an end reached within the slack is passed
// as exactly 1.
void Action::advanceTo(double seconds) {
    if (duration_ <= 0 || seconds >= duration_ - kEpsilon)
        update(1);
    else
        update(clamp01(seconds / duration_));
}

namespace ease {
// Overshoots before it settles: t = 0.5 gives about 1.088, and the peak near t = 0.58 is about
// 1.1. The early returns make both ends exact.
double backOut(double t) {
    constexpr double s = 1.70158;
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}
}  // namespace ease

namespace {

// [SECTION] Interval actions ---------------------------------------------------------------------

class MoveTo : public Action {
  public:
    MoveTo(double d, Vec2 to) : Action(d), to_(to) {}
    void start(Node* t) override {
        Action::start(t);
        // Read at start, not at construction, so a move later in a sequence leaves from where the
        // earlier one ended.
        from_ = t->getPosition();
    }
    void update(double t) override {
        target_->setPosition(float(from_.x + (to_.x - from_.x) * t),
                             float(from_.y + (to_.y - from_.y) * t));
    }
    ActionPtr clone() const override { return std::make_unique<MoveTo>(duration_, to_); }

  private:
    Vec2 to_, from_;
};

class ScaleTo : public Action {
  public:
    ScaleTo(double d, float sx, float sy) : Action(d), toX_(sx), toY_(sy) {}
    void start(Node* t) override {
        Action::start(t);
        fromX_ = t->getScaleX();
        fromY_ = t->getScaleY();
    }
    void update(double t) override {
        target_->setScaleX(float(fromX_ + (toX_ - fromX_) * t));
        target_->setScaleY(float(fromY_ + (toY_ - fromY_) * t));
    }
    ActionPtr clone() const override { return std::make_unique<ScaleTo>(duration_, toX_, toY_); }

  private:
    float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

class RotateTo : public Action {
  public:
    RotateTo(double d, float to) : Action(d), to_(to) {}
    void start(Node* t) override {
        Action::start(t);
        start_ = std::fmod(double(t->getRotation()), 360.0);
        // With both angles between 0 and 360 this turns the shorter way: from 350 to 10 the
        // difference is -340, which becomes 20, so the node ends at 370. At most one turn is taken
        // off, so from 0 to 1080 it still spins twice.
        diff_ = double(to_) - start_;
        if (diff_ > 180) diff_ -= 360;
        if (diff_ < -180) diff_ += 360;
    }
    void update(double t) override { target_->setRotation(float(start_ + diff_ * t)); }
    ActionPtr clone() const override { return std::make_unique<RotateTo>(duration_, to_); }

  private:
    float to_;
    double start_ = 0, diff_ = 0;
};

class TintTo : public Action {
  public:
    TintTo(double d, Color3B to) : Action(d), to_(to) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->getColor();
    }
    void update(double t) override {
        auto mix = [t](std::uint8_t a, std::uint8_t b) {
            // Clamped because an easing may pass 1: from 155 to 255 at t = 1.08 the result would
            // be 263, which wraps to 7 in eight bits.
            return std::uint8_t(std::lround(a + (double(b) - a) * clamp01(t)));
        };
        target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
    }
    ActionPtr clone() const override { return std::make_unique<TintTo>(duration_, to_); }

  private:
    Color3B to_, from_;
};

class Delay : public Action {
  public:
    explicit Delay(double d) : Action(d) {}
    void update(double) override {}
    ActionPtr clone() const override { return std::make_unique<Delay>(duration_); }
};

class AnimateFrames : public Action {
  public:
    AnimateFrames(std::vector<std::string> frames, double perFrame)
        : Action(perFrame * double(frames.size())),
          frames_(std::move(frames)),
          perFrame_(perFrame) {}
    void start(Node* t) override {
        Action::start(t);
        // Null when the node is not a Sprite; the action then runs its time and shows nothing.
        sprite_ = dynamic_cast<Sprite*>(t);
        shown_ = -1;
    }
    void update(double t) override {
        if (!sprite_ || frames_.empty()) return;
        // Frame i is shown during [i/n, (i+1)/n) of the duration; at t = 1 the last frame.
        const double n = double(frames_.size());
        // With 4 frames, t = 0.5 gives 2, and t = 1 gives 4, which the clamp below brings back to
        // 3. The slack stops a product rounded to just under a whole number from showing the
        // previous frame.
        long i = long(std::floor(clamp01(t) * n + kEpsilon));
        i = std::clamp(i, 0L, long(frames_.size()) - 1);
        if (i != shown_) {
            shown_ = i;
            sprite_->setTexture(frames_[std::size_t(i)]);
        }
    }
    ActionPtr clone() const override { return std::make_unique<AnimateFrames>(frames_, perFrame_); }

  private:
    std::vector<std::string> frames_;
    double perFrame_;
    Sprite* sprite_ = nullptr;
    long shown_ = -1;
};

// [SECTION] Instant actions ----------------------------------------------------------------------

class Instant : public Action {
  public:
    Instant() : Action(0) {}
    void start(Node* t) override {
        Action::start(t);
        // Re-arms the action, so that Repeat can run it again in each cycle.
        done_ = false;
    }
    void update(double) override {
        if (done_) return;
        done_ = true;
        run();
    }
    virtual void run() = 0;

  private:
    bool done_ = false;
};

class Show : public Instant {
  public:
    explicit Show(bool visible) : visible_(visible) {}
    void run() override { target_->setVisible(visible_); }
    ActionPtr clone() const override { return std::make_unique<Show>(visible_); }

  private:
    bool visible_;
};

class CallFunc : public Instant {
  public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void run() override {
        if (fn_) fn_();
    }
    ActionPtr clone() const override { return std::make_unique<CallFunc>(fn_); }

  private:
    std::function<void()> fn_;
};

// [SECTION] Composites ---------------------------------------------------------------------------

double totalOf(const std::vector<ActionPtr>& v, bool sum) {
    // Adds the durations for a Sequence or takes the longest for a Spawn: 1, 0 and 2 give 3 or 2.
    // One endless child makes either total infinite; an empty list gives 0.
    double total = 0;
    for (const auto& a : v) {
        const double d = a->isForever() ? kForever : a->duration();
        total = sum ? total + d : std::max(total, d);
    }
    return total;
}

bool anyForever(const std::vector<ActionPtr>& v) {
    return std::any_of(v.begin(), v.end(), [](const ActionPtr& a) { return a->isForever(); });
}

std::vector<ActionPtr> cloneAll(const std::vector<ActionPtr>& v) {
    std::vector<ActionPtr> out;
    out.reserve(v.size());
    for (const auto& a : v) out.push_back(a->clone());
    return out;
}

class Sequence : public Action {
  public:
    // The order matters: the base reads the argument before it is moved away, and forever_ reads
    // actions_, so actions_ must stay declared before forever_.
    explicit Sequence(std::vector<ActionPtr> actions)
        : Action(totalOf(actions, true)),
          actions_(std::move(actions)),
          forever_(anyForever(actions_)) {}
    bool isForever() const override { return forever_; }
    void start(Node* t) override {
        Action::start(t);
        index_ = 0;
        childStart_ = 0;
        childStarted_ = false;
    }
    // Used when a parent drives the sequence by fraction, as EaseBackOut does. An endless one
    // passes 0, because 0 times an infinite duration is not a number.
    void update(double t) override { advanceTo(forever_ ? 0 : t * duration_); }
    void advanceTo(double e) override {
        if (!forever_ && e >= duration_ - kEpsilon) e = duration_;
        // Finish every child whose end has been reached, in order, then move the current one.
        while (index_ < actions_.size()) {
            Action* child = actions_[index_].get();
            if (!childStarted_) {
                child->start(target_);
                childStarted_ = true;
            }
            // e counts from the start of the whole sequence. With children of 1, 0 and 2 seconds,
            // e = 1.5 finishes the first, runs the instant one and moves the third to 0.5, all in
            // one call.
            const double local = e - childStart_;
            if (!child->isForever() && local >= child->duration() - kEpsilon) {
                child->advanceTo(child->duration());
                // Checked before stop(), so that a child cancelled by its own call-back is neither
                // stopped nor stepped past here.
                if (detail::actionCancelled()) return;
                child->stop();
                childStart_ += child->duration();
                ++index_;
                childStarted_ = false;
                continue;
            }
            // A child that finished within the slack puts childStart_ slightly past e, so the next
            // one's local time can be a tiny negative.
            child->advanceTo(local < 0 ? 0 : local);
            return;
        }
    }
    void stop() override {
        if (index_ < actions_.size() && childStarted_) actions_[index_]->stop();
    }
    ActionPtr clone() const override { return std::make_unique<Sequence>(cloneAll(actions_)); }

  private:
    std::vector<ActionPtr> actions_;
    bool forever_;
    std::size_t index_ = 0;
    double childStart_ = 0;
    bool childStarted_ = false;
};

class Spawn : public Action {
  public:
    explicit Spawn(std::vector<ActionPtr> actions)
        : Action(totalOf(actions, false)),
          actions_(std::move(actions)),
          forever_(anyForever(actions_)),
          done_(actions_.size(), false) {}
    bool isForever() const override { return forever_; }
    void start(Node* t) override {
        Action::start(t);
        // All children start before any of them moves, so each reads the node's untouched starting
        // values.
        for (auto& a : actions_) a->start(t);
        std::fill(done_.begin(), done_.end(), false);
    }
    void update(double t) override { advanceTo(forever_ ? 0 : t * duration_); }
    void advanceTo(double e) override {
        for (std::size_t i = 0; i < actions_.size(); ++i) {
            if (done_[i]) continue;
            Action* a = actions_[i].get();
            // e may lie past this child's own end, which Action::advanceTo() turns into update(1).
            // done_ then keeps a shorter child from being applied again while longer ones go on.
            a->advanceTo(e);
            if (detail::actionCancelled()) return;
            if (!a->isForever() && e >= a->duration() - kEpsilon) {
                done_[i] = true;
                a->stop();
            }
        }
    }
    void stop() override {
        for (std::size_t i = 0; i < actions_.size(); ++i)
            if (!done_[i]) actions_[i]->stop();
    }
    ActionPtr clone() const override { return std::make_unique<Spawn>(cloneAll(actions_)); }

  private:
    std::vector<ActionPtr> actions_;
    bool forever_;
    std::vector<bool> done_;
};

// Repeats `inner` n times (n < 0: forever). Time beyond the end of a cycle carries into the next.
class Repeat : public Action {
  public:
    Repeat(ActionPtr inner, long times)
        : Action(times < 0 ? kForever : inner->duration() * double(std::max(0L, times))),
          inner_(std::move(inner)),
          times_(times) {}
    bool isForever() const override { return times_ < 0; }
    void start(Node* t) override {
        Action::start(t);
        cycle_ = 0;
        if (times_ != 0) inner_->start(t);
    }
    void update(double t) override { advanceTo(times_ < 0 ? 0 : t * duration_); }
    void advanceTo(double e) override {
        if (times_ == 0 || (times_ > 0 && cycle_ >= times_)) return;
        const double d = inner_->duration();
        if (d <= 0) {
            // An instant body: once per frame when forever, else all of it at once.
            const long runs = times_ < 0 ? 1 : times_ - cycle_;
            for (long k = 0; k < runs; ++k) {
                // The stop() and start() between runs re-arm the body; without them an Instant
                // would act the first time only. No start follows the last counted run, and stop()
                // relies on that.
                inner_->advanceTo(0);
                if (detail::actionCancelled()) return;
                inner_->stop();
                ++cycle_;
                if (times_ < 0 || cycle_ < times_) inner_->start(target_);
            }
            return;
        }
        // With d = 0.5, e = 1.3 gives 2 whole cycles; the loop finishes them and the remaining 0.3
        // goes to the third.
        long target = long(std::floor(e / d + kEpsilon));
        if (times_ >= 0) target = std::min(target, times_);
        // Catch up at most a bounded number of whole cycles in one frame.
        if (target - cycle_ > 10000) cycle_ = target - 10000;
        // Cycles cut by the limit are lost, not put off: with 60000 due at once the count jumps to
        // 50000, and call-backs in the skipped cycles do not fire.
        while (cycle_ < target) {
            inner_->advanceTo(d);
            if (detail::actionCancelled()) return;
            inner_->stop();
            ++cycle_;
            if (times_ >= 0 && cycle_ >= times_) return;
            inner_->start(target_);
        }
        // Worked out from the total each time instead of by adding up remainders, so rounding
        // errors do not build up over many cycles.
        inner_->advanceTo(e - double(cycle_) * d);
    }
    void stop() override {
        if (times_ < 0 || cycle_ < times_) inner_->stop();
    }
    ActionPtr clone() const override { return std::make_unique<Repeat>(inner_->clone(), times_); }

  private:
    ActionPtr inner_;
    long times_;
    long cycle_ = 0;
};

class EaseBackOut : public Action {
  public:
    explicit EaseBackOut(ActionPtr inner) : Action(inner->duration()), inner_(std::move(inner)) {}
    void start(Node* t) override {
        Action::start(t);
        inner_->start(t);
    }
    // Calls update() because Action::advanceTo() would cut the fraction at 1 and lose the
    // overshoot: a move from 0 to 100 stands at about 108.8 halfway through its time.
    void update(double t) override { inner_->update(ease::backOut(clamp01(t))); }
    void stop() override { inner_->stop(); }
    ActionPtr clone() const override { return std::make_unique<EaseBackOut>(inner_->clone()); }

  private:
    ActionPtr inner_;
};

}  // namespace

// [SECTION] Factories ----------------------------------------------------------------------------

ActionPtr moveTo(double seconds, Vec2 to) {
    return std::make_unique<MoveTo>(seconds, to);
}
ActionPtr scaleTo(double seconds, float s) {
    return std::make_unique<ScaleTo>(seconds, s, s);
}
ActionPtr scaleTo(double seconds, float sx, float sy) {
    return std::make_unique<ScaleTo>(seconds, sx, sy);
}
ActionPtr rotateTo(double seconds, float degrees) {
    return std::make_unique<RotateTo>(seconds, degrees);
}
ActionPtr tintTo(double seconds, Color3B to) {
    return std::make_unique<TintTo>(seconds, to);
}
ActionPtr delay(double seconds) {
    return std::make_unique<Delay>(seconds);
}
ActionPtr show() {
    return std::make_unique<Show>(true);
}
ActionPtr hide() {
    return std::make_unique<Show>(false);
}
ActionPtr callFunc(std::function<void()> fn) {
    return std::make_unique<CallFunc>(std::move(fn));
}
ActionPtr animateFrames(std::vector<std::string> pictureFiles, double secondsPerFrame) {
    return std::make_unique<AnimateFrames>(std::move(pictureFiles), secondsPerFrame);
}
ActionPtr sequence(std::vector<ActionPtr> actions) {
    return std::make_unique<Sequence>(std::move(actions));
}
ActionPtr spawn(std::vector<ActionPtr> actions) {
    return std::make_unique<Spawn>(std::move(actions));
}
ActionPtr repeat(ActionPtr action, int times) {
    // A negative count becomes 0, because Repeat takes any negative number as endless.
    return std::make_unique<Repeat>(std::move(action), std::max(0, times));
}
ActionPtr repeatForever(ActionPtr action) {
    return std::make_unique<Repeat>(std::move(action), -1);
}
ActionPtr easeBackOut(ActionPtr action) {
    return std::make_unique<EaseBackOut>(std::move(action));
}

}  // namespace engine
