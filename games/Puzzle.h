#pragma once
// The picture puzzle: the pieces of the current animal fly into the tray in a shuffled order
// and are dragged onto the board; a right drop snaps in with a burst, a wrong one flies back.
// The last right drop spins the pieces away, shows the finished picture and celebrates.

#include <memory>
#include <vector>

#include "app/game_layer.h"
#include "app/item_stepper.h"
#include "engine/geometry.h"
#include "games/parts/celebration.h"

namespace engine {
class ParticleSystem;
class Sprite;
}  // namespace engine

/// The puzzle screen (mode 2). Item: the global puzzle_int, 1 to 18. Arrays are indexed from 1.
class Puzzle : public GameLayer, public CelebrationSteps<Puzzle> {
  public:
    Puzzle();

    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<Puzzle> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "Puzzle";
    const char* className() const override { return kClassName; }

    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    void onTouchesMoved(const std::vector<engine::Touch>& touches) override;
    void onTouchesEnded(const std::vector<engine::Touch>& touches) override;
    void onKeyReleased(int keyCode) override;

    /// Replaces the running scene with a new puzzle scene for the (already changed) puzzle_int.
    void next_prv_Effect();
    /// Plays the item's second recording, "sound_2_%d.mp3".
    void sound_effect();
    /// Re-arms touches (clears touchLocked).
    void touch_point_true();
    /// Fills trayOrder[1..count] with a permutation of 1..count, redrawing only the entries
    /// that repeat an earlier one. The flag has no effect.
    void Rendome_number(int count, int flag);
    /// The solved puzzle's closing animation: the placed pieces spin away, then texture_chage.
    void last_effect();
    /// Shows the finished picture "Main_in_penal-org_%d.png" on the board.
    void texture_chage();

    /// The celebration's first step (the board's burst, then the balloons); the others come
    /// from CelebrationSteps.
    void showRightShapeParticles();

    /// Tray slots x for 4, 5 and 6 pieces (design units); other counts up to 9 are spread
    /// evenly over the design width.
    static std::vector<float> trayLayout(int count);

    // Fields (read by tests). Positions in layer coordinates; sprites are children of the layer.
    engine::Vec2 targetPos[15];  ///< place of piece p on the board
    engine::Vec2 trayPos[15];    ///< tray slot k
    engine::Vec2 startPos[15];   ///< below-screen start point of tray slot k
    engine::Sprite* bgSprite = nullptr;
    engine::Sprite* boardSprite = nullptr;
    engine::Sprite* captionSprite = nullptr;
    engine::Sprite* trayPieces[15] = {};    ///< piece p in the tray, 0.4 size
    engine::Sprite* targetMarks[15] = {};   ///< hidden half-size copy of piece p at its place
    engine::Sprite* dragMarker = nullptr;   ///< hidden probe that follows the finger
    engine::Sprite* placedPieces[15] = {};  ///< piece p at full size (dragged / placed)
    engine::Sprite* nextButton = nullptr;
    engine::Sprite* backButton = nullptr;
    int pieceCount = 0;     ///< n, from the level data (0 when the level could not be read)
    int selectedPiece = 0;  ///< the piece being dragged, 0 when none
    int placedCount = 0;    ///< pieces placed (a piece the data file lacks counts as placed)
    /// Piece p has been dropped on its place. Its tray copy can stay in the tray (a touch that
    /// ended without a move over a marker left on the target), but it is not grabbed again, so
    /// a piece counts once.
    bool piecePlaced[15] = {};
    bool wrongDrop = false;
    int duplicateCount = 0;
    int lastDraw = 0;
    bool trayOrderSet[10] = {};
    int trayOrder[10] = {};  ///< tray slot of piece p, a permutation of 1..n
    engine::Node* settingsPanel = nullptr;
    engine::ParticleSystem* boardParticles = nullptr;
    engine::ParticleSystem* dropParticles = nullptr;
    Celebration celebration;  ///< the shared celebration piece, running on this layer

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;
    using GameLayer::winSize;

  private:
    ItemStepper stepper_;
};
