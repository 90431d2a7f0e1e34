#pragma once
// A layer that records what reaches it, for runs driven by scripts.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sound.h"

namespace probe {

/// One thing that reached a probe layer, with the engine's time then.
struct Seen {
    std::string what;  // "began", "moved", "ended", "cancelled", "key"
    engine::Vec2 at;
    double time = 0;
};

class ProbeLayer : public engine::Layer {
  public:
    explicit ProbeLayer(std::vector<Seen>& seen, const char* name = "ProbeLayer")
        : seen_(seen), name_(name) {}
    const char* className() const override { return name_; }
    bool init() override {
        if (!Layer::init()) return false;
        setTouchEnabled(true);
        setKeypadEnabled(true);
        return true;
    }
    void onTouchesBegan(const std::vector<engine::Touch>& t) override {
        note("began", t);
        if (!sound.empty()) engine::engine().audio().playEffect(sound);
    }
    void onTouchesMoved(const std::vector<engine::Touch>& t) override { note("moved", t); }
    void onTouchesEnded(const std::vector<engine::Touch>& t) override { note("ended", t); }
    void onTouchesCancelled(const std::vector<engine::Touch>& t) override { note("cancelled", t); }
    void onKeyReleased(int) override {
        seen_.push_back({"key", {}, engine::engine().time()});
        if (endOnKey) engine::engine().sceneManager().end();
    }

    std::string sound;      // played on each touch began, when set
    bool endOnKey = false;  // a key release ends the application

  private:
    void note(const char* what, const std::vector<engine::Touch>& t) {
        seen_.push_back(
            {what, t.empty() ? engine::Vec2{} : t[0].location, engine::engine().time()});
    }
    std::vector<Seen>& seen_;
    const char* name_;
};

inline std::size_t count(const std::vector<Seen>& seen, const std::string& what) {
    std::size_t n = 0;
    for (const auto& s : seen) n += s.what == what;
    return n;
}

}  // namespace probe
