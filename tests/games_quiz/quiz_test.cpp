// The picture quiz: layout, the two draws, the intro, controls, answers and the back key.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/layer.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "engine/trace.h"
#include "games/Quiz_area.h"
#include "menus/ExitPopoupView.h"
#include "menus/setting_penal.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_random.h"

namespace {

using engine::Vec2;
using engine::headless::Harness;
using engine::headless::HarnessOptions;

// Expected centres of the four answer places. Places are numbered from 1, as in optionPos and
// optionPlace, so entry 0 is just filler that keeps the indexes equal.
constexpr Vec2 kPlaces[5] = {{0, 0}, {204, 684}, {604, 671}, {163, 230}, {601, 220}};

// Drives the quiz on a headless engine in virtual time. A test opens a question with open(), moves
// the clock with at(), touches nodes with press() and reads the results from the screen's fields,
// the shared globals and the recorded trace. Times given to at() count from start_, which open()
// sets, so open() has to come first. A Quiz_area pointer is good only until its screen is replaced
// or the harness is rebuilt; after that the tests merely compare it with the pointer quiz()
// returns.
class QuizTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The shared state consists of globals outside the harness, so a new harness alone would
        // not undo what an earlier test left in them.
        resetSharedState();
        host_bridge::setHost(nullptr);
        reseed(1);
    }

    void reseed(std::uint64_t seed) {
        // The old harness is destroyed before its successor is built. Assigning the new one
        // directly would construct it while the old one still existed.
        h.reset();
        HarnessOptions options;
        options.design = kDesignSize;
        options.seed = seed;
        h = std::make_unique<Harness>(options);
    }

    /// Opens a quiz screen for `question` and runs its first frame.
    Quiz_area* open(int question) {
        // The screen takes its question from quiz_int while it is being created, so the number has
        // to be set before the screen opens.
        quiz_int = question;
        // Taken before the screen opens, so the time spent on its first frame counts towards the
        // times given to at().
        start_ = h->now();
        bt_test::openScreen(*h, Route::Quiz);
        return quiz();
    }

    // Returns the quiz on the running scene, or null if there is no scene or it holds no quiz.
    // Comparing the result with an earlier pointer shows whether the screen has been replaced.
    Quiz_area* quiz() const {
        auto* scene = h->engine().sceneManager().getRunningScene();
        if (!scene) return nullptr;
        for (auto* child : scene->getChildren())
            if (auto* q = dynamic_cast<Quiz_area*>(child)) return q;
        return nullptr;
    }

    /// Waits out the intro of question `q`, just shown, and checks that its right answer is
    /// taken.
    void expectTakesAnswers(Quiz_area* q) {
        // This question was reached through a scene change and not through open(), so start_ still
        // belongs to the earlier one. Restarting it here makes 2.1 s fall after the intro, which
        // unlocks touches at 1.8 s.
        start_ = h->now();
        at(2.1);
        h->clearTrace();
        press(q->optionSprites[1]);
        EXPECT_EQ(sounds(), std::vector<std::string>{"rightShape.mp3"});
    }

    /// Runs virtual time up to `t` seconds after the screen was opened.
    /// A moment already passed by more than a frame is a fault of the test: what it then
    /// checks belongs to a later moment.
    void at(double t) {
        // Time still to run. With start_ = 5.0 and t = 1.0, a clock at 5.4 gives 0.6 s to advance;
        // at 6.01 the result is -0.01, within the tolerance, and nothing runs; at 6.1 it is -0.1
        // and a failure is recorded, though the test carries on.
        const double left = start_ + t - h->now();
        if (left < -0.02) ADD_FAILURE() << "at(" << t << ") called " << -left << " s too late";
        if (left > 0) h->advance(left);
    }
    /// Seconds since the screen was opened.
    double elapsed() const { return h->now() - start_; }

    /// A quick press: began, one frame, ended, one frame.
    void press(const engine::Node* node) {
        // The point is worked out once, before the touch begins, so the release lands on the same
        // spot even if the node has started to move or scale in between.
        const Vec2 p = engine::headless::worldCentre(node);
        h->touchBegan(p);
        h->frames(1);
        h->touchEnded(p);
        h->frames(1);
    }

    // Sounds recorded since the last clearTrace(), in playing order. Tests clear the trace before
    // an action so that the intro's recordings do not mix with its result.
    std::vector<std::string> sounds() const { return h->soundsPlayed(); }
    std::size_t sceneChanges() const { return h->events("scene").size(); }

    /// The option showing the right answer and one showing a wrong one.
    static int wrongOption(const Quiz_area* q, int n) {
        // Finds the nth option tagged 100. Option 1 carries tag 10 and options 2 to 4 carry 100,
        // so n = 1, 2, 3 gives options 2, 3, 4. The count goes up only on a matching tag, because
        // && stops early otherwise. A result of 0 means there is no such option.
        int seen = 0;
        for (int i = 1; i <= 4; ++i)
            if (q->optionSprites[i]->getTag() == 100 && ++seen == n) return i;
        return 0;
    }

    // Owns the engine and with it the screens, so resetting it ends the life of the Quiz_area
    // pointers a test may still hold.
    std::unique_ptr<Harness> h;
    // Virtual time, in seconds, from which at() and elapsed() count.
    double start_ = 0;
};

// ---- Creation ------------------------------------------------------------------------------

TEST_F(QuizTest, LayoutPicturesPositionsScalesTagsAndOrder) {
    Quiz_area* q = open(7);
    ASSERT_NE(q, nullptr);
    for (int place = 1; place <= 4; ++place) EXPECT_EQ(q->optionPos[place], kPlaces[place]);

    // What one picture should look like on the first frame. The order of the rows matters too: it
    // is the expected drawing order.
    struct Row {
        engine::Sprite* sprite;
        std::string picture;
        Vec2 position;
        float scale;
        int z;
        bool visible;
    };
    std::vector<Row> rows = {
        {q->bgSprite, "quiz_bg_ipad.png", {384, 512}, 1, 1, true},
        {q->captionSprite, "card_text_7.png", {388, 458}, 1, 2, true},
    };
    // The options start at scale 0 because the intro grows them later. Both picture and position
    // go through the draws: if optionAnimal[2] is 9 and optionPlace[2] is 3, option 2 must show
    // play_item_9.png at kPlaces[3].
    for (int i = 1; i <= 4; ++i)
        rows.push_back({q->optionSprites[i],
                        "play_item_" + std::to_string(q->optionAnimal[i]) + ".png",
                        kPlaces[q->optionPlace[i]], 0, 2, true});
    rows.push_back({q->answerMark, "Right_2.png", {490, 560}, 1, 5, false});
    rows.push_back({q->nextButton, "next button.png", {552, 865}, 1, 10, true});
    rows.push_back({q->backButton, "back button.png", {239, 865}, 1, 10, true});

    // Pictures in drawing order: z, then the order of adding.
    std::vector<const engine::Node*> pictures;
    // Children of other kinds, which the rows do not describe, are left out so that the two lists
    // can be compared index by index.
    for (auto* child : q->getChildren())
        if (std::string(child->kind()) == "picture") pictures.push_back(child);
    // Has to stop the test on a mismatch, since the loop below indexes pictures by the number of
    // rows and could run past its end.
    ASSERT_EQ(pictures.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].picture);
        ASSERT_NE(rows[i].sprite, nullptr);
        EXPECT_EQ(pictures[i], rows[i].sprite);
        EXPECT_EQ(rows[i].sprite->pictureName(), rows[i].picture);
        EXPECT_EQ(rows[i].sprite->getPosition(), rows[i].position);
        EXPECT_FLOAT_EQ(rows[i].sprite->getScaleX(), rows[i].scale);
        EXPECT_FLOAT_EQ(rows[i].sprite->getScaleY(), rows[i].scale);
        EXPECT_EQ(rows[i].sprite->getLocalZOrder(), rows[i].z);
        EXPECT_EQ(rows[i].sprite->isVisible(), rows[i].visible);
    }
    // The tag marks an answer as right or wrong: 10 on option 1, which holds the question's own
    // animal, and 100 on the other three. wrongOption() relies on this.
    EXPECT_EQ(q->optionSprites[1]->getTag(), 10);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(q->optionSprites[i]->getTag(), 100);

    ASSERT_NE(q->settingsPanel, nullptr);
    EXPECT_EQ(q->settingsPanel->getLocalZOrder(), zorder::kSettingsPanel);
    EXPECT_TRUE(q->touchLocked);
    // The default passed is true, so a missing key fails the check; only a stored false passes.
    EXPECT_FALSE(h->engine().store().getBool("rectads", true));
    bool cached = false;
    for (const auto& e : h->events("host")) cached = cached || e.get("call") == "cacheInterstitial";
    EXPECT_TRUE(cached);
}

// Question 2 stands for the middle of the range, with both controls at full opacity. Questions 1
// and 18 have one neighbour each, so the control towards the missing one is dimmed to 150 and must
// do nothing.
TEST_F(QuizTest, ControlsDimAtTheEnds) {
    struct Case {
        int question;
        int back, next;
    };
    for (const Case& k : {Case{2, 255, 255}, Case{1, 150, 255}, Case{18, 255, 150}}) {
        SCOPED_TRACE(k.question);
        Quiz_area* q = open(k.question);
        EXPECT_EQ(q->backButton->getOpacity(), k.back);
        EXPECT_EQ(q->nextButton->getOpacity(), k.next);
        if (k.question == 2) continue;
        at(2.1);
        h->clearTrace();
        press(k.question == 1 ? q->backButton : q->nextButton);
        // A step replaces the screen about 0.4 s after the press, so 0.6 s is long enough for a
        // wrongly accepted one to show.
        h->advance(0.6);
        EXPECT_EQ(quiz_int, k.question) << "a dimmed control is ignored";
        EXPECT_TRUE(sounds().empty());
        EXPECT_EQ(quiz(), q);
    }
}

// ---- The two draws -------------------------------------------------------------------------

TEST(QuizDraws, EveryRoundDrawsOncePerEntryAndOnlyRepeatsAreRedrawn) {
    resetSharedState();
    host_bridge::setHost(nullptr);
    // Declared before the engine that uses it, so it is destroyed after it.
    engine::headless::HeadlessBackend backend;
    engine::EngineOptions options;
    // Animals (mod 18, + 1) with question 5 fixed as option 1:
    //   round 1: 100 discarded (option 1 fixed), 4 -> 5 repeats option 1, 22 -> 5 repeats,
    //            8 -> 9; options 2 and 3 are cleared;
    //   round 2: 7 discarded, 0 -> 1, 1 -> 2, 11 discarded (option 4 fixed).
    // Places (mod 4, + 1):
    //   round 1: 3 -> 4, 3 -> 4 repeats, 1 -> 2, 0 -> 1; round 2: 5, 2 -> 3, 6, 9 (discarded).
    auto script = std::make_unique<ScriptedRandom>(
        std::initializer_list<std::uint32_t>{100, 4, 22, 8, 7, 0, 1, 11, 3, 3, 1, 0, 5, 2, 6, 9});
    // Ownership of the script moves into the options and then into the engine. This plain pointer
    // stays usable while the engine lives and lets the test look at what is left of the script.
    ScriptedRandom* source = script.get();
    source->strict = true;
    options.random = std::move(script);
    engine::Engine e(backend, std::move(options));
    e.sceneManager().setDesignResolution(kDesignSize, engine::ResolutionPolicy::ExactFit);

    quiz_int = 5;
    auto q = Quiz_area::create();
    ASSERT_NE(q, nullptr);
    // Two rounds of four draws for the animals and two for the places make 16 numbers, exactly the
    // length of the script. A round that skipped the draw for an already fixed option would leave
    // some over.
    EXPECT_EQ(source->values.size(), 0u);
    EXPECT_EQ((std::array<int, 4>{q->optionAnimal[1], q->optionAnimal[2], q->optionAnimal[3],
                                  q->optionAnimal[4]}),
              (std::array<int, 4>{5, 1, 2, 9}));
    EXPECT_EQ((std::array<int, 4>{q->optionPlace[1], q->optionPlace[2], q->optionPlace[3],
                                  q->optionPlace[4]}),
              (std::array<int, 4>{4, 3, 2, 1}));
    // The last number, 9, becomes 9 mod 4 + 1 = 2. Option 4 already had its place, so the draw was
    // discarded, yet lastDraw still holds it.
    EXPECT_EQ(q->lastDraw, 2);
    // The second round of places brought no repeat, so the count ends at 0 and no third round
    // follows.
    EXPECT_EQ(q->duplicateCount, 0);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(q->optionAnimalSet[i]);
        EXPECT_TRUE(q->optionPlaceSet[i]);
    }
    EXPECT_EQ(q->optionSprites[3]->pictureName(), "play_item_2.png");
    EXPECT_EQ(q->optionSprites[1]->getPosition(), kPlaces[4]);
}

// Checks the rules of the draws rather than particular values: four distinct animals, the
// question's own animal as option 1, and the four places used once each. 60 seeds with questions
// 1, 4, 7, 10, 13 and 16 give 360 screens.
TEST_F(QuizTest, OverManySeedsFourDifferentAnimalsAndTheRightAnswerOnEveryPlace) {
    // Counts how often the right answer lands on each place. Index 0 stays unused because places
    // start at 1.
    std::array<int, 5> rightPlaceCount{};
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        // A new harness per seed. The six questions that follow share its random source, so each
        // one depends on the draws made for those before it.
        reseed(seed);
        for (int question = 1; question <= kAnimalCount; question += 3) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " question " + std::to_string(question));
            Quiz_area* q = open(question);
            ASSERT_NE(q, nullptr);
            std::set<int> animals, places;
            for (int i = 1; i <= 4; ++i) {
                EXPECT_GE(q->optionAnimal[i], 1);
                EXPECT_LE(q->optionAnimal[i], kAnimalCount);
                animals.insert(q->optionAnimal[i]);
                places.insert(q->optionPlace[i]);
                EXPECT_EQ(q->optionSprites[i]->pictureName(),
                          "play_item_" + std::to_string(q->optionAnimal[i]) + ".png");
                EXPECT_EQ(q->optionSprites[i]->getPosition(), kPlaces[q->optionPlace[i]]);
            }
            EXPECT_EQ(q->optionAnimal[1], question);
            // A set drops repeats, so four entries prove that no two options show the same animal.
            EXPECT_EQ(animals.size(), 4u);
            EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4}));
            ++rightPlaceCount[static_cast<std::size_t>(q->optionPlace[1])];
        }
    }
    for (int place = 1; place <= 4; ++place) {
        SCOPED_TRACE(place);
        // An even spread would put about 90 right answers on each place. The bound of 30 leaves
        // wide room for chance but still catches a place that is hardly ever used.
        EXPECT_GT(rightPlaceCount[static_cast<std::size_t>(place)], 30) << "out of 360 questions";
    }
}

TEST_F(QuizTest, SameSeedSameQuestion) {
    reseed(42);
    Quiz_area* a = open(3);
    // The values are copied out here because the next reseed() destroys the screen they come from.
    const std::array<int, 8> first{a->optionAnimal[1], a->optionAnimal[2], a->optionAnimal[3],
                                   a->optionAnimal[4], a->optionPlace[1],  a->optionPlace[2],
                                   a->optionPlace[3],  a->optionPlace[4]};
    reseed(42);
    Quiz_area* b = open(3);
    const std::array<int, 8> second{b->optionAnimal[1], b->optionAnimal[2], b->optionAnimal[3],
                                    b->optionAnimal[4], b->optionPlace[1],  b->optionPlace[2],
                                    b->optionPlace[3],  b->optionPlace[4]};
    EXPECT_EQ(first, second);
}

// ---- The intro -----------------------------------------------------------------------------

TEST_F(QuizTest, IntroSoundsAndAnswersGrowingInOptionOrder) {
    Quiz_area* q = open(11);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sound_1_11.mp3"});
    // The second recording is due 1 s after opening; the checks at 0.95 and 1.05 s enclose that
    // moment.
    at(0.95);
    EXPECT_EQ(sounds().size(), 1u);
    at(1.05);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"sound_1_11.mp3", "sound_2_11.mp3"}));
    at(1.15);
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(q->optionSprites[i]->getScaleX(), 0.0f);
    for (int i = 1; i <= 4; ++i) {
        // Just before its turn the option must still be at 0. For i = 2 the growth runs from 1.4
        // to 1.6 s, and the look is at 1.37 s.
        SCOPED_TRACE(i);
        // Option i grows from 1.0 + 0.2 i to 1.2 + 0.2 i.
        at(1.0 + 0.2 * i - 0.03);
        EXPECT_FLOAT_EQ(q->optionSprites[i]->getScaleX(), 0.0f);
        if (i == 4) {
            // 1.77 s: still locked; the intro opens touches at 1.8 s.
            EXPECT_TRUE(q->touchLocked);
            at(1.85);
            EXPECT_FALSE(q->touchLocked);
        }
        // Halfway through the growth from 0 to 0.7. The wide bounds ask only that the option is
        // under way, neither at its start nor at its end.
        at(1.0 + 0.2 * i + 0.1);
        EXPECT_GT(q->optionSprites[i]->getScaleX(), 0.1f);
        EXPECT_LT(q->optionSprites[i]->getScaleX(), 0.6f);
        // The options grow one after another: at 1.3 s the first is halfway and the second, due at
        // 1.4 s, has not begun.
        if (i < 4) {
            EXPECT_FLOAT_EQ(q->optionSprites[i + 1]->getScaleX(), 0.0f);
        }
    }
    at(2.05);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(q->optionSprites[i]->getScaleX(), 0.7f);
        EXPECT_FLOAT_EQ(q->optionSprites[i]->getScaleY(), 0.7f);
    }
}

TEST_F(QuizTest, NothingReactsInTheFirstMomentAndAHalf) {
    // One moment early in the intro and one as late as possible: the seven presses below take two
    // frames each and have to be over before touches open at 1.8 s.
    for (double when : {0.3, 1.55}) {
        SCOPED_TRACE(when);
        Quiz_area* q = open(2);
        at(when);
        h->clearTrace();
        press(q->nextButton);
        press(q->backButton);
        press(q->captionSprite);
        for (int i = 1; i <= 4; ++i) press(q->optionSprites[i]);
        // Guards the test itself. Had the presses run past 1.8 s, a reaction to them would be
        // legitimate and the checks below would mean nothing.
        EXPECT_LT(elapsed(), 1.8);
        for (const auto& s : sounds()) EXPECT_TRUE(s.rfind("sound_", 0) == 0) << s;
        EXPECT_EQ(quiz_int, 2);
        EXPECT_FALSE(q->answerMark->isVisible());
        // Leaves time for a delayed screen change to happen, so that an accepted press could not
        // go unnoticed.
        at(2.5);
        EXPECT_EQ(quiz(), q);
    }
}

// ---- Answers ---------------------------------------------------------------------------------

TEST_F(QuizTest, RightAnswerBelowEighteenMarksAndMovesOn) {
    // The lowest question and the highest one that still has a successor.
    for (int question : {1, 17}) {
        SCOPED_TRACE(question);
        Quiz_area* q = open(question);
        at(2.1);
        h->clearTrace();
        const std::size_t scenesBefore = sceneChanges();
        // Taken before the press, so the offsets below count from the moment the touch begins.
        const double t = elapsed();
        press(q->optionSprites[1]);
        EXPECT_EQ(sounds(), std::vector<std::string>{"rightShape.mp3"});
        // The number steps at once, while the old screen stays for another 0.7 s. The next screen
        // reads it when it is created.
        EXPECT_EQ(quiz_int, question + 1);
        EXPECT_TRUE(q->answerMark->isVisible());
        EXPECT_EQ(q->answerMark->pictureName(), "Right_1.png");
        EXPECT_EQ(q->answerMark->getPosition(), q->optionSprites[1]->getPosition());
        // The mark shows for about 0.5 s and the screen changes at about 0.7 s. Each pair of
        // checks encloses one of these moments.
        at(t + 0.45);
        EXPECT_TRUE(q->answerMark->isVisible());
        at(t + 0.55);
        EXPECT_FALSE(q->answerMark->isVisible());
        at(t + 0.65);
        EXPECT_EQ(quiz(), q);
        at(t + 0.75);
        Quiz_area* next = quiz();
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, q);
        // Exactly one change: a second one would mean that the move had been started twice.
        EXPECT_EQ(sceneChanges(), scenesBefore + 1);
        EXPECT_EQ(next->captionSprite->pictureName(),
                  "card_text_" + std::to_string(question + 1) + ".png");
        EXPECT_EQ(next->optionAnimal[1], question + 1);
    }
}

TEST_F(QuizTest, RightAnswerAtEighteenStaysAndAcceptsAnotherLater) {
    Quiz_area* q = open(18);
    at(2.1);
    h->clearTrace();
    const double t = elapsed();
    press(q->optionSprites[1]);
    EXPECT_EQ(sounds(), std::vector<std::string>{"rightShape.mp3"});
    EXPECT_TRUE(q->answerMark->isVisible());
    EXPECT_EQ(q->answerMark->pictureName(), "Right_1.png");
    EXPECT_EQ(quiz_int, 18);
    // With no question after 18 the screen stays, and the lock has to run out by itself. It still
    // holds at 0.6 s and is gone by 0.85 s.
    at(t + 0.6);
    press(q->optionSprites[1]);  // still locked
    EXPECT_EQ(sounds().size(), 1u);
    at(t + 0.85);
    press(q->optionSprites[1]);
    EXPECT_EQ(sounds().size(), 2u);
    // More than a second after the second answer, well past the 0.7 s a move to another question
    // would take.
    at(t + 2.0);
    EXPECT_EQ(quiz(), q);
    EXPECT_EQ(quiz_int, 18);
}

TEST_F(QuizTest, WrongAnswerMarksAndKeepsTheQuestion) {
    // Goes through the three wrong options, opening the question afresh for each one.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Quiz_area* q = open(6);
        at(2.1);
        const int option = wrongOption(q, n);
        ASSERT_NE(option, 0);
        // A copy of the options as drawn, to show later that a wrong answer neither redraws nor
        // rearranges them.
        std::vector<std::string> pictures;
        std::vector<Vec2> positions;
        for (int i = 1; i <= 4; ++i) {
            pictures.push_back(q->optionSprites[i]->pictureName());
            positions.push_back(q->optionSprites[i]->getPosition());
        }
        h->clearTrace();
        const double t = elapsed();
        press(q->optionSprites[option]);
        EXPECT_EQ(sounds(), std::vector<std::string>{"ohono.mp3"});
        EXPECT_TRUE(q->answerMark->isVisible());
        EXPECT_EQ(q->answerMark->pictureName(), "Right_2.png");
        EXPECT_EQ(q->answerMark->getPosition(), q->optionSprites[option]->getPosition());
        // The mark for a wrong answer goes after about 0.3 s, sooner than the 0.5 s of a right
        // one, but the lock outlasts it: the press at 0.6 s is still ignored.
        at(t + 0.25);
        EXPECT_TRUE(q->answerMark->isVisible());
        at(t + 0.35);
        EXPECT_FALSE(q->answerMark->isVisible());
        at(t + 0.6);
        press(q->optionSprites[1]);  // still locked
        EXPECT_EQ(sounds().size(), 1u);
        at(t + 1.2);
        EXPECT_EQ(quiz(), q);
        EXPECT_EQ(quiz_int, 6);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(q->optionSprites[i]->pictureName(),
                      pictures[static_cast<std::size_t>(i - 1)]);
            EXPECT_EQ(q->optionSprites[i]->getPosition(),
                      positions[static_cast<std::size_t>(i - 1)]);
        }
        press(q->optionSprites[option]);
        EXPECT_EQ(sounds().back(), "ohono.mp3") << "accepted again";
        EXPECT_EQ(sounds().size(), 2u);
    }
}

TEST_F(QuizTest, SettingsOpenBlocksAnswersButNotControlsOrCaption) {
    Quiz_area* q = open(4);
    at(2.1);
    // Sets only the flag and leaves the panel itself closed, so the answers are blocked by the
    // flag alone and not by anything lying over them.
    setting_bool = true;
    h->clearTrace();
    for (int i = 1; i <= 4; ++i) press(q->optionSprites[i]);
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(q->answerMark->isVisible());
    // The answers were refused because of the flag and did not start a lock of their own;
    // otherwise the caption press below would be refused as well.
    EXPECT_FALSE(q->touchLocked);

    const double t = elapsed();
    press(q->captionSprite);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sound_1_4.mp3"});
    // Waits for the second recording and also for the end of the one-second block the caption
    // sets, without which the next control would not respond.
    at(t + 1.05);
    EXPECT_EQ(sounds().back(), "sound_2_4.mp3");

    press(q->nextButton);
    EXPECT_EQ(sounds().back(), "button-17.mp3");
    EXPECT_EQ(quiz_int, 5);
    h->advance(0.45);
    ASSERT_NE(quiz(), nullptr);
    EXPECT_EQ(quiz()->captionSprite->pictureName(), "card_text_5.png");
}

// ---- Controls and caption ----------------------------------------------------------------

TEST_F(QuizTest, CaptionReplaysBothRecordingsAndBlocksForASecond) {
    Quiz_area* q = open(9);
    at(2.1);
    h->clearTrace();
    const double t = elapsed();
    press(q->captionSprite);
    EXPECT_EQ(sounds(), std::vector<std::string>{"sound_1_9.mp3"});
    at(t + 0.1);
    // The caption dips to about 0.95 as it is pressed and is back at 1 when the block ends.
    EXPECT_NEAR(q->captionSprite->getScaleX(), 0.95f, 0.03f);
    at(t + 0.5);
    press(q->optionSprites[1]);
    EXPECT_EQ(sounds().size(), 1u) << "blocked";
    at(t + 0.95);
    EXPECT_EQ(sounds().size(), 1u);
    at(t + 1.05);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"sound_1_9.mp3", "sound_2_9.mp3"}));
    EXPECT_FLOAT_EQ(q->captionSprite->getScaleX(), 1.0f);
    // Option 2 is a wrong one, so its sound shows that answers are taken again without moving on
    // to another question.
    press(q->optionSprites[2]);
    EXPECT_EQ(sounds().back(), "ohono.mp3");
}

TEST_F(QuizTest, NextAndBackStepAtOnceAndRebuild) {
    // The opacities are those of the old screen right after the press. They already follow the new
    // number: going from 17 to 18 dims next to 150 although the screen for 18 does not exist yet,
    // and going from 18 back to 17 brings it back to 255.
    struct Case {
        int from;
        bool next;
        int to;
        int backAfter, nextAfter;  // opacities on the old screen at once
    };
    const Case cases[] = {{17, true, 18, 255, 150},
                          {5, true, 6, 255, 255},
                          {2, false, 1, 150, 255},
                          {18, false, 17, 255, 255}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from);
        Quiz_area* q = open(k.from);
        at(2.1);
        h->clearTrace();
        const double t = elapsed();
        engine::Sprite* control = k.next ? q->nextButton : q->backButton;
        press(control);
        EXPECT_EQ(sounds(), std::vector<std::string>{"button-17.mp3"});
        EXPECT_EQ(quiz_int, k.to);
        EXPECT_EQ(q->backButton->getOpacity(), k.backAfter);
        EXPECT_EQ(q->nextButton->getOpacity(), k.nextAfter);
        at(t + 0.2);
        EXPECT_NEAR(control->getScaleX(), 0.9f, 0.02f);
        // The number changes at once but the screen only after about 0.4 s; the checks at 0.35 and
        // 0.45 s enclose the change.
        at(t + 0.35);
        EXPECT_EQ(quiz(), q);
        at(t + 0.45);
        Quiz_area* fresh = quiz();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, q);
        EXPECT_EQ(fresh->captionSprite->pictureName(),
                  "card_text_" + std::to_string(k.to) + ".png");
        // The new screen is only a few frames old, so its intro still holds the lock.
        EXPECT_TRUE(fresh->touchLocked);
    }
}

TEST_F(QuizTest, AControlOrCaptionPressGivesNoAnswerInTheSameTouch) {
    for (bool onCaption : {true, false}) {
        SCOPED_TRACE(onCaption);
        Quiz_area* q = open(8);
        at(2.1);
        engine::Sprite* control = onCaption ? q->captionSprite : q->nextButton;
        // Lay the right answer over the control, so one touch hits both.
        q->optionSprites[1]->setPosition(control->getPosition());
        h->clearTrace();
        press(control);
        const auto s = sounds();
        EXPECT_EQ(std::count(s.begin(), s.end(), "rightShape.mp3"), 0);
        EXPECT_FALSE(q->answerMark->isVisible());
        // The control itself must still work: the caption leaves the number at 8 and next makes it
        // 9. A right answer taken in the same touch would have stepped the number as well.
        EXPECT_EQ(quiz_int, onCaption ? 8 : 9);
    }
}

// ---- The back key --------------------------------------------------------------------------

TEST_F(QuizTest, KeyOpensOneExitPopupAndTheQuizIgnoresTouches) {
    Quiz_area* q = open(3);
    at(2.1);
    h->keyRelease();
    // The second key release must not add another popup, which the count below checks.
    h->keyRelease();
    EXPECT_TRUE(isEndPopShow);
    int popups = 0;
    for (auto* child : q->getChildren()) {
        if (std::string(child->className()) == "ExitPopoupView") {
            ++popups;
            EXPECT_EQ(child->getLocalZOrder(), zorder::kExitPopup);
        }
    }
    EXPECT_EQ(popups, 1);
    h->clearTrace();
    press(q->nextButton);
    press(q->captionSprite);
    for (int i = 1; i <= 4; ++i) press(q->optionSprites[i]);
    // Covers reactions that come late, such as the caption's second recording or a change of
    // screen.
    h->advance(1.0);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(quiz_int, 3);
    EXPECT_EQ(quiz(), q);
}

// A back key during the 0.7 s after a right answer opens a popup that the move to the next
// question takes away; the next question must still take touches.
TEST_F(QuizTest, PopupOpenedJustBeforeTheNextQuestionDoesNotLockIt) {
    Quiz_area* q = open(12);
    at(2.1);
    press(q->optionSprites[1]);
    h->keyRelease();
    ASSERT_TRUE(isEndPopShow);
    // Runs past the 0.7 s after which the next question replaces this screen together with the
    // popup on it.
    h->advance(0.8);
    Quiz_area* fresh = quiz();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, q);
    // The popup went away without its own buttons being used, so the flag had to be cleared some
    // other way. Left set, it would keep the new question from reacting to touches.
    EXPECT_FALSE(isEndPopShow);
    expectTakesAnswers(fresh);
}

// Stepping on while the settings panel is open leaves the flag set, but the next question
// comes with its own panel closed: its answers must be taken.
TEST_F(QuizTest, ANewQuestionAfterLeavingWithThePanelOpenTakesAnswers) {
    Quiz_area* q = open(4);
    at(2.1);
    // The cast to a reference throws if the panel is of another type, so the test fails here
    // instead of going on with a null pointer.
    press(dynamic_cast<setting_penal&>(*q->settingsPanel).settingButtons[1]);
    ASSERT_TRUE(setting_bool);
    at(3.0);
    press(q->nextButton);
    h->advance(0.45);
    Quiz_area* fresh = quiz();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, q);
    EXPECT_FALSE(dynamic_cast<setting_penal&>(*fresh->settingsPanel).panelOpen);
    EXPECT_FALSE(setting_bool) << "the flag follows the only panel on the screen";
    expectTakesAnswers(fresh);
}

// The back key stops the layer's own actions only: a popup opened and closed during the intro
// leaves the intro's timers running, so the question opens to touches as usual.
TEST_F(QuizTest, APopupClosedDuringTheIntroLeavesTheIntroRunning) {
    Quiz_area* q = open(9);
    // Half a second in, the second recording, the growing answers and the unlocking are all still
    // to come, so the checks below cover each of them.
    at(0.5);
    h->keyRelease();
    ExitPopoupView* popup = nullptr;
    for (auto* child : q->getChildren())
        if (auto* p = dynamic_cast<ExitPopoupView*>(child)) popup = p;
    ASSERT_NE(popup, nullptr);
    press(popup->stayButton);
    ASSERT_FALSE(isEndPopShow);
    at(1.05);
    EXPECT_EQ(sounds().back(), "sound_2_9.mp3");
    // Closing the popup must not open touches early: 1.75 s is still before the regular 1.8 s.
    at(1.75);
    EXPECT_TRUE(q->touchLocked);
    at(2.05);
    EXPECT_FALSE(q->touchLocked);
    // Option 4 is the last to grow and finishes at 2.0 s, so its full scale shows that the intro
    // ran to its end.
    EXPECT_FLOAT_EQ(q->optionSprites[4]->getScaleX(), 0.7f);
    h->clearTrace();
    press(q->optionSprites[1]);
    EXPECT_EQ(sounds(), std::vector<std::string>{"rightShape.mp3"});
}

// With no pictures or sounds at all the quiz still builds, grows its answers, marks a wrong
// and a right answer and moves on; each missing file is reported.
TEST_F(QuizTest, TheQuizPlaysThroughWithPlaceholders) {
    const auto dir = std::filesystem::path(BT_BINARY_DIR) / "empty_assets";
    std::filesystem::create_directories(dir);
    // Builds the harness by hand because reseed() sets no search paths. The empty directory is the
    // only path given, so pictures and sounds cannot be found there.
    h.reset();
    HarnessOptions options;
    options.design = kDesignSize;
    options.searchPaths = {dir.string()};
    h = std::make_unique<Harness>(options);

    Quiz_area* q = open(7);
    ASSERT_NE(q, nullptr);
    at(2.1);
    h->clearTrace();
    press(q->optionSprites[wrongOption(q, 1)]);
    EXPECT_EQ(q->answerMark->pictureName(), "Right_2.png");
    // 0.9 s after the wrong answer, when its lock has run out and the right one can be taken.
    at(3.0);
    press(q->optionSprites[1]);
    EXPECT_EQ(q->answerMark->pictureName(), "Right_1.png");
    h->advance(0.75);
    Quiz_area* next = quiz();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, q);
    EXPECT_EQ(quiz_int, 8);
    // One sample each of a background, an answer picture, a mark and a sound. The background is
    // asked for when the screen opens, so its report has to survive the clearTrace() above.
    for (const char* file : {"quiz_bg_ipad.png", "play_item_7.png", "Right_1.png", "ohono.mp3"}) {
        bool reported = false;
        for (const auto& line : h->errors()) reported |= line.find(file) != std::string::npos;
        EXPECT_TRUE(reported) << file;
    }
}

// One touch on stacked controls: next, back, caption in that order; a dimmed control does not
// count, so the one below it acts instead.
TEST_F(QuizTest, StackedControlsActInTheirOrder) {
    // The values serve as indexes into the list of sprites below, so both must keep the same
    // order.
    enum Target { Next, Back, Caption };
    // The control named by under stays where it is and is pressed; the one named by moved is laid
    // over it. The last field names the one that must react.
    struct Case {
        Target under;
        Target moved;
        bool nextDimmed;
        Target acts;
    };
    const Case cases[] = {{Caption, Next, false, Next},
                          {Back, Caption, false, Back},
                          {Back, Next, false, Next},
                          {Back, Next, true, Back},
                          {Caption, Next, true, Caption}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.under) + " under " + std::to_string(k.moved));
        Quiz_area* q = open(9);
        at(2.1);
        const std::vector<engine::Sprite*> all = {q->nextButton, q->backButton, q->captionSprite};
        all[k.moved]->setPosition(all[k.under]->getPosition());
        // Opacity alone makes the control count as dimmed; question 9 has neighbours on both
        // sides.
        if (k.nextDimmed) q->nextButton->setOpacity(150);
        h->clearTrace();
        press(all[k.under]);
        EXPECT_EQ(sounds(),
                  std::vector<std::string>{k.acts == Caption ? "sound_1_9.mp3" : "button-17.mp3"});
        // Next and back play the same sound, so the number tells them apart: from 9, next gives
        // 10, back gives 8 and the caption leaves it alone.
        EXPECT_EQ(quiz_int, k.acts == Next ? 10 : k.acts == Back ? 8 : 9);
    }
}

}  // namespace
