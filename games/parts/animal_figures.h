#pragma once
// The 18 animal figures of the card screen: one body picture with parts laid on it or tucked
// behind it, each part still, cycling through a few pictures, or blinking. The figures are one
// data table; one builder and one animator serve every animal.

#include <array>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "engine/action.h"
#include "engine/geometry.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

/// How a part moves once the figure is animated.
enum class PartAnimation {
    Still,   ///< keeps its own picture
    Frames,  ///< cycles forever through `frames`, `seconds` per picture
    Blink,   ///< starts hidden; blinks forever (see blinkCycle)
};

/// One part of a figure.
struct FigurePart {
    int picture;            ///< its picture number k ("animal_level_<animal>_<k>.png")
    engine::Vec2 position;  ///< centre, in the body picture's own pixels from its lower-left
    int z;                  ///< within the body; negative draws behind the body
    PartAnimation animation;
    std::array<int, 3> frames;  ///< picture numbers of a cycle (first is `picture`); 0 = unused
    double seconds;             ///< how long each picture of a cycle shows

    /// Number of pictures in the cycle (0 for still and blinking parts).
    constexpr int frameCount() const {
        int n = 0;
        for (int f : frames) n += f != 0 ? 1 : 0;
        return n;
    }
};

/// Most parts a figure has.
inline constexpr int kMaxFigureParts = 7;

/// One animal's figure: its picture family and its parts in back-to-front drawing order.
struct AnimalFigure {
    bool levleFamily;  ///< pictures are "animal_levle_..." (else "animal_level_...")
    int partCount;
    std::array<FigurePart, kMaxFigureParts> parts;
};

namespace detail {
constexpr FigurePart still(int k, float x, float y, int z) {
    return {k, {x, y}, z, PartAnimation::Still, {0, 0, 0}, 0};
}
constexpr FigurePart blinks(int k, float x, float y, int z) {
    return {k, {x, y}, z, PartAnimation::Blink, {0, 0, 0}, 0};
}
constexpr FigurePart cycle(int k, float x, float y, int z, std::array<int, 3> frames,
                           double seconds) {
    return {k, {x, y}, z, PartAnimation::Frames, frames, seconds};
}
}  // namespace detail

/// The figures of animals 1 to 18 (index animal − 1).
// clang-format off
inline constexpr std::array<AnimalFigure, kAnimalCount> kAnimalFigures = [] {
    using detail::blinks;
    using detail::cycle;
    using detail::still;
    return std::array<AnimalFigure, kAnimalCount>{{
        /* 1 */ {true, 2, {cycle(3, 136, 207, 2, {3, 4}, 0.9), cycle(1, 145, 204, 2, {1, 2}, 0.6)}},
        /* 2 */ {false, 3, {cycle(1, 213, 170, -2, {1, 2}, 0.6), cycle(3, 222, 166, -2, {3, 4}, 0.6),
                            blinks(5, 70, 271, 2)}},
        /* 3 */ {true, 2, {cycle(1, 234, 148, -2, {1, 2}, 0.6), cycle(3, 226, 149, 2, {3, 4}, 0.9)}},
        /* 4 */ {false, 3, {cycle(3, 184, 163, -2, {3, 4}, 0.6), cycle(1, 183, 155, 2, {1, 2}, 0.6),
                            blinks(5, 103, 272, 2)}},
        /* 5 */ {true, 2, {cycle(3, 206, 139, 2, {3, 4}, 0.9), cycle(1, 176, 138, 2, {1, 2}, 0.6)}},
        /* 6 */ {false, 4, {cycle(1, 213, 170, -2, {1, 2}, 0.6), cycle(3, 222, 166, -2, {3, 4}, 0.5),
                            cycle(7, 215, 172, -2, {7, 8, 9}, 0.3),
                            cycle(5, 215, 172, 2, {5, 6}, 0.8)}},
        /* 7 */ {false, 4, {still(3, 37, 117, -2), still(6, 104, 146, -2),
                            cycle(1, 94, 134, 2, {1, 2}, 0.6), cycle(4, 79, 118, 2, {4, 5}, 0.5)}},
        /* 8 */ {true, 2, {cycle(1, 176, 138, -2, {1, 2}, 0.6), cycle(3, 187, 158, 2, {3, 4}, 0.9)}},
        /* 9 */ {false, 4, {cycle(4, 198, 108, -2, {4, 5}, 0.5), cycle(1, 144, 130, 2, {1, 2}, 0.6),
                            still(6, 173, 152, 2), still(3, 176, 154, 2)}},
        /* 10 */ {false, 5, {cycle(2, 106, 135, -2, {2, 3}, 0.6), still(1, 104, 146, 2),
                             cycle(4, 94, 134, 2, {4, 5}, 0.5), still(8, 104, 135, 2),
                             cycle(6, 108, 146, 2, {6, 7}, 0.8)}},
        /* 11 */ {false, 7, {cycle(9, 167, 156, -2, {9, 10}, 0.8),
                             cycle(11, 168, 158, -2, {11, 12}, 0.8),
                             cycle(1, 159, 146, 2, {1, 2}, 0.6), still(3, 160, 154, 2),
                             cycle(4, 160, 150, 2, {4, 5}, 0.5), cycle(6, 166, 159, 2, {6, 7}, 0.8),
                             still(8, 167, 162, 2)}},
        /* 12 */ {false, 4, {cycle(7, 120, 144, -2, {7, 8}, 0.8), cycle(1, 103, 158, 1, {1, 2}, 0.6),
                             cycle(3, 100, 172, 2, {3, 4}, 0.5), cycle(5, 94, 134, 2, {5, 6}, 0.8)}},
        /* 13 */ {false, 4, {cycle(1, 194, 180, 1, {1, 2}, 0.6), cycle(3, 192, 178, 2, {3, 4}, 0.5),
                             cycle(5, 200, 175, 2, {5, 6}, 0.8), cycle(7, 189, 175, 2, {7, 8}, 0.8)}},
        /* 14 */ {false, 4, {cycle(5, 123, 158, -2, {5, 6}, 0.8), cycle(1, 136, 155, 1, {1, 2}, 0.6),
                             cycle(3, 128, 164, 2, {3, 4}, 0.5), still(7, 129, 164, 2)}},
        /* 15 */ {false, 4, {cycle(1, 136, 155, 1, {1, 2}, 0.6), cycle(3, 128, 164, 2, {3, 4}, 0.5),
                             cycle(5, 123, 158, 2, {5, 6, 8}, 0.3), still(7, 129, 164, 2)}},
        /* 16 */ {false, 4, {still(7, 144, 138, -2), cycle(3, 173, 130, -2, {3, 4}, 0.5),
                             cycle(1, 106, 152, 1, {1, 2}, 0.6),
                             cycle(5, 144, 138, 2, {5, 6, 8}, 0.3)}},
        /* 17 */ {false, 4, {still(7, 129, 164, -2), cycle(5, 178, 198, -2, {5, 6}, 0.8),
                             cycle(1, 180, 193, 1, {1, 2}, 0.6), cycle(3, 182, 199, 2, {3, 4}, 0.5)}},
        /* 18 */ {true, 2, {cycle(1, 125, 167, -2, {1, 2}, 0.6),
                            cycle(3, 142, 177, 2, {3, 4, 5}, 0.9)}},
    }};
}();
// clang-format on

/// The figure of `animal` (1 to 18); a programmer mistake outside that range.
const AnimalFigure& animalFigure(int animal);

/// "animal_levle_<animal>.png" or "animal_level_<animal>.png", by the animal's family.
std::string animalBodyPicture(int animal);
/// Picture k of the animal's family: "animal_level_<animal>_<k>.png" (or "animal_levle_...").
std::string animalPartPicture(int animal, int k);

/// The blink used by the figures and the card's sun eyes, for repeating forever: show, wait
/// 0.2 s, hide, wait 0.3 s, show, wait 0.2 s, hide, wait 2.0 s (a cycle of 2.7 s).
engine::ActionPtr blinkCycle();

/// The pictures of a built figure, owned by the scene graph.
struct BuiltFigure {
    engine::Sprite* body = nullptr;      ///< child of the layer, null when nothing was built
    std::vector<engine::Sprite*> parts;  ///< children of the body, in the table's order
};

/// Builds the figure of `animal`: the body at `bodyPos` with scale `scaleAvg`, added to `layer`
/// at z 2, and its parts inside the body at their positions, scale 1 and z, in table order;
/// blinking parts start hidden. The figure stands still until animated. An animal outside 1 to
/// 18 builds nothing and reports one error line.
BuiltFigure buildAnimalFigure(int animal, engine::Node* layer, engine::Vec2 bodyPos,
                              float scaleAvg);

/// Starts the parts' animations, all at once: every cycle repeats forever, every blinking part
/// repeats blinkCycle forever. Nothing moves, turns or scales.
void animateAnimalFigure(int animal, const BuiltFigure& figure);
