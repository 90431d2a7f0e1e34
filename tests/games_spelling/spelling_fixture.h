#pragma once
// A spelling screen on the headless harness, built from a small level data file written for the
// test (or from the bundled one), with helpers to drag tiles about.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/game_constants.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "games/Spalling_level.h"
#include "tests/support/screen_fixture.h"

namespace spelling_test {

using engine::Vec2;
using Codes = std::array<int, 7>;

/// One item of a test level data file; a word left out is absent from the file.
struct Item {
    std::optional<Codes> upper;
    std::optional<Codes> lower;
    int upperAnimal = 0, lowerAnimal = 0;  // the words' "animal" entries; 0: none
};

/// An XML property list with "Image" → "item_%d" → "1", "2" → slot keys "1".."7". Slots whose
/// code is 0 are left out, so they read as missing keys.
inline std::string levelDataXml(const std::map<int, Item>& items) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Image</key><dict>";
    auto word = [&](const char* key, const std::optional<Codes>& codes, int animal) {
        if (!codes) return;
        xml += std::string("<key>") + key + "</key><dict>";
        if (animal != 0)
            xml += "<key>animal</key><integer>" + std::to_string(animal) + "</integer>";
        for (int i = 0; i < 7; ++i) {
            if ((*codes)[i] == 0) continue;
            xml += "<key>" + std::to_string(i + 1) + "</key><integer>" +
                   std::to_string((*codes)[i]) + "</integer>";
        }
        xml += "</dict>";
    };
    for (const auto& [number, item] : items) {
        xml += "<key>item_" + std::to_string(number) + "</key><dict>";
        word("1", item.upper, item.upperAnimal);
        word("2", item.lower, item.lowerAnimal);
        xml += "</dict>";
    }
    xml += "</dict></dict></plist>\n";
    return xml;
}

/// Whether `node` sits at `p`, within rounding of the moves that took it there.
inline ::testing::AssertionResult isAt(const engine::Node* node, Vec2 p) {
    const Vec2 at = node->getPosition();
    if (std::abs(at.x - p.x) < 0.01f && std::abs(at.y - p.y) < 0.01f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "at (" << at.x << ", " << at.y << "), expected (" << p.x << ", " << p.y << ")";
}

/// Fresh globals, a harness and a spelling screen for each test.
class SpellingTest : public ::testing::Test {
  protected:
    void SetUp() override { resetSharedState(); }

    void TearDown() override {
        harness_.reset();
        if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_);
        resetSharedState();
    }

    /// Starts the screen at `item` on the bundled level data.
    void startBundled(int item, std::uint64_t seed = 1) {
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        options.seed = seed;
        run(item, std::move(options));
    }

    /// Starts the screen at `item` on a level data file holding `items`, found before the
    /// bundled one.
    void start(int item, const std::map<int, Item>& items, std::uint64_t seed = 1) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("bt_spelling_") + std::to_string(::getpid()) + "_" +
                           info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';  // parameterised tests are named "Suite/Test/0"
        }
        dataDir_ = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::create_directories(dataDir_);
        std::ofstream(std::filesystem::path(dataDir_) / "GetData.plist") << levelDataXml(items);
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        options.seed = seed;
        options.searchPaths = {dataDir_, BT_ASSETS_DIR};
        run(item, std::move(options));
    }

    /// Starts the screen at `item` with the folders `searchPaths` (a language pack before the
    /// bundled assets).
    void startWithSearchPaths(int item, std::vector<std::string> searchPaths,
                              std::uint64_t seed = 1) {
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        options.seed = seed;
        options.searchPaths = std::move(searchPaths);
        run(item, std::move(options));
    }

    engine::headless::Harness& h() { return *harness_; }

    /// The spelling layer of the running scene.
    Spalling_level& screen() {
        engine::Node* node = engine::headless::findNode(
            h().engine().sceneManager().getRunningScene(),
            [](engine::Node* n) { return std::string(n->className()) == "Spalling_level"; });
        EXPECT_NE(node, nullptr);
        return *static_cast<Spalling_level*>(node);
    }

    static Vec2 centre(const engine::Node* node) { return engine::headless::worldCentre(node); }

    /// Lifts `tile`, drags it to `to` and releases it there.
    void dragTo(engine::Node* tile, Vec2 to) { h().drag(centre(tile), to, 0.1); }

    /// The index 1..7 of the first open slot of `slots` that takes `tile`'s letter; 0 if none.
    static int openSlotFor(engine::Sprite* const* slots, const engine::Node* tile) {
        for (int i = 1; i <= 7; ++i) {
            if (slots[i]->getOpacity() == 255 && slots[i]->getTag() == tile->getTag()) return i;
        }
        return 0;
    }

    /// Drags every free tile of one word into an open slot that takes its letter, waiting out
    /// the lock after each drop.
    void completeWord(bool upper) {
        Spalling_level& s = screen();
        engine::Sprite* const* slots = upper ? s.upperSlots : s.lowerSlots;
        engine::Sprite* const* tiles = upper ? s.upperTiles : s.lowerTiles;
        for (int j = 1; j <= 7; ++j) {
            if (tiles[j]->getOpacity() != 255) continue;
            const int i = openSlotFor(slots, tiles[j]);
            ASSERT_NE(i, 0) << "no open slot for tile " << j;
            dragTo(tiles[j], centre(slots[i]));
            h().advance(0.8);
        }
    }

    /// How often `name` was played so far.
    int timesPlayed(const std::string& name) {
        int n = 0;
        for (const std::string& s : h().soundsPlayed()) n += s == name;
        return n;
    }

  private:
    void run(int item, engine::headless::HarnessOptions options) {
        harness_.reset();  // one engine at a time
        harness_ = std::make_unique<engine::headless::Harness>(std::move(options));
        splling_int = item;
        bt_test::openScreen(h(), Route::Spelling);
    }

    std::unique_ptr<engine::headless::Harness> harness_;
    std::string dataDir_;
};

}  // namespace spelling_test
