/*
 * Runs one puzzle, from loading its pieces to the closing animation. init() builds three sprites
 * per piece: a small one in the tray, a full-size one for dragging, and a mark whose bounding box
 * is the drop target. A touch picks a tray piece into selectedPiece, moves carry the full-size
 * sprite and dragMarker along, and the release compares the marker with the marks. When
 * placedCount reaches pieceCount, progress is recorded, the celebration starts and last_effect()
 * follows by timer. touchLocked keeps presses from overlapping and is reopened by scheduled calls
 * to touch_point_true().
 */
#include "games/Puzzle.h"

#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/names.h"
#include "app/progress_journal.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/particle_system.h"
#include "engine/sprite.h"
#include "games/parts/distinct_draw.h"
#include "games/parts/level_data.h"

namespace {

/// Next and back: every sound stops first; the gate opens 0.8 s after the press and the new
/// puzzle opens at 0.4 s.
constexpr StepperStyle kStepper{.first = 1,
                                .last = kAnimalCount,
                                .pulseFactor = 0.9f,
                                .pulseStep = 0.2,
                                .stopSoundsFirst = true,
                                .unlockDelay = 0.8,
                                .unlockName = "touch_point_true",
                                .stepDelay = 0.4,
                                .stepName = "next_prv_Effect"};

// Tray slots k at (x_k, 67), start points below the screen at (x_k, −267), design units.
constexpr float kTrayY = 67;
constexpr float kStartY = -267;
constexpr float kTray4[] = {115, 295, 475, 655};
constexpr float kTray5[] = {80, 240, 400, 560, 720};
constexpr float kTray6[] = {80, 200, 320, 440, 560, 680};

constexpr float kTrayScale = 0.4f;
// The mark's bounding box is the drop target, so this scale sets how exact a drop must be; a
// larger value accepts drops further from the place.
constexpr float kMarkScale = 0.5f;
constexpr int kDraggedZ = 100;
// Still above the layer's other sprites at 1, so a piece flying home or snapping in passes over
// the board.
constexpr int kReleasedZ = 10;

}  // namespace

Puzzle::Puzzle() : celebration(*this), stepper_(kStepper, puzzle_int) {}

std::unique_ptr<engine::Scene> Puzzle::scene() {
    return createScene<Puzzle>();
}
std::unique_ptr<Puzzle> Puzzle::create() {
    return createLayer<Puzzle>();
}

std::vector<float> Puzzle::trayLayout(int count) {
    switch (count) {
        case 4:
            return {std::begin(kTray4), std::end(kTray4)};
        case 5:
            return {std::begin(kTray5), std::end(kTray5)};
        case 6:
            return {std::begin(kTray6), std::end(kTray6)};
        default:
            break;
    }
    // No designed layout: slot centres spread evenly over the design width.
    std::vector<float> xs;
    // Each slot is centred in its equal share of the width: 3 pieces land at 1/6, 3/6 and 5/6. A
    // count of 0 gives an empty list.
    for (int k = 1; k <= count; ++k) {
        xs.push_back(kDesignWidth * static_cast<float>(2 * k - 1) /
                     (2.0f * static_cast<float>(count)));
    }
    return xs;
}

// [SECTION] Creation

bool Puzzle::init() {
    if (!GameLayer::init()) return false;
    clearRectAds();
    celebration.setScale(scaleX, scaleY);
    host_bridge::callHost("cacheInterstitial");
    setTouchEnabled(true);
    settingsPanel = add(makeSettingsPanel(), zorder::kSettingsPanel);

    // The level's pieces. A level that cannot be read opens without pieces (the reader has
    // reported why).
    auto level = level_data::readPuzzleLevel(puzzle_int, scaleX, scaleY);
    // With 0 pieces the loops below do nothing, and the board counts as complete for the touch
    // code, so pressing it plays no sound.
    pieceCount = level ? level->pieceCount : 0;

    // Index 0 is unused and trayOrder has 10 entries, so a level may hold at most 9 pieces.
    for (int i = 1; i <= pieceCount; ++i) {
        trayOrder[i] = 0;
        trayOrderSet[i] = false;
    }
    // Must run before the sprites are made: their start and tray positions are looked up through
    // trayOrder[p], and an entry still 0 would pick the unused slot.
    Rendome_number(pieceCount, 1);

    const std::vector<float> trayX = trayLayout(pieceCount);
    for (int k = 1; k <= pieceCount; ++k) {
        startPos[k] = {trayX[k - 1] * scaleX, kStartY * scaleY};
        trayPos[k] = {trayX[k - 1] * scaleX, kTrayY * scaleY};
    }

    setKeypadEnabled(true);

    bgSprite =
        addSprite("puzzle_bg_ipad.png", {winSize.width / 2, winSize.height / 2}, scaleX, scaleY, 1);
    captionSprite = addSprite(numberedName("Main_txt_in_penal_%d.png", puzzle_int),
                              {376 * scaleX, 833 * scaleY}, scaleX, scaleY, 1);
    boardSprite = addSprite(numberedName("Main_in_penal_%d.png", puzzle_int),
                            {405 * scaleX, 443 * scaleY}, scaleX, scaleY, 1);
    dragMarker = addSprite("Close_btn.png", {-200 * scaleX, -300 * scaleY}, scaleX, scaleY, -1);

    for (int p = 1; p <= pieceCount; ++p) {
        const std::optional<engine::Vec2>& target = level->targets[p - 1];
        if (!target) {
            // The data file lacks this piece: nothing to drag, and nothing left to place.
            ++placedCount;
            continue;
        }
        targetPos[p] = *target;
        const std::string picture = numberedName("main_text_%d_%d.png", puzzle_int, p);
        // Parked far off screen until the first move of a drag brings it under the finger.
        placedPieces[p] = addSprite(picture, {-10000 * scaleX, -10000 * scaleY}, scaleX, scaleY, 1);
        targetMarks[p] =
            addSprite(picture, targetPos[p], kMarkScale * scaleX, kMarkScale * scaleY, -100);
        trayPieces[p] =
            addSprite(picture, startPos[trayOrder[p]], kTrayScale * scaleX, kTrayScale * scaleY, 1);
        // Start and tray slot share the same x, so a piece rises straight up. The delay staggers
        // them: piece 1 leaves at 0.2 s, piece 5 at 1.0 s and arrives at 1.5 s.
        trayPieces[p]->runAction(
            engine::seq(engine::delay(p * 0.2), engine::moveTo(0.5, trayPos[trayOrder[p]])));
    }

    nextButton = addSprite("next button.png", {588 * scaleX, 828 * scaleY}, scaleAvg, scaleAvg, 1);
    backButton = addSprite("back button.png", {159 * scaleX, 828 * scaleY}, scaleAvg, scaleAvg, 1);
    stepper_.attach(*this, backButton, nextButton, [this] { touch_point_true(); });

    playSound(numberedName("sound_1_%d.mp3", puzzle_int));
    preloadSound(numberedName("sound_2_%d.mp3", puzzle_int));
    scheduleOnce([this] { sound_effect(); }, 1.5, "sound_effect");
    return true;
}

void Puzzle::Rendome_number(int count, int /*flag*/) {
    // The count is passed both as the number of draws and as the highest value, which makes the
    // result a permutation.
    drawDistinct(count, count, trayOrder, trayOrderSet, lastDraw, duplicateCount);
}

// [SECTION] Touches

void Puzzle::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (touches.empty() || isEndPopShow) return;
    const engine::Vec2 point = firstTouchLocation(touches);

    // 1. Controls: the first that matches acts (a step closes the gate for the rest).
    stepper_.press(point, [this](int) { next_prv_Effect(); });
    if (hits(captionSprite, point) && !touchLocked) {
        touchLocked = true;
        playSound(numberedName("sound_1_%d.mp3", puzzle_int));
        pressPulse(captionSprite, 0.95f);
        scheduleOnce([this] { touch_point_true(); }, 1.0, "touch_point_true");
    } else if (hits(boardSprite, point) && !touchLocked && placedCount != pieceCount) {
        touchLocked = true;
        playSound(numberedName("sound_2_%d.mp3", puzzle_int));
        scheduleOnce([this] { touch_point_true(); }, 1.0, "touch_point_true");
    }

    // 2. Grab: the lowest-numbered tray piece under the point (the first grab sets the lock).
    // A piece already in its place is left alone.
    for (int p = 1; p <= pieceCount; ++p) {
        engine::Sprite* piece = trayPieces[p];
        // The visibility test matters after a wrong drop: the tray sprite stays hidden until its
        // full-size copy has flown back, so it cannot be grabbed in between.
        if (piece && !piecePlaced[p] && hits(piece, point) && piece->isVisible() && !touchLocked) {
            touchLocked = true;
            selectedPiece = p;
            playSound("arrow.mp3");
            // The lock reopens by time, not on release; selectedPiece alone carries the drag until
            // onTouchesEnded().
            scheduleOnce([this] { touch_point_true(); }, 0.7, "touch_point_true");
        }
    }

    // 3. Balloons, once solved; this does not look at the lock.
    if (placedCount == pieceCount && balloonCounter > 0) celebration.balloonTouch(point);
}

void Puzzle::onTouchesMoved(const std::vector<engine::Touch>& touches) {
    if (touches.empty() || selectedPiece < 1) return;
    const engine::Vec2 point = firstTouchLocation(touches);
    const int p = selectedPiece;
    trayPieces[p]->setVisible(false);
    placedPieces[p]->setPosition(point);
    // Restores the full size on each move, because an earlier wrong drop has shrunk this sprite to
    // 0.
    placedPieces[p]->setScale(scaleX, scaleY);
    placedPieces[p]->setLocalZOrder(kDraggedZ);
    dragMarker->setPosition(point);
}

void Puzzle::onTouchesEnded(const std::vector<engine::Touch>&) {
    // Most of the screen starts no drag, so a release without a grabbed piece ends here and cannot
    // reach the solved check below.
    if (selectedPiece == 0) return;
    const int p = selectedPiece;
    placedPieces[p]->setLocalZOrder(kReleasedZ);

    // The drop is judged where the marker is: the last point of the drag.
    const engine::Rect probe = dragMarker->getBoundingBox();
    if (probe.intersectsRect(targetMarks[p]->getBoundingBox())) {
        placedPieces[p]->runAction(engine::moveTo(0.2, targetPos[p]));
        ++placedCount;
        // Keeps the piece from being grabbed and counted a second time.
        piecePlaced[p] = true;
        dropParticles = celebration.correctDropBurst(targetPos[p]);
        selectedPiece = 0;
    } else {
        // The copy shrinks to nothing over the same 0.5 s that the tray sprite waits to reappear,
        // so the two seem to be one piece.
        placedPieces[p]->runAction(engine::together(engine::moveTo(0.5, trayPos[trayOrder[p]]),
                                                    engine::scaleTo(0.5, 0.0f, 0.0f)));
        trayPieces[p]->runAction(engine::seq(engine::delay(0.5), engine::show()));
        // The piece's own mark is already ruled out, so a hit here means another piece's place. A
        // drop on empty ground goes back without the sound.
        for (int q = 1; q <= pieceCount; ++q) {
            if (targetMarks[q] && probe.intersectsRect(targetMarks[q]->getBoundingBox()))
                wrongDrop = true;
        }
        if (wrongDrop) {
            wrongDrop = false;
            playSound("wrongShape.mp3");
        }
        selectedPiece = 0;
    }

    // True only on the last right drop, since placed pieces cannot be selected again. The 0.5 s
    // wait lets the 0.2 s snap finish before last_effect() moves the pieces.
    if (placedCount == pieceCount) {
        selectedPiece = 0;
        progress::recordProgress(progress::Moment::PuzzleSolved, puzzle_int);
        showRightShapeParticles();
        scheduleOnce([this] { last_effect(); }, 0.5, "last_effect");
    }
}

void Puzzle::onKeyReleased(int) {
    openExitPopup();
}

// [SECTION] Timed steps

void Puzzle::next_prv_Effect() {
    openRoute(Route::Puzzle);
}

void Puzzle::sound_effect() {
    playSound(numberedName("sound_2_%d.mp3", puzzle_int));
}

void Puzzle::touch_point_true() {
    touchLocked = false;
}

void Puzzle::showRightShapeParticles() {
    boardParticles = celebration.boardBurst(*boardSprite);
    celebration.showRightShapeParticles();
}

void Puzzle::last_effect() {
    for (int p = 1; p <= pieceCount; ++p) {
        // Pieces absent from the level data have no sprite. The others make two full turns (720
        // degrees) while shrinking to 0.
        if (!placedPieces[p]) continue;
        placedPieces[p]->setLocalZOrder(-1);
        placedPieces[p]->runAction(
            engine::together(engine::rotateTo(0.5, 720), engine::scaleTo(0.5, 0.0f, 0.0f)));
    }
    // The zero delay means the picture changes as the spin begins, not after its 0.5 s.
    boardSprite->runAction(
        engine::seq(engine::delay(0), engine::callFunc([this] { texture_chage(); })));
}

void Puzzle::texture_chage() {
    // Only the texture is swapped; the board sprite keeps its place, and boardSprite stays valid
    // for touches.
    boardSprite->setTexture(numberedName("Main_in_penal-org_%d.png", puzzle_int));
}
