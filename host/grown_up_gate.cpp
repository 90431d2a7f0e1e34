/*
 * Covers the game with a panel that asks for some digits in a given order and runs a callback once
 * they are all tapped. open() draws the digits and builds the labels; input() hands touches to
 * Detail::touch(), which makes a tap of a press and release on the same key, and tapped() checks
 * it. Each way out goes through close(), which also counts the closings that did not pass: enough
 * of them within a time window shut the gate for a while. Both times run on the clock that
 * update() advances.
 */
#include "host/grown_up_gate.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <set>
#include <variant>

#include "app/texts.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/trace.h"
#include "host/random_pick.h"

namespace host {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr engine::Color3B kDim{0, 0, 0};
constexpr std::uint8_t kDimAlpha = 225;

// [SECTION] Layout, in design units
constexpr float kTitleY = 860, kAskY = 770, kWhatY = 690, kProgressY = 610;
constexpr int kColumns = 5;
constexpr float kKeyPitch = 136, kFirstRowY = 490, kRowPitch = 140;
// Narrower than both pitches (136 and 140), so neighbouring keys do not overlap and a point hits
// one key at most.
constexpr engine::Size kKeyBox{116, 116};
constexpr float kKeyFont = 60, kPressedScale = 0.85f;
constexpr engine::Size kNotNowBox{280, 90};
constexpr engine::Size kLineBox{720, 100};

// Slots run left to right, then down, with column 2 on the centre line. Slot 7 is column 2, row 1:
// x = 384, y = 490 − 140 = 350.
engine::Vec2 keyCentre(int slot) {
    const int column = slot % kColumns, row = slot / kColumns;
    return {384 + static_cast<float>(column - kColumns / 2) * kKeyPitch,
            kFirstRowY - static_cast<float>(row) * kRowPitch};
}

/// The gate's tree, named in scene dumps.
class GateNode : public engine::Node {
  public:
    const char* className() const override { return "GrownUpGate"; }
};

std::unique_ptr<engine::Label> line(const std::string& text, float y, float size) {
    auto label = engine::Label::create(text, kFont, size, kLineBox, engine::HAlign::Center,
                                       engine::VAlign::Center);
    label->setPosition(384, y);
    return label;
}

}  // namespace

struct GrownUpGate::Detail {
    explicit Detail(engine::Engine& e) : engine(e) {}

    /// What a finger went down on.
    struct Press {
        int touch = 0;
        int key = -1;  // a digit 0..9, or kNotNow
    };
    static constexpr int kNotNow = 10;

    engine::Engine& engine;
    std::string purpose;
    std::function<void()> passed;
    std::unique_ptr<engine::Node> overlay;  // null while closed
    bool shutPanel = false;                 // the overlay only says the gate is shut
    std::string asked;                      // the digits, as text
    std::size_t entered = 0;                // digits tapped right so far
    // These labels and the two below belong to `overlay`; the pointers are cleared whenever it is
    // destroyed.
    std::array<engine::Label*, 10> keys{};  // by digit
    engine::Label* notNow = nullptr;
    engine::Label* progress = nullptr;
    std::optional<Press> press;
    std::set<int> fingers;  // touches that began while open, until they end
    double clock = 0;
    std::deque<double> closes;  // times of recent closed gates
    // Below the clock's first value of 0, so the gate does not begin shut.
    double shutUntil = -1;

    bool shut() const { return clock < shutUntil; }

    // The digits go out only with "shown", so drawDigits() must have run before that call.
    void trace(const char* state, const char* why = nullptr) {
        std::vector<std::pair<std::string, engine::TraceValue>> fields{
            {"for", purpose}, {"state", std::string(state)}};
        if (why) fields.emplace_back("why", std::string(why));
        if (std::string_view(state) == "shown") fields.emplace_back("digits", asked);
        engine.trace().emit("gate", std::move(fields));
    }

    std::string askLine() const {
        std::string words;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            if (i > 0) words += uiText("gate.separator");
            words += uiText(std::string("digit.") + asked[i]);
        }
        return uiText("gate.ask", {{"digits", words}});
    }

    // With `asked` "407" and one digit entered this gives "4 _ _".
    std::string progressLine() const {
        std::string out;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            if (i > 0) out += ' ';
            out += i < entered ? asked[i] : '_';
        }
        return out;
    }

    void drawDigits() {
        std::array<int, 10> pool{};
        std::iota(pool.begin(), pool.end(), 0);
        engine::RandomSource& random = engine.random();
        // The first kDigitsAsked of a partial shuffle: all different.
        asked.clear();
        for (int i = 0; i < kDigitsAsked; ++i) {
            // The digit swapped out of place i moves to a later place and can still be drawn. If
            // the first pick is index 3, `asked` starts with '3' and 0 waits at index 3.
            std::swap(pool[i], pool[i + randomBelow(random, 10 - i)]);
            asked += static_cast<char>('0' + pool[i]);
        }
    }

    // Reads `shutPanel`, `asked` and `entered`, so open() sets them first. A shut panel gets no
    // digit keys and no progress line, only the button to leave.
    void build(const std::string& what) {
        overlay = std::make_unique<GateNode>();
        keys.fill(nullptr);
        notNow = nullptr;
        progress = nullptr;
        overlay->addChild(line(uiText("gate.title"), kTitleY, 48));
        if (shutPanel) {
            overlay->addChild(line(uiText("gate.shut"), kAskY, 34));
        } else {
            overlay->addChild(line(askLine(), kAskY, 40));
            overlay->addChild(line(what, kWhatY, 28));
            progress = overlay->add(line(progressLine(), kProgressY, 40));
            std::array<int, 10> order{};
            std::iota(order.begin(), order.end(), 0);
            engine::RandomSource& random = engine.random();
            // A full shuffle of the ten keys, so a digit's place on the pad changes from one
            // opening to the next.
            for (int i = 9; i > 0; --i) std::swap(order[i], order[randomBelow(random, i + 1)]);
            for (int slot = 0; slot < 10; ++slot) {
                const int digit = order[slot];
                auto key = engine::Label::create(std::string(1, static_cast<char>('0' + digit)),
                                                 kFont, kKeyFont, kKeyBox, engine::HAlign::Center,
                                                 engine::VAlign::Center);
                const engine::Vec2 at = keyCentre(slot);
                key->setPosition(at.x, at.y);
                // Stored by digit, not by slot, so that keyAt() can return the digit itself.
                keys[digit] = overlay->add(std::move(key));
            }
        }
        auto cancel = engine::Label::create(uiText("gate.not_now"), kFont, 30, kNotNowBox,
                                            engine::HAlign::Center, engine::VAlign::Center);
        cancel->setPosition(kNotNowPlace.x, kNotNowPlace.y);
        notNow = overlay->add(std::move(cancel));
    }

    void close(const char* state, const char* why) {
        // Worked out before the reset below clears `shutPanel`. Leaving the shut panel does not
        // count, nor does passing.
        const bool counted = !shutPanel && std::string_view(state) == "closed";
        overlay.reset();
        keys.fill(nullptr);
        notNow = progress = nullptr;
        press.reset();
        asked.clear();
        entered = 0;
        shutPanel = false;
        trace(state, why);
        if (!counted) return;
        // Times are added in clock order, so the oldest is in front and the loop can stop at the
        // first one still inside the window.
        closes.push_back(clock);
        while (!closes.empty() && closes.front() <= clock - kCloseWindowSeconds) closes.pop_front();
        if (static_cast<int>(closes.size()) >= kClosesToShut) {
            shutUntil = clock + kShutSeconds;
            // The count starts again from nothing once the shut time is over.
            closes.clear();
        }
    }

    /// The key under `p`: a digit, kNotNow, or -1.
    int keyAt(engine::Vec2 p) const {
        // The null checks matter on the shut panel, where `notNow` is the only key.
        if (notNow && notNow->getBoundingBox().containsPoint(p)) return kNotNow;
        for (int digit = 0; digit < 10; ++digit)
            if (keys[digit] && keys[digit]->getBoundingBox().containsPoint(p)) return digit;
        return -1;
    }

    void tapped(int key) {
        if (key == kNotNow) {
            close("closed", "not_now");
            return;
        }
        // `entered` stays below the number of digits here, since the last right tap closes the
        // gate. One wrong digit ends the attempt: with "407" and one entered, only 0 is accepted
        // next.
        if (asked[entered] != static_cast<char>('0' + key)) {
            close("closed", "wrong");
            return;
        }
        ++entered;
        if (entered < asked.size()) {
            progress->setString(progressLine());
            return;
        }
        // The callback is taken out and the gate closed before it runs, so it can open the gate
        // again; open() does nothing while an overlay is up.
        auto then = std::move(passed);
        passed = nullptr;
        close("passed", nullptr);
        if (then) then();
    }

    void touch(const engine::TouchEvent& t) {
        using engine::TouchPhase;
        switch (t.phase) {
            case TouchPhase::Began: {
                // Noted even when another finger holds a key, so that this touch is still taken to
                // its end if the gate closes meanwhile.
                fingers.insert(t.id);
                if (press) return;  // one finger at a time
                const int key = keyAt(t.location);
                if (key < 0) return;
                press = Press{t.id, key};
                if (key < 10) keys[key]->setScale(kPressedScale);
                return;
            }
            case TouchPhase::Moved:
                // A finger may slide off its key and back; only where it lifts decides.
                return;
            case TouchPhase::Ended:
            case TouchPhase::Cancelled: {
                fingers.erase(t.id);
                if (!press || press->touch != t.id) return;
                const Press was = *press;
                // The press is copied and cleared and the key's size restored before tapped(),
                // which may close the gate and destroy the labels.
                press.reset();
                if (was.key < 10) keys[was.key]->setScale(1.0f);
                // A cancelled touch, or one lifted elsewhere, enters nothing and closes nothing.
                if (t.phase == TouchPhase::Ended && keyAt(t.location) == was.key) tapped(was.key);
                return;
            }
        }
    }
};

GrownUpGate::GrownUpGate(engine::Engine& engine) : d_(std::make_unique<Detail>(engine)) {}

GrownUpGate::~GrownUpGate() = default;

void GrownUpGate::open(const std::string& purpose, const std::string& what,
                       std::function<void()> passed) {
    // A second request while the gate is up is dropped along with its callback.
    if (d_->overlay) return;
    d_->purpose = purpose;
    // Decided once, at opening: a shut panel stays as it is even when the shut time runs out, and
    // the gate has to be opened again.
    d_->shutPanel = d_->shut();
    d_->entered = 0;
    if (d_->shutPanel) {
        d_->passed = nullptr;
        d_->asked.clear();
        d_->build(what);
        d_->trace("shut");
        return;
    }
    d_->passed = std::move(passed);
    // The digits come first, because build() writes them into the question and the trace reports
    // them.
    d_->drawDigits();
    d_->build(what);
    d_->trace("shown");
}

bool GrownUpGate::isOpen() const {
    return d_->overlay != nullptr;
}

bool GrownUpGate::isShut() const {
    return d_->shut();
}

// Empty while the gate is closed or shut.
const std::string& GrownUpGate::digits() const {
    return d_->asked;
}

std::optional<engine::Vec2> GrownUpGate::keyPlace(int digit) const {
    // No place is given while the gate is closed or shut, because there are no digit keys then.
    if (digit < 0 || digit > 9 || !d_->keys[digit]) return std::nullopt;
    return d_->keys[digit]->getPosition();
}

bool GrownUpGate::input(const engine::InputEvent& event) {
    const auto* touch = std::get_if<engine::TouchEvent>(&event);
    if (!d_->overlay) {
        // A finger that was down on the gate: the rest of its touch is not a tap on the game.
        if (!touch || !d_->fingers.count(touch->id)) return false;
        if (touch->phase == engine::TouchPhase::Ended ||
            touch->phase == engine::TouchPhase::Cancelled)
            d_->fingers.erase(touch->id);
        return true;
    }
    if (touch) {
        d_->touch(*touch);
    } else {
        // An event that is not a touch closes the gate as "back", which counts towards shutting it
        // unless the shut panel is up.
        d_->close("closed", "back");
    }
    return true;
}

void GrownUpGate::update(double dt) {
    // Runs while the gate is closed too; otherwise the shut time would not pass and old closings
    // would not expire.
    d_->clock += dt;
}

void GrownUpGate::draw(engine::Renderer& renderer) {
    if (!d_->overlay) return;
    // The fill goes first, so that it dims the game and not the gate's own labels.
    renderer.fillScreen(kDim, kDimAlpha);
    d_->engine.drawTree(*d_->overlay, renderer);
}

const engine::Node* GrownUpGate::overlay() const {
    return d_->overlay.get();
}

}  // namespace host
