#pragma once
// The picture quiz: the asked animal's caption in the middle with its two recordings, and four
// animal pictures around it, one of them the right answer. A right answer moves on to the next
// animal; a wrong one is marked and the question stays.

#include <memory>
#include <vector>

#include "app/game_layer.h"
#include "app/item_stepper.h"
#include "engine/geometry.h"

namespace engine {
class Sprite;
}

class Quiz_area : public GameLayer {
  public:
    /// A new scene holding one new quiz screen for the current `quiz_int`.
    static std::unique_ptr<engine::Scene> scene();
    /// The layer factory; null when the creation steps fail.
    static std::unique_ptr<Quiz_area> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "Quiz_area";
    const char* className() const override { return kClassName; }

    Quiz_area();
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    void onKeyReleased(int keyCode) override;

    /// Replaces the scene with a fresh quiz for the current `quiz_int`.
    void next_prv_Effect();
    /// Fills optionPlace[1..count] with a random permutation of 1..count. `flag` is unused.
    void Rendome_number(int count, int flag);
    /// Fills the unfixed entries of optionAnimal[1..count] with animals 1..18 so that all
    /// entries differ; fixed entries keep their values. `flag` is unused.
    void Rendome_number1(int count, int flag);
    /// The intro: the answers grow one after another; touches open 0.8 s later.
    void first_effect();
    /// Plays the asked animal's second recording.
    void sound_effect();
    /// Opens the screen to touches again.
    void touch_true();

    engine::Vec2 optionPos[6] = {};  ///< the four answer places, entries 1 to 4
    engine::Sprite* bgSprite = nullptr;
    engine::Sprite* captionSprite = nullptr;  ///< the asked animal's caption
    engine::Sprite* optionSprites[5] = {};    ///< the answer pictures, 1 to 4; 1 is right
    engine::Sprite* answerMark = nullptr;     ///< right / wrong mark over a tapped answer
    bool wrongAnswerGiven = false;            ///< a wrong answer was tapped for this question
    engine::Sprite* nextButton = nullptr;     ///< opacity 255 active, 150 dimmed
    engine::Sprite* backButton = nullptr;     ///< opacity 255 active, 150 dimmed
    engine::Node* settingsPanel = nullptr;    ///< the settings overlay at z 10000
    int duplicateCount = 0;                   ///< repeats found by the last draw round
    int lastDraw = 0;                         ///< the last random value drawn
    bool optionPlaceSet[10] = {};             ///< per option: optionPlace entry is fixed
    bool optionAnimalSet[10] = {};            ///< per option: optionAnimal entry is fixed
    int optionPlace[10] = {};                 ///< per option 1..4: its place 1..4
    int optionAnimal[10] = {};                ///< per option 1..4: its animal; 1 is asked

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;  ///< true from creation until the intro's touch_true
    using GameLayer::winSize;

  private:
    /// One answer tap on option i (1 to 4).
    void answer(int option);

    ItemStepper stepper_;
};
