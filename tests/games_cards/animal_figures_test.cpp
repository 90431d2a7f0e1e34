// The 18 animal figures as the card screen builds and animates them, checked against a second,
// independent transcription of the figure table below.

#include "games/parts/animal_figures.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "app/game_constants.h"
#include "card_support.h"
#include "engine/action.h"
#include "engine/log.h"
#include "tests/support/screen_fixture.h"

namespace {

using cards_test::CardTest;
using cards_test::RecordingRenderer;

// One row per part, in back-to-front order: animal | part | position | z | animation.
constexpr const char* kFigureRows = R"(
1 | 3 | (136, 207) | 2 | 3, 4 every 0.9 s
1 | 1 | (145, 204) | 2 | 1, 2 every 0.6 s
2 | 1 | (213, 170) | -2 | 1, 2 every 0.6 s
2 | 3 | (222, 166) | -2 | 3, 4 every 0.6 s
2 | 5 | (70, 271) | 2 | blinks
3 | 1 | (234, 148) | -2 | 1, 2 every 0.6 s
3 | 3 | (226, 149) | 2 | 3, 4 every 0.9 s
4 | 3 | (184, 163) | -2 | 3, 4 every 0.6 s
4 | 1 | (183, 155) | 2 | 1, 2 every 0.6 s
4 | 5 | (103, 272) | 2 | blinks
5 | 3 | (206, 139) | 2 | 3, 4 every 0.9 s
5 | 1 | (176, 138) | 2 | 1, 2 every 0.6 s
6 | 1 | (213, 170) | -2 | 1, 2 every 0.6 s
6 | 3 | (222, 166) | -2 | 3, 4 every 0.5 s
6 | 7 | (215, 172) | -2 | 7, 8, 9 every 0.3 s
6 | 5 | (215, 172) | 2 | 5, 6 every 0.8 s
7 | 3 | (37, 117) | -2 | still
7 | 6 | (104, 146) | -2 | still
7 | 1 | (94, 134) | 2 | 1, 2 every 0.6 s
7 | 4 | (79, 118) | 2 | 4, 5 every 0.5 s
8 | 1 | (176, 138) | -2 | 1, 2 every 0.6 s
8 | 3 | (187, 158) | 2 | 3, 4 every 0.9 s
9 | 4 | (198, 108) | -2 | 4, 5 every 0.5 s
9 | 1 | (144, 130) | 2 | 1, 2 every 0.6 s
9 | 6 | (173, 152) | 2 | still
9 | 3 | (176, 154) | 2 | still
10 | 2 | (106, 135) | -2 | 2, 3 every 0.6 s
10 | 1 | (104, 146) | 2 | still
10 | 4 | (94, 134) | 2 | 4, 5 every 0.5 s
10 | 8 | (104, 135) | 2 | still
10 | 6 | (108, 146) | 2 | 6, 7 every 0.8 s
11 | 9 | (167, 156) | -2 | 9, 10 every 0.8 s
11 | 11 | (168, 158) | -2 | 11, 12 every 0.8 s
11 | 1 | (159, 146) | 2 | 1, 2 every 0.6 s
11 | 3 | (160, 154) | 2 | still
11 | 4 | (160, 150) | 2 | 4, 5 every 0.5 s
11 | 6 | (166, 159) | 2 | 6, 7 every 0.8 s
11 | 8 | (167, 162) | 2 | still
12 | 7 | (120, 144) | -2 | 7, 8 every 0.8 s
12 | 1 | (103, 158) | 1 | 1, 2 every 0.6 s
12 | 3 | (100, 172) | 2 | 3, 4 every 0.5 s
12 | 5 | (94, 134) | 2 | 5, 6 every 0.8 s
13 | 1 | (194, 180) | 1 | 1, 2 every 0.6 s
13 | 3 | (192, 178) | 2 | 3, 4 every 0.5 s
13 | 5 | (200, 175) | 2 | 5, 6 every 0.8 s
13 | 7 | (189, 175) | 2 | 7, 8 every 0.8 s
14 | 5 | (123, 158) | -2 | 5, 6 every 0.8 s
14 | 1 | (136, 155) | 1 | 1, 2 every 0.6 s
14 | 3 | (128, 164) | 2 | 3, 4 every 0.5 s
14 | 7 | (129, 164) | 2 | still
15 | 1 | (136, 155) | 1 | 1, 2 every 0.6 s
15 | 3 | (128, 164) | 2 | 3, 4 every 0.5 s
15 | 5 | (123, 158) | 2 | 5, 6, 8 every 0.3 s
15 | 7 | (129, 164) | 2 | still
16 | 7 | (144, 138) | -2 | still
16 | 3 | (173, 130) | -2 | 3, 4 every 0.5 s
16 | 1 | (106, 152) | 1 | 1, 2 every 0.6 s
16 | 5 | (144, 138) | 2 | 5, 6, 8 every 0.3 s
17 | 7 | (129, 164) | -2 | still
17 | 5 | (178, 198) | -2 | 5, 6 every 0.8 s
17 | 1 | (180, 193) | 1 | 1, 2 every 0.6 s
17 | 3 | (182, 199) | 2 | 3, 4 every 0.5 s
18 | 1 | (125, 167) | -2 | 1, 2 every 0.6 s
18 | 3 | (142, 177) | 2 | 3, 4, 5 every 0.9 s
)";

// One parsed table row. A part is in one of three states: blinking (blinks set), cycling (frames
// filled, each picture held for seconds) or still (neither).
struct Row {
    int part = 0;
    float x = 0, y = 0;
    int z = 0;
    bool blinks = false;
    std::vector<int> frames;  // empty: still or blinking
    double seconds = 0;
};

// Parses the table into rows grouped by animal. Rows keep their order of appearance, which the
// tests rely on both as the expected order of animalParts and as the back-to-front drawing order.
std::map<int, std::vector<Row>> expectedFigures() {
    std::map<int, std::vector<Row>> figures;
    std::istringstream in(kFigureRows);
    std::string line;
    while (std::getline(in, line)) {
        // The raw string opens with a line break, so the first line read is empty.
        if (line.empty()) continue;
        int animal = 0;
        Row row;
        int used = 0;
        // %n stores the offset reached but is not counted in the result, so a good row returns 5.
        // For "1 | 3 | (136, 207) | 2 | 3, 4 every 0.9 s" used becomes 25, where the animation
        // text starts; the blank before %n skips the space ahead of it.
        if (std::sscanf(line.c_str(), "%d | %d | (%f, %f) | %d | %n", &animal, &row.part, &row.x,
                        &row.y, &row.z, &used) != 5) {
            ADD_FAILURE() << "unreadable row: " << line;
            continue;
        }
        std::string anim = line.substr(static_cast<std::size_t>(used));
        if (anim == "blinks") {
            row.blinks = true;
        } else if (anim != "still") {
            std::istringstream a(anim);
            std::string word;
            // "3, 4 every 0.9 s" is read as the words "3,", "4" and "every"; the number after
            // "every" goes to seconds and the trailing "s" is left unread.
            while (a >> word) {
                if (word == "every") {
                    a >> row.seconds;
                    break;
                }
                // std::stoi stops at the first character that is not a digit, so the comma in "3,"
                // does no harm.
                row.frames.push_back(std::stoi(word));
            }
        }
        figures[animal].push_back(row);
    }
    return figures;
}

// Picks the animals whose picture names are spelled "levle" instead of "level". The spelling is
// part of the expected names, so correcting it here would break the comparisons.
bool levleFamily(int animal) {
    return animal == 1 || animal == 3 || animal == 5 || animal == 8 || animal == 18;
}
std::string bodyName(int animal) {
    return (levleFamily(animal) ? "animal_levle_" : "animal_level_") + std::to_string(animal) +
           ".png";
}
// Name of picture k of an animal: partName(18, 5) gives "animal_levle_18_5.png" and partName(2, 5)
// gives "animal_level_2_5.png".
std::string partName(int animal, int k) {
    return (levleFamily(animal) ? "animal_levle_" : "animal_level_") + std::to_string(animal) +
           "_" + std::to_string(k) + ".png";
}

/// The figure's pictures in the order they were drawn in the last frame.
std::vector<std::string> drawnFigure(engine::Engine& e, int animal) {
    RecordingRenderer r;
    e.draw(r);
    std::vector<std::string> names;
    const std::string family = levleFamily(animal) ? "animal_levle_" : "animal_level_";
    // The prefix alone is not enough to match on: "animal_levle_1" also begins the names of animal
    // 18. The filter therefore requires a "." (the body) or a "_" (a part) right after the number.
    const std::string prefix = family + std::to_string(animal);
    for (const auto& d : r.drawn)
        if (d.picture.rfind(prefix + ".", 0) == 0 || d.picture.rfind(prefix + "_", 0) == 0)
            names.push_back(d.picture);
    return names;
}

// ---- All 18 figures, built on the card screen ----------------------------------------------

class FigureDump : public CardTest, public ::testing::WithParamInterface<int> {};

// Checks one animal in two stages on the same screen: the still figure at 0.9 s, including its
// drawing order, then the animation sampled over about three seconds from 1.0 s.
TEST_P(FigureDump, BuiltStillThenAnimatedAsTheTableSays) {
    const int animal = GetParam();
    // operator[] yields an empty list for an animal with no rows, so the next assertion is what
    // catches a gap in the table.
    const std::vector<Row> rows = expectedFigures()[animal];
    ASSERT_FALSE(rows.empty());
    card_level* c = open(animal);
    ASSERT_NE(c, nullptr);

    // The body: its family's picture, on the layer at (426, 510), scale scaleAvg, z 2.
    ASSERT_NE(c->animalBody, nullptr);
    EXPECT_EQ(c->animalBody->pictureName(), bodyName(animal));
    EXPECT_EQ(c->animalBody->getParent(), c);
    EXPECT_EQ(c->animalBody->getPosition(), engine::Vec2(426, 510));
    EXPECT_FLOAT_EQ(c->animalBody->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(c->animalBody->getScaleY(), 1.0f);
    EXPECT_EQ(c->animalBody->getLocalZOrder(), 2);

    // The parts, in table order: own picture k, position inside the body, scale 1, z, hidden
    // only when blinking; nothing else sits in the body.
    ASSERT_EQ(c->animalParts.size(), rows.size());
    ASSERT_EQ(c->animalBody->getChildren().size(), rows.size());
    at(0.9);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(rows[i].part));
        engine::Sprite* p = c->animalParts[i];
        EXPECT_EQ(p->getParent(), c->animalBody);
        EXPECT_EQ(p->pictureName(), partName(animal, rows[i].part));
        EXPECT_EQ(p->getPosition(), engine::Vec2(rows[i].x, rows[i].y));
        EXPECT_EQ(p->getLocalZOrder(), rows[i].z);
        EXPECT_FLOAT_EQ(p->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(p->getScaleY(), 1.0f);
        EXPECT_EQ(p->isVisible(), !rows[i].blinks);
        EXPECT_EQ(p->getNumberOfRunningActions(), 0u) << "the figure stands still before 1.0 s";
    }

    // Drawing order: the parts behind the body, the body, the parts in front, each in list
    // order. Blinking parts are hidden and not drawn.
    std::vector<std::string> expectedOrder;
    bool bodyDrawn = false;
    for (const Row& r : rows) {
        // Parts with negative z are drawn before their parent, so the body goes in just ahead of
        // the first row with z of 0 or more. For animal 6 the order is parts 1, 3 and 7, the body,
        // then part 5.
        if (r.z >= 0 && !bodyDrawn) {
            expectedOrder.push_back(bodyName(animal));
            bodyDrawn = true;
        }
        // A hidden part is left out of the list but still places the body: in animal 2 the
        // blinking part is the only row in front.
        if (!r.blinks) expectedOrder.push_back(partName(animal, r.part));
    }
    if (!bodyDrawn) expectedOrder.push_back(bodyName(animal));
    EXPECT_EQ(drawnFigure(h.engine(), animal), expectedOrder);

    // Animated from first_effect on: each cycle shows its pictures in turn, `seconds` each;
    // blinking parts show 0.2 s, hide 0.3 s, show 0.2 s, hide 2.0 s; nothing moves or scales.
    at(1.0);
    const double t0 = h.now();
    const double step = 1.0 / 60.0;
    for (double t = 0.05; t < 3.0; t += 0.05) {
        // Aims at the absolute time t0 + t rather than adding 0.05 s each pass, so an error in one
        // advance is made up by the next instead of growing. Expectations then use the clock's own
        // reading, elapsed.
        h.advance(t0 + t - h.now());
        const double elapsed = h.now() - t0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            engine::Sprite* p = c->animalParts[i];
            SCOPED_TRACE("part " + std::to_string(r.part) + " at " + std::to_string(elapsed));
            EXPECT_EQ(p->getPosition(), engine::Vec2(r.x, r.y));
            EXPECT_FLOAT_EQ(p->getScaleX(), 1.0f);
            EXPECT_FLOAT_EQ(p->getRotation(), 0.0f);
            if (!r.frames.empty()) {
                const double phase = elapsed / r.seconds;
                // Skips samples within 2.5 frames (about 0.042 s) of a picture change, where
                // either picture may be showing. With 0.3 s per picture, elapsed 0.65 gives phase
                // 2.17, about 0.05 s from the change, and is checked; 0.6 is skipped.
                if (std::abs(phase - std::round(phase)) * r.seconds < 2.5 * step) continue;
                const auto n = static_cast<long>(r.frames.size());
                // Whole steps done so far, wrapped to the cycle length. For "5, 6, 8 every 0.3 s"
                // at 1.0 s the phase is 3.33, so step 3 wraps to index 0 and picture 5 shows
                // again.
                const auto index = static_cast<std::size_t>(static_cast<long>(phase) % n);
                EXPECT_EQ(p->pictureName(), partName(animal, r.frames[index]));
            } else if (r.blinks) {
                const double c2 = std::fmod(elapsed, 2.7);
                // Running sums of the blink times, 0.2 + 0.3 + 0.2 + 2.0 = 2.7 s. Both 0.0 and 2.7
                // are listed because the remainder jumps between them: a sample just before the
                // wrap is near 2.7, not near 0.
                const double edges[] = {0.0, 0.2, 0.5, 0.7, 2.7};
                bool nearEdge = false;
                for (double e : edges) nearEdge = nearEdge || std::abs(c2 - e) < 2.5 * step;
                if (nearEdge) continue;
                const bool shown = c2 < 0.2 || (c2 > 0.5 && c2 < 0.7);
                EXPECT_EQ(p->isVisible(), shown);
            } else {
                EXPECT_EQ(p->pictureName(), partName(animal, r.part));
                EXPECT_TRUE(p->isVisible());
            }
        }
    }
    EXPECT_EQ(c->animalBody->getPosition(), engine::Vec2(426, 510));
    EXPECT_EQ(c->animalBody->pictureName(), bodyName(animal));
}

// Range excludes its end, so this runs animals 1 to 18.
INSTANTIATE_TEST_SUITE_P(AllAnimals, FigureDump, ::testing::Range(1, 19));

// ---- Edge cases named by the figures' rules --------------------------------------------------

class FigureOrder : public CardTest {};

TEST_F(FigureOrder, EqualZPartsDrawInListOrderAndFrontOnlyFiguresDrawTheBodyFirst) {
    struct Case {
        int animal;
        int under;  // picture number drawn earlier
        int over;   // picture number drawn later
    };
    // Part 7 of 13 over 3 and 5; part 5 of 15 under 7 (all at z 2).
    const Case cases[] = {{13, 3, 7}, {13, 5, 7}, {15, 5, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.animal);
        card_level* c = open(k.animal);
        // No time is advanced here, as parts are looked up by their own picture number; once the
        // cycle runs, part 7 of animal 13 also appears as picture 8.
        const auto order = drawnFigure(h.engine(), k.animal);
        const auto under = std::find(order.begin(), order.end(), partName(k.animal, k.under));
        const auto over = std::find(order.begin(), order.end(), partName(k.animal, k.over));
        // Both pictures must be found first: end() would otherwise count as a position, and a
        // missing upper picture would pass the order check.
        ASSERT_NE(under, order.end());
        ASSERT_NE(over, order.end());
        EXPECT_LT(under - order.begin(), over - order.begin());
        EXPECT_EQ(c->animalBody->getChildren().back()->getLocalZOrder(), 2);
    }
    // None of these four has a part with negative z, so nothing may be drawn before the body.
    for (int animal : {1, 5, 13, 15}) {
        SCOPED_TRACE(animal);
        open(animal);
        const auto order = drawnFigure(h.engine(), animal);
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), bodyName(animal));
    }
}

// ---- The table itself -----------------------------------------------------------------------

TEST(FigureTable, EachAnimalUsesExactlyItsNumberedPictures) {
    // Highest picture number each animal needs; it uses every number from 1 up to it.
    const std::map<int, int> highest = {{1, 4},  {3, 4},  {5, 4},  {8, 4},  {18, 5}, {2, 5},
                                        {4, 5},  {6, 9},  {7, 6},  {9, 6},  {10, 8}, {11, 12},
                                        {12, 8}, {13, 8}, {15, 8}, {16, 8}, {14, 7}, {17, 7}};
    // Ties the list to the animal count, so an animal added without an entry here fails instead of
    // going unchecked.
    ASSERT_EQ(highest.size(), std::size_t{kAnimalCount});
    for (const auto& [animal, top] : highest) {
        SCOPED_TRACE(animal);
        std::set<int> used;
        const AnimalFigure& f = animalFigure(animal);
        for (int i = 0; i < f.partCount; ++i) {
            const FigurePart& p = f.parts[static_cast<std::size_t>(i)];
            used.insert(p.picture);
            for (int n = 0; n < p.frameCount(); ++n)
                used.insert(p.frames[static_cast<std::size_t>(n)]);
            // The still figure shows the part's own picture, so a cycle that began with another
            // one would make the part jump when the animation starts.
            if (p.animation == PartAnimation::Frames) {
                EXPECT_EQ(p.frames[0], p.picture) << "a cycle starts with the part's own picture";
            }
        }
        std::set<int> all;
        for (int k = 1; k <= top; ++k) all.insert(k);
        // Comparing whole sets catches a skipped number as well as one above the top. Animal 18
        // has cycles 1, 2 and 3, 4, 5, which together give 1 to 5.
        EXPECT_EQ(used, all);
        EXPECT_EQ(animalBodyPicture(animal), bodyName(animal));
        EXPECT_EQ(animalPartPicture(animal, top), partName(animal, top));
    }
}

TEST(FigureBuilder, AnimalOutsideTheRangeBuildsNothingAndSaysSo) {
    engine::headless::Harness h{bt_test::gameOptions()};
    std::vector<std::string> lines;
    h.engine().log().setCapture(&lines);
    auto layer = engine::Node::create();
    // 0 and 19 are the neighbours of the valid range 1 to 18; -3 covers negative numbers.
    for (int animal : {0, 19, -3}) {
        const BuiltFigure f = buildAnimalFigure(animal, layer.get(), {426, 510}, 1.0f);
        EXPECT_EQ(f.body, nullptr);
        EXPECT_TRUE(f.parts.empty());
        animateAnimalFigure(animal, f);  // harmless
    }
    EXPECT_TRUE(layer->getChildren().empty());
    // One line for each of the three numbers, counted over the build and animate calls together.
    EXPECT_EQ(lines.size(), 3u);
}

TEST(FigureBuilder, FollowsTheGivenPositionAndScale) {
    engine::headless::Harness h{bt_test::gameOptions()};
    auto layer = engine::Node::create();
    const BuiltFigure f = buildAnimalFigure(11, layer.get(), {100, 200}, 0.5f);
    ASSERT_NE(f.body, nullptr);
    EXPECT_EQ(f.body->getPosition(), engine::Vec2(100, 200));
    EXPECT_FLOAT_EQ(f.body->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(f.body->getScaleY(), 0.5f);
    EXPECT_EQ(f.parts.size(), 7u);
    // The scale belongs to the body alone. The parts are its children and shrink with it, so
    // giving them 0.5 as well would apply the scale twice and draw them at a quarter size.
    for (auto* p : f.parts) EXPECT_FLOAT_EQ(p->getScaleX(), 1.0f);
}

}  // namespace
