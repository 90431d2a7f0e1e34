#pragma once
// Shared pieces of the menu and application tests: a headless engine with a recording host,
// and helpers that find nodes and tap them where they are drawn.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/host_bridge.h"
#include "app/shared_state.h"
#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "tests/support/screen_fixture.h"

namespace bt_test {

/// A host that knows the three advertisement calls (or the ones a test leaves in `methods`) and
/// records what it was asked.
class RecordingHost : public host_bridge::Host {
  public:
    std::set<std::string> methods{"cacheInterstitial", "showInterstitial", "ApplovinInterstitial"};
    std::vector<std::string> calls;  // every call, found or not
    std::vector<std::string> linkTexts;
    std::string lastClass, lastSignature;

    bool callStatic(const std::string& className, const std::string& method,
                    const std::string& signature) override {
        calls.push_back(method);
        lastClass = className;
        lastSignature = signature;
        return className == host_bridge::kHostClass && signature == host_bridge::kSignature &&
               methods.count(method) > 0;
    }
    void handleLinkText(const std::string& text) override { linkTexts.push_back(text); }

    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c == method;
        return n;
    }
};

/// A fresh process: globals at their start values, a headless engine, the recording host.
class GameTest : public ::testing::Test {
  protected:
    explicit GameTest(engine::headless::HarnessOptions options = bt_test::gameOptions())
        : h(std::move(options)) {
        resetSharedState();
        host_bridge::setHost(&host);
        host_bridge::setDeveloperPageUrl("https://example.test/dev");
    }
    ~GameTest() override {
        host_bridge::setHost(nullptr);
        host_bridge::setDeveloperPageUrl("");
        resetSharedState();
    }

    engine::SceneManager& scenes() { return h.engine().sceneManager(); }
    engine::KeyValueStore& store() { return h.engine().store(); }

    /// Opens a new screen of `route` and lets one frame pass.
    template <class Screen>
    Screen* start(Route route) {
        return openScreen<Screen>(h, route);
    }

    /// The running scene's screen layer, when it is of class Screen.
    template <class Screen>
    Screen* screen() {
        return runningScreen<Screen>(h);
    }

    /// Class name of the running scene's screen layer ("" when none).
    std::string screenName() { return runningScreenName(h); }

    /// Taps the centre of a node as drawn.
    void tapOn(const engine::Node* node) {
        ASSERT_NE(node, nullptr);
        h.tap(engine::headless::worldCentre(node));
    }

    /// How often a sound file was played since the trace was last cleared.
    int played(const std::string& name) const {
        int n = 0;
        for (const auto& s : h.soundsPlayed()) {
            n += s == name;
        }
        return n;
    }

    /// The texts passed to the open-link operation, in order.
    std::vector<std::string> links() {
        std::vector<std::string> out;
        for (const auto& e : h.events("link")) out.push_back(e.get("url"));
        return out;
    }

    /// Host calls in the trace as "method:found".
    std::vector<std::string> hostCalls() {
        std::vector<std::string> out;
        for (const auto& e : h.events("host")) out.push_back(e.get("call") + ":" + e.get("found"));
        return out;
    }

    engine::headless::Harness h;
    RecordingHost host;
};

/// Number of nodes of a class under `root`.
inline int countClass(engine::Node* root, const std::string& name) {
    int n = 0;
    engine::headless::findNode(root, [&](engine::Node* node) {
        n += name == node->className();
        return false;
    });
    return n;
}

}  // namespace bt_test
