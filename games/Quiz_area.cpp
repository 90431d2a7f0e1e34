#include "games/Quiz_area.h"

#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/names.h"
#include "app/progress_journal.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/sprite.h"
#include "games/parts/distinct_draw.h"

namespace {

/// The four answer places in design units: upper left, upper right, lower left, lower right.
constexpr engine::Vec2 kOptionPlaces[5] = {{0, 0}, {204, 684}, {604, 671}, {163, 230}, {601, 220}};
constexpr engine::Vec2 kCaptionPos{388, 458};
constexpr engine::Vec2 kNextPos{552, 865};
constexpr engine::Vec2 kBackPos{239, 865};
constexpr engine::Vec2 kMarkPos{490, 560};
constexpr int kBackgroundZ = 1;
constexpr int kCaptionZ = 2;
constexpr int kControlZ = 10;
constexpr int kOptionZ = 2;
constexpr int kMarkZ = 5;

constexpr int kOptionCount = 4;
constexpr int kRightTag = 10;
constexpr int kWrongTag = 100;
/// The answers grow to this share of the design scale.
constexpr float kOptionScale = 0.7f;

/// Next and back: the gate opens 0.8 s after the press and the new question opens at 0.4 s.
constexpr StepperStyle kStepper{.first = 1,
                                .last = kAnimalCount,
                                .pulseFactor = 0.9f,
                                .pulseStep = 0.2,
                                .unlockDelay = 0.8,
                                .stepDelay = 0.4,
                                .stepName = "next_prv_Effect"};

}  // namespace

std::unique_ptr<engine::Scene> Quiz_area::scene() {
    return createScene<Quiz_area>();
}
std::unique_ptr<Quiz_area> Quiz_area::create() {
    return createLayer<Quiz_area>();
}

Quiz_area::Quiz_area() : stepper_(kStepper, quiz_int) {}

// [SECTION] Creation

bool Quiz_area::init() {
    if (!GameLayer::init()) return false;
    clearRectAds();
    settingsPanel = add(makeSettingsPanel(), zorder::kSettingsPanel);
    // The flag outlives a screen left with its panel open (next/back and a right answer stay
    // live then), but this screen's own panel starts closed: without clearing it here the new
    // question would ignore every answer until the gear was opened and closed again.
    setting_bool = false;
    setTouchEnabled(true);
    touchLocked = true;
    setKeypadEnabled(true);
    host_bridge::callHost("cacheInterstitial");

    // The asked animal is option 1, fixed before the draws; everything else is drawn.
    optionAnimal[1] = quiz_int;
    optionAnimalSet[1] = true;
    for (int i = 2; i <= kOptionCount; ++i) {
        optionAnimal[i] = 0;
        optionAnimalSet[i] = false;
    }
    for (int i = 1; i <= kOptionCount; ++i) {
        optionPlace[i] = 0;
        optionPlaceSet[i] = false;
    }
    Rendome_number1(kOptionCount, 1);
    Rendome_number(kOptionCount, 1);

    auto at = [this](engine::Vec2 design) {
        return engine::Vec2{design.x * scaleX, design.y * scaleY};
    };
    bgSprite = addSprite("quiz_bg_ipad.png", {winSize.width / 2, winSize.height / 2}, scaleX,
                         scaleY, kBackgroundZ);
    for (int place = 1; place <= kOptionCount; ++place) optionPos[place] = at(kOptionPlaces[place]);
    captionSprite = addSprite(numberedName("card_text_%d.png", quiz_int), at(kCaptionPos), scaleX,
                              scaleY, kCaptionZ);
    nextButton = addSprite("next button.png", at(kNextPos), scaleAvg, scaleAvg, kControlZ);
    backButton = addSprite("back button.png", at(kBackPos), scaleAvg, scaleAvg, kControlZ);
    stepper_.attach(*this, backButton, nextButton, [this] { touch_true(); });
    for (int i = 1; i <= kOptionCount; ++i) {
        engine::Sprite* option = addSprite(numberedName("play_item_%d.png", optionAnimal[i]),
                                           optionPos[optionPlace[i]], 0, 0, kOptionZ);
        option->setTag(i == 1 ? kRightTag : kWrongTag);
        optionSprites[i] = option;
    }
    answerMark = addSprite("Right_2.png", at(kMarkPos), scaleX, scaleY, kMarkZ);
    answerMark->setVisible(false);

    scheduleOnce([this] { first_effect(); }, 1.0, "first_effect");
    playSound(numberedName("sound_1_%d.mp3", quiz_int));
    preloadSound(numberedName("sound_2_%d.mp3", quiz_int));
    scheduleOnce([this] { sound_effect(); }, 1.0, "sound_effect");
    return true;
}

// [SECTION] Random draws

void Quiz_area::Rendome_number(int count, int /*flag*/) {
    drawDistinct(count, count, optionPlace, optionPlaceSet, lastDraw, duplicateCount);
}

void Quiz_area::Rendome_number1(int count, int /*flag*/) {
    drawDistinct(count, kAnimalCount, optionAnimal, optionAnimalSet, lastDraw, duplicateCount);
}

// [SECTION] Touches and keys

void Quiz_area::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (isEndPopShow || touches.empty()) return;
    const engine::Vec2 point = firstTouchLocation(touches);

    // Controls first; a control or caption press locks the screen, so it gives no answer.
    const bool stepped = stepper_.press(point, [this](int) { next_prv_Effect(); });
    if (!stepped && !touchLocked && hits(captionSprite, point)) {
        touchLocked = true;
        playSound(numberedName("sound_1_%d.mp3", quiz_int));
        pressPulse(captionSprite, 0.95f);
        scheduleOnce(
            [this] {
                touch_true();
                sound_effect();
            },
            1.0, "caption_replay");
    }

    // Answers, unless the settings panel is open.
    if (setting_bool) return;
    for (int i = 1; i <= kOptionCount; ++i) {
        if (hits(optionSprites[i], point) && !touchLocked) answer(i);
    }
}

void Quiz_area::answer(int option) {
    engine::Sprite* picked = optionSprites[option];
    touchLocked = true;
    scheduleOnce([this] { touch_true(); }, 0.8, "touch_true");
    answerMark->setPosition(picked->getPosition());
    if (picked->getTag() == kRightTag) {
        if (!wrongAnswerGiven) progress::recordProgress(progress::Moment::QuizRight, quiz_int);
        playSound("rightShape.mp3");
        answerMark->setTexture("Right_1.png");
        answerMark->runAction(engine::seq(engine::show(), engine::delay(0.5), engine::hide()));
        if (quiz_int < kAnimalCount) {
            quiz_int += 1;
            scheduleOnce([this] { next_prv_Effect(); }, 0.7, "next_prv_Effect");
        }
    } else {
        wrongAnswerGiven = true;
        playSound("ohono.mp3");
        answerMark->setTexture("Right_2.png");
        answerMark->runAction(engine::seq(engine::show(), engine::delay(0.3), engine::hide()));
    }
}

void Quiz_area::onKeyReleased(int) {
    openExitPopup();
}

// [SECTION] Timed steps

void Quiz_area::first_effect() {
    scheduleOnce([this] { touch_true(); }, 0.8, "touch_true");
    for (int i = 1; i <= kOptionCount; ++i) {
        optionSprites[i]->runAction(
            engine::seq(engine::delay(i * 0.2),
                        engine::scaleTo(0.2, kOptionScale * scaleX, kOptionScale * scaleY)));
    }
}

void Quiz_area::sound_effect() {
    playSound(numberedName("sound_2_%d.mp3", quiz_int));
}

void Quiz_area::next_prv_Effect() {
    openRoute(Route::Quiz);
}

void Quiz_area::touch_true() {
    touchLocked = false;
}
