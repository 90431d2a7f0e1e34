// A seeded, scripted play of mode 4: choose animal 3 in the chooser, win the balloon game by
// popping only right balloons (found in the scene by their mark, opacity 254) and land back in
// the chooser.

#include <set>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/headless/harness.h"
#include "engine/sprite.h"
#include "games/play_area.h"
#include "games/play_level.h"
#include "play_fixture.h"

namespace {

constexpr int kTagBase = 9000000;

bool contains(const engine::Rect& r, engine::Vec2 p) { return r.containsPoint(p); }

/// A point inside a right balloon that is wholly on screen and not yet popped, chosen clear of
/// every older balloon (the touch search picks the oldest under the point). None: {-1, -1}.
engine::Vec2 pointOnARightBalloon(const engine::Node* layer, const std::set<int>& popped) {
    std::vector<const engine::Node*> balloons;
    for (const engine::Node* child : layer->getChildren())
        if (child->getTag() > kTagBase) balloons.push_back(child);
    for (const engine::Node* b : balloons) {
        if (b->getOpacity() != 254 || popped.count(b->getTag())) continue;
        const engine::Rect box = b->getBoundingBox();
        if (box.minY() < 0 || box.maxY() > 1024) continue;
        for (float fy : {0.5f, 0.3f, 0.7f, 0.2f, 0.8f})
            for (float fx : {0.5f, 0.3f, 0.7f, 0.2f, 0.8f}) {
                const engine::Vec2 p{box.minX() + fx * box.size.width,
                                     box.minY() + fy * box.size.height};
                bool clear = true;
                for (const engine::Node* other : balloons)
                    if (other->getTag() < b->getTag() && contains(other->getBoundingBox(), p))
                        clear = false;
                if (clear) return p;
            }
    }
    return {-1, -1};
}

/// The tag of the balloon the touch search will find at p.
int oldestAt(const engine::Node* layer, engine::Vec2 p) {
    int tag = 0;
    for (const engine::Node* child : layer->getChildren())
        if (child->getTag() > kTagBase && contains(child->getBoundingBox(), p) &&
            (tag == 0 || child->getTag() < tag))
            tag = child->getTag();
    return tag;
}

class PlayRun : public PlayFixture {
protected:
    PlayRun() : PlayFixture(seeded(20261223)) {}
    static engine::headless::HarnessOptions seeded(std::uint64_t seed) {
        engine::headless::HarnessOptions options;
        options.seed = seed;
        return options;
    }
};

TEST_F(PlayRun, WinsABalloonGameByPoppingOnlyRightBalloonsAndReturnsToTheChooser) {
    play_level* chooser = open<play_level>();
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
    while (runningClass() == "play_area" && h.now() - started < 900) {
        auto* game = screen<play_area>();
        const engine::Vec2 p = game->rightPops < 5 ? pointOnARightBalloon(game, popped)
                                                   : engine::Vec2{-1, -1};
        if (p.x < 0) {
            h.frames(1);
            continue;
        }
        const int tag = oldestAt(game, p);
        popped.insert(tag);
        h.touchBegan(p);
        h.frames(1);
        h.touchEnded(p);
        h.frames(1);
    }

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
