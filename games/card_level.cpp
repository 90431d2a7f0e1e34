#include "games/card_level.h"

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

namespace {

/// How a card picture is scaled: stretched by scaleX / scaleY, or uniformly by scaleAvg.
enum class Fit { Stretch, Uniform };

/// A picture of the card, placed by its centre at `design` × the factors.
struct CardPlacement {
    const char* picture;
    engine::Vec2 design;
    Fit fit;
    int z;
};

// Added in this order (equal z draw in the order of adding). The background sits at the
// window's centre and the caption's picture is numbered; both are placed separately.
constexpr int kBackgroundZ = 1;
constexpr CardPlacement kPanel{"card_panel_objects.png", {396, 556}, Fit::Stretch, 2};
constexpr CardPlacement kSunBack{"card_sury1.png", {236, 799}, Fit::Uniform, 2};
constexpr CardPlacement kSun{"card_sury.png", {236, 799}, Fit::Uniform, 2};
constexpr CardPlacement kPlay{"card_paly button.png", {213, 291}, Fit::Uniform, 100};
constexpr CardPlacement kNext{"next button.png", {690, 85}, Fit::Uniform, 100};
constexpr CardPlacement kCaption{"card_text_%d.png", {367, 89}, Fit::Stretch, 2};
constexpr CardPlacement kBack{"back button.png", {72, 85}, Fit::Uniform, 100};
/// The sun's eyes, in the sun picture's own pixels, scale 1, z 2 inside the sun.
constexpr const char* kSunEyesPicture = "card_sun_eye.png";
constexpr engine::Vec2 kSunEyesPos{41, 47};
constexpr int kSunEyesZ = 2;
/// Where the figure's body stands, in design units.
constexpr engine::Vec2 kBodyDesignPos{426, 510};

constexpr float kPulseFactor = 0.95f;

/// Next and back: every sound stops first, and the new card opens 0.3 s after the press.
constexpr StepperStyle kStepper{.first = 1,
                                .last = kAnimalCount,
                                .pulseFactor = kPulseFactor,
                                .stopSoundsFirst = true,
                                .dimAtBound = false,
                                .stepDelay = 0.3,
                                .stepName = "next_effect"};

}  // namespace

std::unique_ptr<engine::Scene> card_level::scene() {
    return createScene<card_level>();
}
std::unique_ptr<card_level> card_level::create() {
    return createLayer<card_level>();
}

card_level::card_level() : stepper_(kStepper, card_int) {}

// [SECTION] Creation

bool card_level::init() {
    if (!GameLayer::init()) return false;
    setTouchEnabled(true);
    touchLocked = true;
    clearRectAds();
    settingsPanel = add(makeSettingsPanel(), zorder::kCardSettingsPanel);
    setKeypadEnabled(true);
    host_bridge::callHost("cacheInterstitial");

    auto place = [this](const CardPlacement& p, const std::string& picture) {
        const engine::Vec2 pos{p.design.x * scaleX, p.design.y * scaleY};
        const bool stretch = p.fit == Fit::Stretch;
        return addSprite(picture, pos, stretch ? scaleX : scaleAvg, stretch ? scaleY : scaleAvg,
                         p.z);
    };
    bgSprite = addSprite("card_bg_ipad.png", {winSize.width / 2, winSize.height / 2}, scaleX,
                         scaleY, kBackgroundZ);
    panelSprite = place(kPanel, kPanel.picture);
    sunBackSprite = place(kSunBack, kSunBack.picture);
    sunSprite = place(kSun, kSun.picture);
    sunEyesSprite = addSprite(kSunEyesPicture, kSunEyesPos, 1, 1, kSunEyesZ, sunSprite);
    sunEyesSprite->setVisible(false);
    playButton = place(kPlay, kPlay.picture);
    nextButton = place(kNext, kNext.picture);
    captionSprite = place(kCaption, numberedName(kCaption.picture, card_int));
    backButton = place(kBack, kBack.picture);

    stepper_.attach(*this, backButton, nextButton);

    figure_ = buildAnimalFigure(card_int, this,
                                {kBodyDesignPos.x * scaleX, kBodyDesignPos.y * scaleY}, scaleAvg);
    animalBody = figure_.body;
    animalParts = figure_.parts;

    // The card's recordings play from its first second on.
    preloadSound(numberedName("sound_1_%d.mp3", card_int));
    preloadSound(numberedName("sound_2_%d.mp3", card_int));
    scheduleOnce([this] { first_effect(); }, 1.0, "first_effect");
    return true;
}

// [SECTION] Touches and keys

void card_level::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (isEndPopShow || touches.empty()) return;
    const engine::Vec2 point = firstTouchLocation(touches);
    if (touchLocked) return;

    if (hits(playButton, point)) {
        touchLocked = true;
        playSound("button_more.mp3");
        pressPulse(playButton, kPulseFactor);
        scheduleOnce([this] { sound_effect(); }, 0.3, "sound_effect");
        scheduleOnce([this] { touch_true(); }, 2.0, "touch_true");
    } else if (hits(captionSprite, point)) {
        touchLocked = true;
        playSound(numberedName("sound_1_%d.mp3", card_int));
        pressPulse(captionSprite, kPulseFactor);
        scheduleOnce([this] { touch_true(); }, 1.0, "touch_true");
    } else {
        stepper_.press(point, [this](int) { next_effect(); });
    }
}

void card_level::onKeyReleased(int) {
    openExitPopup();
}

// [SECTION] Timed steps

void card_level::first_effect() {
    sunBackSprite->runAction(engine::repeatForever(engine::rotateTo(8.0, 720)));
    sunEyesSprite->runAction(engine::repeatForever(blinkCycle()));
    playSound(numberedName("sound_1_%d.mp3", card_int));
    progress::recordProgress(progress::Moment::CardHeard, card_int);
    scheduleOnce([this] { touch_true(); }, 1.0, "touch_true");
    scheduleOnce([this] { sound_effect(); }, 1.5, "sound_effect");
    animateAnimalFigure(card_int, figure_);
}

void card_level::sound_effect() {
    playSound(numberedName("sound_2_%d.mp3", card_int));
}

void card_level::next_effect() {
    openRoute(Route::Cards);
}

void card_level::touch_true() {
    touchLocked = false;
}
