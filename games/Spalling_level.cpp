/*
 * Builds and runs a two-word spelling screen where letter tiles are dragged onto slots. The
 * creation step shuffles the home spots, reads the item's letter codes and makes one slot and one
 * tile per position. A press passes through balloons, controls and tiles in that order; a lifted
 * tile follows the finger and is judged on release. Opacity and tags hold the state of tiles and
 * slots, and `touchLocked` stays closed from a press until a timer calls `touch_true`. Both words
 * share the same code through `Word`, a bundle of pointers to one word's fields.
 */
#include "games/Spalling_level.h"

#include <string>

#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/names.h"
#include "app/progress_journal.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/sprite.h"
#include "games/parts/balloons.h"
#include "games/parts/distinct_draw.h"
#include "games/parts/level_data.h"

using engine::Vec2;

namespace {

// [SECTION] Layout, in design units (every position is x × scaleX, y × scaleY)

constexpr Vec2 kUpperPicture{171, 670};
constexpr Vec2 kLowerPicture{174, 270};
constexpr Vec2 kNextButton{552, 865};
constexpr Vec2 kBackButton{239, 865};
constexpr Vec2 kUpperSoundButton{700, 565};
constexpr Vec2 kUpperSoundButton1{625, 565};
constexpr Vec2 kLowerSoundButton{700, 150};
constexpr Vec2 kLowerSoundButton1{625, 150};
// Where a tile for an absent letter waits: far off the screen.
constexpr Vec2 kPlaceholderSpot{150000, 250000};

// Index 0 is unused: the tables follow the word positions 1..7.
constexpr Vec2 kUpperSlotPos[8] = {{},         {60, 475},  {170, 475}, {280, 475},
                                   {390, 475}, {500, 475}, {610, 475}, {720, 475}};
constexpr Vec2 kLowerSlotPos[8] = {{},        {60, 65},  {170, 65}, {280, 65},
                                   {390, 65}, {500, 65}, {610, 65}, {720, 65}};
// Four spots above and three below, to the right of each picture. The upper word's lower row
// stands clear of its sound buttons (a tile's box there took taps meant for the button).
constexpr Vec2 kUpperHomePos[8] = {{},         {380, 751}, {490, 751}, {600, 751},
                                   {710, 751}, {365, 655}, {475, 655}, {585, 655}};
constexpr Vec2 kLowerHomePos[8] = {{},         {365, 365}, {475, 365}, {585, 365},
                                   {695, 365}, {435, 240}, {545, 240}, {655, 240}};

// These bounds serve both the stepper and the check in `init` that gives an item its animals.
constexpr int kFirstItem = 1;
constexpr int kLastItem = kSpellingItemCount;

// [SECTION] Opacity as state
constexpr std::uint8_t kHidden = 0;               // slot outside the word, placeholder tile
// One step below full opacity looks the same to the player but differs in the comparisons:
// `liftTile` refuses a placed tile and `dropTile` refuses a filled slot.
constexpr std::uint8_t kDone = 254;               // placed tile, filled slot
constexpr std::uint8_t kActive = kActiveOpacity;  // open slot, free tile

// [SECTION] Timing, in seconds
constexpr double kPressStep = 0.2;
constexpr float kPressFactor = 0.9f;
constexpr double kControlDelay = 0.4;
// Counted from the press, not from the start of the recording, which begins at 0.4 s; touches
// therefore stay closed for 1.6 s of playing time.
constexpr double kSoundButtonLock = 2.0;
// Must stay longer than `kSnap` and `kGoHome`, so that a tile has stopped moving before it can be
// lifted again.
constexpr double kDropLock = 0.7;
constexpr double kSnap = 0.2;
constexpr double kGoHome = 0.5;
constexpr double kWaveStep = 0.2;
constexpr double kCelebrationDelay = 0.5;

constexpr int kCelebrating = 100;

/// Next and back: the new item opens 0.4 s after the press, the gate opens at 0.8 s.
constexpr StepperStyle kStepper{.first = kFirstItem,
                                .last = kLastItem,
                                .pulseFactor = kPressFactor,
                                .pulseStep = kPressStep,
                                .unlockDelay = 0.8,
                                .stepDelay = kControlDelay,
                                .stepName = "next_prv_Effect"};

// A tile and its slot carry the letter code × 10, so equal tags mean the same letter.
constexpr int letterTag(int code) {
    // Code 3 gives tag 30. The largest usable code, 899999, gives 8999990, still below the first
    // balloon tag.
    return code * 10;
}
// Tags from 9000000 up belong to balloons, and the touch search tells a balloon by its tag
// alone; a letter code must stay below this to be usable (it also keeps code × 10 in range).
constexpr int kLetterCodeLimit = balloons::kTagBase / 10;

}  // namespace

std::unique_ptr<engine::Scene> Spalling_level::scene() {
    return createScene<Spalling_level>();
}
std::unique_ptr<Spalling_level> Spalling_level::create() {
    return createLayer<Spalling_level>();
}

Spalling_level::Spalling_level() : stepper_(kStepper, splling_int) {}

// [SECTION] Creation

bool Spalling_level::init() {
    if (!GameLayer::init()) return false;
    clearRectAds();

    settingsPanel = add(makeSettingsPanel(), zorder::kSettingsPanel);

    setTouchEnabled(true);
    // The celebration is a member and exists before the layer is initialised, so it gets the
    // scales here instead of in its constructor.
    celebration.setScale(scaleX, scaleY);
    setKeypadEnabled(true);

    host_bridge::callHost("cacheInterstitial");

    bgSprite = addSprite("selling_bg_ipad.png", Vec2{winSize.width / 2, winSize.height / 2}, scaleX,
                         scaleY, 1);

    // The draw keeps entries whose flag is set, so both arrays are cleared first. The draw itself
    // must come before the tiles are built: an order of 0 would pick the unused home spot 0.
    for (int i = 1; i <= kSlots; ++i) {
        tileOrder[i] = 0;
        tileOrderSet[i] = false;
    }
    // One shuffle serves both words. If `tileOrder[3]` is 5, the third upper tile waits at (365,
    // 655) and the third lower tile at (435, 240), in design units.
    Rendome_number(kSlots, 1);

    // A missing file, "Image", item or word has been reported by the reader; what is missing
    // reads as a word without letters.
    const level_data::SpellingItem codes =
        level_data::readSpellingItem(splling_int).value_or(level_data::SpellingItem{});

    // Outside the item range both animals stay 0. Inside it, a 0 from the data means no
    // replacement: item 4 then has animals 7 and 8.
    if (splling_int >= kFirstItem && splling_int <= kLastItem) {
        // A pack may give an animal's place to another (its word does not fit the slots); the
        // pictures "animal_%d_1/2.png" are the pack's and show that animal.
        upperAnimal = codes.upperAnimal ? codes.upperAnimal : 2 * splling_int - 1;
        lowerAnimal = codes.lowerAnimal ? codes.lowerAnimal : 2 * splling_int;
    }

    const Vec2 scale{scaleX, scaleY};
    auto scaled = [&](Vec2 p) { return Vec2{p.x * scale.x, p.y * scale.y}; };
    // Scaled once here; building, snapping and sending home all use these stored positions
    // directly.
    for (int j = 1; j <= kSlots; ++j) {
        upperSlotPos[j] = scaled(kUpperSlotPos[j]);
        lowerSlotPos[j] = scaled(kLowerSlotPos[j]);
        upperHomePos[j] = scaled(kUpperHomePos[j]);
        lowerHomePos[j] = scaled(kLowerHomePos[j]);
    }

    upperPicture = addSprite(numberedName("animal_%d_1.png", splling_int), scaled(kUpperPicture),
                             scaleX, scaleY, 1);
    lowerPicture = addSprite(numberedName("animal_%d_2.png", splling_int), scaled(kLowerPicture),
                             scaleX, scaleY, 1);
    nextButton = addSprite("next button.png", scaled(kNextButton), scaleAvg, scaleAvg, 1);
    backButton = addSprite("back button.png", scaled(kBackButton), scaleAvg, scaleAvg, 1);
    upperSoundButton =
        addSprite("spalling_sound_btn.png", scaled(kUpperSoundButton), scaleAvg, scaleAvg, 1);
    upperSoundButton1 =
        addSprite("spalling_sound_btn1.png", scaled(kUpperSoundButton1), scaleAvg, scaleAvg, 1);
    lowerSoundButton =
        addSprite("spalling_sound_btn.png", scaled(kLowerSoundButton), scaleAvg, scaleAvg, 1);
    lowerSoundButton1 =
        addSprite("spalling_sound_btn1.png", scaled(kLowerSoundButton1), scaleAvg, scaleAvg, 1);
    stepper_.attach(*this, backButton, nextButton, [this] { touch_true(); });

    std::vector<TooLargeCode> tooLarge;
    // Each slot is created and hidden before `buildTile` runs, because that call opens the slot
    // when its position has a letter. Hiding it afterwards would close the whole word. The data's
    // codes count from 0, hence `j - 1`.
    for (int j = 1; j <= kSlots; ++j) {
        upperSlots[j] = addSprite("spalling_box.png", upperSlotPos[j], scaleAvg, scaleAvg, 1);
        upperSlots[j]->setOpacity(kHidden);
        lowerSlots[j] = addSprite("spalling_box.png", lowerSlotPos[j], scaleAvg, scaleAvg, 1);
        lowerSlots[j]->setOpacity(kHidden);
        buildTile(upperWord(), j, usableLetterCode(codes.upper[j - 1], 1, j, tooLarge));
        buildTile(lowerWord(), j, usableLetterCode(codes.lower[j - 1], 2, j, tooLarge));
    }
    reportTooLarge(tooLarge);
    return true;
}

int Spalling_level::usableLetterCode(int code, int word, int j,
                                     std::vector<TooLargeCode>& tooLarge) const {
    // Zero and negative codes pass through unchanged; `buildTile` treats everything below 1 as no
    // letter.
    if (code < kLetterCodeLimit) return code;
    tooLarge.push_back({word, j, code});
    return 0;
}

void Spalling_level::reportTooLarge(const std::vector<TooLargeCode>& tooLarge) const {
    if (tooLarge.empty()) return;
    // One line for the whole item, however many of its positions are at fault.
    const std::string item = std::string("\"") + level_data::kFileName + "\": \"item_" +
                             std::to_string(splling_int) + "\"";
    auto position = [](const TooLargeCode& c) {
        return "word \"" + std::to_string(c.word) + "\" position " + std::to_string(c.position);
    };
    // A single code gets a full sentence; several are joined into a list such as: word "1"
    // position 3: 950000, word "2" position 5: 900000.
    if (tooLarge.size() == 1) {
        const TooLargeCode& c = tooLarge.front();
        engine::engine().log().error("spelling: " + item + " " + position(c) + " has letter code " +
                                     std::to_string(c.code) +
                                     ", too large to be a letter; the position is left empty");
        return;
    }
    std::string list;
    for (const TooLargeCode& c : tooLarge) {
        if (!list.empty()) list += ", ";
        list += position(c) + ": " + std::to_string(c.code);
    }
    engine::engine().log().error("spelling: " + item + " has " + std::to_string(tooLarge.size()) +
                                 " letter codes too large to be letters (" + list +
                                 "); those positions are left empty");
}

// Every position gets a tile, even one without a letter, so the loops over 1..7 never meet a null
// sprite. Only real letters raise the word's count, which later decides when the word is complete.
void Spalling_level::buildTile(Word word, int j, int code) {
    engine::Sprite* tile = nullptr;
    // The first letter's picture only gives the placeholder a texture. Its hidden opacity keeps
    // `liftTile` from ever picking it up.
    if (code < 1) {
        tile = addSprite(numberedName("splling_%d.png", 1),
                         Vec2{kPlaceholderSpot.x * scaleX, kPlaceholderSpot.y * scaleY}, 1, 1, 100);
        tile->setOpacity(kHidden);
    } else {
        ++*word.count;
        tile =
            addSprite(numberedName("splling_%d.png", code), word.homePos[tileOrder[j]], 1, 1, 100);
        // Opening the slot and giving it the tile's tag makes it a valid target. Positions without
        // a letter keep a hidden slot and get no tag here.
        word.slots[j]->setOpacity(kActive);
        tile->setTag(letterTag(code));
        word.slots[j]->setTag(letterTag(code));
    }
    tile->setScale(scaleAvg);
    word.tiles[j] = tile;
}

// The bundle is passed by value, but its pointers lead to the screen's own fields, so changes to
// the counters and the lifted index through a copy take effect on the screen.
Spalling_level::Word Spalling_level::upperWord() {
    return {upperSlots,   upperTiles,  upperSlotPos, upperHomePos,
            &upperPlaced, &upperCount, &liftedUpper};
}

Spalling_level::Word Spalling_level::lowerWord() {
    return {lowerSlots,   lowerTiles,  lowerSlotPos, lowerHomePos,
            &lowerPlaced, &lowerCount, &liftedLower};
}

// Drawing `count` distinct values from a range of the same size gives a permutation. `count` can
// be at most 9, since the arrays have ten entries and index 0 is unused.
void Spalling_level::Rendome_number(int count, int /*flag*/) {
    drawDistinct(count, count, tileOrder, tileOrderSet, lastDraw, duplicateCount);
}

// [SECTION] Touches

void Spalling_level::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (touches.empty()) return;
    const Vec2 point = firstTouchLocation(touches);
    if (isEndPopShow) return;

    // Balloons react even while `touchLocked` is set, and a hit does not end the press: the same
    // touch can still reach a control or a tile.
    if (celebrationState == kCelebrating && balloonCounter > 0) celebration.balloonTouch(point);
    if (pressControls(point)) return;
    liftTile(point);
}

// Returns true when a control took the press, which keeps a tile under the same point from being
// lifted. While the screen is locked it returns false, and `liftTile` then refuses as well.
bool Spalling_level::pressControls(Vec2 point) {
    if (touchLocked) return false;
    struct SoundControl {
        engine::Sprite* button;
        int* kind;
        int value;
        void (Spalling_level::*play)();
    };
    const SoundControl soundControls[] = {
        {upperSoundButton, &upperSoundKind, 1, &Spalling_level::sound_effect1},
        {upperSoundButton1, &upperSoundKind, 0, &Spalling_level::sound_effect1},
        {lowerSoundButton, &lowerSoundKind, 1, &Spalling_level::sound_effect},
        {lowerSoundButton1, &lowerSoundKind, 0, &Spalling_level::sound_effect},
    };
    for (const SoundControl& c : soundControls) {
        if (!hits(c.button, point)) continue;
        touchLocked = true;
        *c.kind = c.value;
        pressPulse(c.button, kPressFactor, kPressStep);
        playSound("button_more.mp3");
        // The timer runs after this call has returned and the local table is gone, so the method
        // pointer is copied out of the table entry.
        auto play = c.play;
        scheduleOnce([this, play] { (this->*play)(); }, kControlDelay, "sound_effect");
        scheduleOnce([this] { touch_true(); }, kSoundButtonLock, "touch_true");
        return true;
    }
    return stepper_.press(point, [this](int) { next_prv_Effect(); });
}

// Searches by position, upper word before lower at each index, and lifts the first free tile under
// the point. The lock taken here lasts through the whole drag; the timer set on release opens it.
bool Spalling_level::liftTile(Vec2 point) {
    for (int j = 1; j <= kSlots; ++j) {
        for (Word word : {upperWord(), lowerWord()}) {
            engine::Sprite* tile = word.tiles[j];
            if (touchLocked || tile->getOpacity() != kActive || !hits(tile, point)) continue;
            playSound("arrow.mp3");
            // Arms the release handler again, so that a tile let go away from its slots is sent
            // home.
            dropPending = false;
            touchLocked = true;
            *word.lifted = j;
            return true;
        }
    }
    return false;
}

void Spalling_level::onTouchesMoved(const std::vector<engine::Touch>& touches) {
    if (touches.empty()) return;
    const Vec2 point = firstTouchLocation(touches);
    if (liftedUpper >= 1) {
        upperTiles[liftedUpper]->setPosition(point);
    } else if (liftedLower > 0) {
        lowerTiles[liftedLower]->setPosition(point);
    }
}

void Spalling_level::onTouchesEnded(const std::vector<engine::Touch>& touches) {
    if (touches.empty()) return;
    // True once `dropTile` has decided, right or wrong. In both cases it has already started the
    // tile's movement and cleared the lifted index, so the step below must not send the tile home
    // again.
    bool judged = false;
    if (liftedUpper >= 1) {
        judged = dropTile(upperWord());
    } else if (liftedLower > 0) {
        judged = dropTile(lowerWord());
    }

    // Nothing of the tile's own word was under it (or nothing was lifted): send it home.
    if (!judged && !dropPending) {
        // Set before anything moves, so a further release without a new lift does nothing. After a
        // press that lifted no tile, both branches below are skipped.
        dropPending = true;
        if (liftedLower > 0) {
            sendHome(lowerWord(), liftedLower);
        } else if (liftedUpper > 0) {
            sendHome(upperWord(), liftedUpper);
        }
    }
}

void Spalling_level::onTouchesCancelled(const std::vector<engine::Touch>& touches) {
    onTouchesEnded(touches);
}

bool Spalling_level::dropTile(Word word) {
    const int j = *word.lifted;
    engine::Sprite* tile = word.tiles[j];
    const engine::Rect tileBox = tile->getBoundingBox();
    // Hidden slots take part too: in a three-letter word filling positions 1 to 3, a tile dropped
    // on position 5 counts as wrong. A tile lying across slots 2 and 3 is judged by slot 2 alone.
    for (int i = 1; i <= kSlots; ++i) {
        engine::Sprite* slot = word.slots[i];
        if (!slot->getBoundingBox().intersectsRect(tileBox)) continue;

        // Only the first slot under the tile decides.
        if (tile->getTag() != slot->getTag() || slot->getOpacity() != kActive) {
            tile->runAction(engine::moveTo(kGoHome, word.homePos[tileOrder[j]]));
            playSound("wrongShape.mp3");
            scheduleOnce([this] { touch_true(); }, kDropLock, "touch_true");
            *word.lifted = 0;
            return true;
        }

        // Tags are compared, not indexes, so with a repeated letter either of its tiles fits
        // either slot.
        tile->runAction(engine::together(engine::moveTo(kSnap, word.slotPos[i]),
                                         engine::scaleTo(kSnap, scaleAvg * 0.8f)));
        ++*word.placed;
        tile->setOpacity(kDone);
        slot->setOpacity(kDone);
        dropParticles = celebration.correctDropBurst(word.slotPos[i]);
        *word.lifted = 0;
        scheduleOnce([this] { touch_true(); }, kDropLock, "touch_true");
        // Reached only after a correct drop, and a placed tile cannot be lifted again, so this
        // holds once per word, at its last letter. `word.slots` tells which word it is.
        if (*word.placed == *word.count) {
            progress::recordProgress(progress::Moment::WordSpelt,
                                     word.slots == upperSlots ? upperAnimal : lowerAnimal);
            runWordWave(word);
        }
        // A word without letters has 0 placed of 0 and counts as complete, so the other word alone
        // can start the celebration. The state changes at once, before the delayed step, so it
        // cannot be scheduled twice.
        if (upperPlaced == upperCount && lowerPlaced == lowerCount && celebrationState == 0) {
            celebrationState = kCelebrating;
            scheduleOnce([this] { showRightShapeParticles(); }, kCelebrationDelay,
                         "showRightShapeParticles");
        }
        dropPending = true;
        return true;
    }
    return false;
}

// Used when the tile touched no slot of its own word; unlike a wrong drop it plays no sound.
void Spalling_level::sendHome(Word word, int j) {
    word.tiles[j]->runAction(engine::moveTo(kGoHome, word.homePos[tileOrder[j]]));
    scheduleOnce([this] { touch_true(); }, kDropLock, "touch_true");
    *word.lifted = 0;
}

// Position k starts after k × 0.2 s and takes 0.4 s, so the seventh ends at 1.8 s. The first
// starts just as the last tile's 0.2 s snap ends, which keeps the two scalings apart. Placed
// tiles, shrunk to 80 percent by the snap, come back at full `scaleAvg`.
void Spalling_level::runWordWave(Word word) {
    // The word shrinks away and pops back, left to right.
    for (int k = 1; k <= kSlots; ++k) {
        for (engine::Sprite* piece : {word.slots[k], word.tiles[k]}) {
            piece->runAction(engine::seq(engine::delay(k * kWaveStep),
                                         engine::scaleTo(kWaveStep, 0.0f),
                                         engine::scaleTo(kWaveStep, scaleAvg)));
        }
    }
}

void Spalling_level::onKeyReleased(int) {
    openExitPopup();
}

// [SECTION] Timed steps

void Spalling_level::next_prv_Effect() {
    openRoute(Route::Spelling);
}

void Spalling_level::touch_true() {
    touchLocked = false;
}

// Runs 0.4 s after the press and reads the kind only then; the press has stored it and locked the
// screen in the meantime.
void Spalling_level::sound_effect1() {
    playSound(upperSoundKind == 1 ? numberedName("sound_1_%d.mp3", upperAnimal)
                                  : numberedName("sound_2_%d.mp3", upperAnimal));
}

void Spalling_level::sound_effect() {
    playSound(lowerSoundKind == 1 ? numberedName("sound_1_%d.mp3", lowerAnimal)
                                  : numberedName("sound_2_%d.mp3", lowerAnimal));
}

// The spelling round's celebration has no burst of its own: only the balloon stream.
void Spalling_level::showRightShapeParticles() {
    celebration.showRightShapeParticles();
}
