// A seeded, scripted play of mode 4: choose animal 3 in the chooser, win the balloon game by
// popping only right balloons and land back in the chooser. As a scripted run would, the player
// finds the balloons in dumps of the running scene: a balloon is a "bollon_N.png" picture, a
// right one has opacity 254, and its world box is where it can be touched.

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "app/shared_state.h"
#include "engine/headless/harness.h"
#include "engine/scene_dump.h"
#include "engine/scene_manager.h"
#include "games/play_area.h"
#include "games/play_level.h"
#include "play_fixture.h"

namespace {

/// A balloon as a scene dump shows it.
struct DumpedBalloon {
    int tag = 0;
    int opacity = 255;
    engine::Rect box;
};

/// The balloons of a dump, in the dump's order. A balloon's own fields come before its
/// "children", so a match never runs into the item picture it carries.
std::vector<DumpedBalloon> balloonsInDump(const std::string& json) {
    static const std::regex kBalloon(
        R"re("picture": "bollon_\d\.png",[^{}]*?"opacity": (\d+),[^{}]*?"tag": (\d+),\s*"box": \[([^\]]*)\])re");
    std::vector<DumpedBalloon> out;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), kBalloon);
         it != std::sregex_iterator(); ++it) {
        DumpedBalloon b;
        b.opacity = std::stoi((*it)[1]);
        b.tag = std::stoi((*it)[2]);
        std::string numbers = (*it)[3];
        for (char& c : numbers) c = c == ',' ? ' ' : c;
        std::istringstream in(numbers);
        in >> b.box.origin.x >> b.box.origin.y >> b.box.size.width >> b.box.size.height;
        out.push_back(b);
    }
    return out;
}

/// A point inside a right balloon that is wholly on screen and not yet popped, chosen clear of
/// every older balloon (the touch search picks the oldest under the point); `tag` is set to
/// that balloon's. None: {-1, -1}.
engine::Vec2 pointOnARightBalloon(const std::vector<DumpedBalloon>& balloons,
                                  const std::set<int>& popped, int& tag) {
    for (const DumpedBalloon& b : balloons) {
        if (b.opacity != 254 || popped.count(b.tag)) continue;
        if (b.box.minY() < 0 || b.box.maxY() > 1024) continue;
        for (float fy : {0.5f, 0.3f, 0.7f, 0.2f, 0.8f})
            for (float fx : {0.5f, 0.3f, 0.7f, 0.2f, 0.8f}) {
                const engine::Vec2 p{b.box.minX() + fx * b.box.size.width,
                                     b.box.minY() + fy * b.box.size.height};
                bool clear = true;
                for (const DumpedBalloon& other : balloons)
                    if (other.tag < b.tag && other.box.containsPoint(p)) clear = false;
                if (clear) {
                    tag = b.tag;
                    return p;
                }
            }
    }
    return {-1, -1};
}

class PlayRun : public PlayFixture {
  protected:
    PlayRun() : PlayFixture(seeded(20261223)) {}
    static engine::headless::HarnessOptions seeded(std::uint64_t seed) {
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        options.seed = seed;
        return options;
    }
};

TEST_F(PlayRun, WinsABalloonGameByPoppingOnlyRightBalloonsAndReturnsToTheChooser) {
    play_level* chooser = open<play_level>(Route::PlayChooser);
    ASSERT_NE(chooser, nullptr);
    tapNode(chooser->nextButton);
    h.advance(0.5);
    tapNode(chooser->nextButton);
    h.advance(0.5);
    tapNode(chooser->playButton);
    h.advance(0.35);
    ASSERT_EQ(runningClass(), "play_area");
    ASSERT_EQ(play_int, 3);
    const double started = h.now();
    h.clearTrace();

    std::set<int> popped;
    int dumps = 0;
    while (runningClass() == "play_area" && h.now() - started < 900) {
        // A look at the screen every tenth of a second, as a script's dumps would give.
        h.frames(6);
        if (runningClass() != "play_area") continue;
        const std::string json =
            engine::dumpSceneJson(*h.engine().sceneManager().getRunningScene());
        ++dumps;
        if (json.find("\"text\": \"5\"") != std::string::npos) continue;  // the score: won
        int tag = 0;
        const engine::Vec2 p = pointOnARightBalloon(balloonsInDump(json), popped, tag);
        if (p.x < 0) continue;
        popped.insert(tag);
        h.touchBegan(p);
        h.frames(1);
        h.touchEnded(p);
        h.frames(1);
    }
    ASSERT_GT(dumps, 0);

    EXPECT_EQ(runningClass(), "play_level") << "after " << h.now() - started << " s";
    EXPECT_EQ(popped.size(), 5u);
    EXPECT_EQ(playedCount("sound_2_3.mp3"), 5);
    EXPECT_EQ(playedCount("wrongShape.mp3"), 0);
    EXPECT_EQ(play_int, 1) << "the chooser opens on animal 1 again";
    const auto scenes = h.events("scene");
    ASSERT_EQ(scenes.size(), 1u) << "the only scene change after the start: back to the chooser";
    EXPECT_EQ(scenes.back().get("name"), "play_level");
}

}  // namespace
