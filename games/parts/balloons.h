#pragma once
// The balloon mechanics shared by the celebrations and the balloon game: numbering through the
// global balloonCounter, the tags 9000000 + k, z 5000, the start-x and rise-time draws, the
// burst frames and the touch search.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "engine/geometry.h"

namespace engine {
class Node;
class Sprite;
class RandomSource;
}  // namespace engine

namespace balloons {

/// Balloon number k carries the tag kTagBase + k; nothing else in a balloon layer is tagged
/// above kTagBase.
inline constexpr int kTagBase = 9000000;
/// Balloons are direct children of the layer at this z.
inline constexpr int kZOrder = zorder::kBalloon;
/// Seconds per burst frame.
inline constexpr double kBurstFrameSeconds = 0.05;

/// The tag of balloon number k.
constexpr int tagOf(int number) {
    return kTagBase + number;
}

/// The horizontal start of a balloon whose picture is `pictureWidth` pixels wide (unscaled) in
/// a window `windowWidth` wide: minX = width / 2 and maxX = window − width / 2, both truncated,
/// and x = (draw mod (maxX − minX)) + minX on unsigned values. One value is always drawn from
/// `random`. A picture as wide as the window or wider leaves no room to draw in: it starts at
/// the window's centre instead.
float drawStartX(float pictureWidth, float windowWidth, engine::RandomSource& random);

/// A whole number of seconds from 5 to 12: (draw mod 8) + 5.
int drawRiseSeconds(engine::RandomSource& random);

/// The balloons of one layer. It keeps the numbers of the balloons it made that may still be
/// children of the layer, in ascending order, so a touch walks only those instead of every
/// number up to balloonCounter. The layer owns the balloon sprites; this keeps plain numbers.
class BalloonField {
  public:
    /// `layer` is the layer the balloons are added to; it must outlive this field's use.
    explicit BalloonField(engine::Node& layer) : layer_(layer) {}

    /// Makes the next balloon: adds 1 to balloonCounter, creates the sprite from `picture`,
    /// tags it 9000000 + balloonCounter, scales it by (scaleX, scaleY), draws its start x
    /// (drawStartX with the picture's unscaled width and the scene manager's window width),
    /// places it at (x, −h) with h the height of its scaled box, and adds it to the layer at
    /// z 5000. Its rise is not started (see rise()), so a caller can mark it first.
    engine::Sprite* make(const std::string& picture, float scaleX, float scaleY);

    /// Draws the rise time and runs on the balloon a move to (its x, window height) over that
    /// time, then `onTop(balloon)`.
    void rise(engine::Sprite* balloon, std::function<void(engine::Sprite*)> onTop);

    /// The touch search: the balloon with the lowest number that is still a child of the layer
    /// and whose bounding box contains `point` (layer coordinates); null when none. The same
    /// result as looking up every tag from 1 to balloonCounter, at a cost that depends only on
    /// the balloons that exist.
    engine::Sprite* balloonAt(engine::Vec2 point);

    /// Runs on the balloon the frame animation of `frames` (0.05 s each), then `onDone(balloon)`.
    /// Its other actions (the rise) go on.
    static void burst(engine::Sprite* balloon, std::vector<std::string> frames,
                      std::function<void(engine::Sprite*)> onDone);

    /// Removes a balloon from the layer, stopping its actions.
    void remove(engine::Node* balloon);

    /// Numbers of the balloons that may still be in the layer (benchmarks, tests).
    const std::set<int>& liveNumbers() const { return live_; }

  private:
    engine::Node& layer_;
    std::set<int> live_;
};

}  // namespace balloons
