#pragma once
// The spelling screen: two animals, one above the other, each with a word of up to seven
// letters. The player drags each letter tile into a slot that needs that letter; when both
// words are complete the screen celebrates with rising balloons. Next and back step through
// the nine items (`splling_int`).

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

class Spalling_level : public GameLayer, public CelebrationSteps<Spalling_level> {
  public:
    /// Number of letter positions of a word; tables are indexed 1..kSlots.
    static constexpr int kSlots = 7;

    /// A new scene holding one spelling layer built for the current `splling_int`.
    static std::unique_ptr<engine::Scene> scene();
    /// The layer factory: null when the creation steps fail.
    static std::unique_ptr<Spalling_level> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "Spalling_level";
    const char* className() const override { return kClassName; }

    Spalling_level();
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    void onTouchesMoved(const std::vector<engine::Touch>& touches) override;
    void onTouchesEnded(const std::vector<engine::Touch>& touches) override;
    /// A cancelled touch is handled as a touch that ended at its last point, so a lifted tile
    /// is judged (or sent home) and the screen is unlocked again.
    void onTouchesCancelled(const std::vector<engine::Touch>& touches) override;
    void onKeyReleased(int keyCode) override;

    /// Replaces the running scene with a new spelling scene for the current `splling_int`.
    void next_prv_Effect();
    /// Fills tileOrder[1..count] with a permutation of 1..count, redrawing only the entries
    /// that repeat an earlier one. tileOrder and tileOrderSet must be cleared first. The flag
    /// has no effect.
    void Rendome_number(int count, int flag);
    /// Re-arms the touch gate.
    void touch_true();
    /// Plays the upper animal's first (upperSoundKind == 1) or second recording.
    void sound_effect1();
    /// Plays the lower animal's first (lowerSoundKind == 1) or second recording.
    void sound_effect();

    /// The celebration: the balloon stream starts 2 s later and stops 15 s later.
    /// The other steps come from CelebrationSteps.
    void showRightShapeParticles();

    // ---- Fields (read by tests; sprites are owned by the layer's child list) ----------------
    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;
    using GameLayer::winSize;

    engine::Vec2 upperSlotPos[15] = {};  ///< slot centres of the upper word, entries 1..7
    engine::Vec2 lowerSlotPos[15] = {};  ///< slot centres of the lower word, entries 1..7
    engine::Vec2 upperHomePos[15] = {};  ///< home spots of the upper tiles, entries 1..7
    engine::Vec2 lowerHomePos[15] = {};  ///< home spots of the lower tiles, entries 1..7
    engine::Sprite* bgSprite = nullptr;
    engine::Sprite* upperSlots[15] = {};  ///< slot boxes; opacity 0 outside the word,
    engine::Sprite* lowerSlots[15] = {};  ///< 255 open, 254 filled
    engine::Sprite* upperPicture = nullptr;
    engine::Sprite* lowerPicture = nullptr;
    engine::Sprite* upperSoundButton = nullptr;   ///< plays "sound_1_%d.mp3"
    engine::Sprite* upperSoundButton1 = nullptr;  ///< plays "sound_2_%d.mp3"
    engine::Sprite* lowerSoundButton1 = nullptr;
    engine::Sprite* lowerSoundButton = nullptr;
    engine::Sprite* nextButton = nullptr;  ///< opacity 255 active, 150 dimmed at a bound
    engine::Sprite* backButton = nullptr;
    engine::Sprite* upperTiles[15] = {};  ///< tile j carries the letter of word position j;
    engine::Sprite* lowerTiles[15] = {};  ///< opacity 0 placeholder, 255 free, 254 placed
    engine::Node* settingsPanel = nullptr;
    int duplicateCount = 0;    ///< repeats cleared in the latest round of Rendome_number
    int lastDraw = 0;          ///< the latest draw of Rendome_number
    int celebrationState = 0;  ///< 0 while playing; 100 once both words are complete
    int upperSoundKind = 0;    ///< 1: the first recording; otherwise the second
    int lowerSoundKind = 0;
    int upperAnimal = 0;  ///< 2k - 1 for item k in 1..9, else 0
    int lowerAnimal = 0;  ///< 2k for item k in 1..9, else 0
    bool tileOrderSet[10] = {};
    bool dropPending = false;  ///< false from a lift until its release has been handled
    int upperPlaced = 0;       ///< tiles placed correctly in each word
    int lowerPlaced = 0;
    int tileOrder[10] = {};  ///< per tile index 1..7: its home spot 1..7 (both words)
    int upperCount = 0;      ///< letters in each word
    int lowerCount = 0;
    int liftedUpper = 0;  ///< index 1..7 of the upper tile being dragged; 0 when none
    int liftedLower = 0;
    engine::ParticleSystem* dropParticles = nullptr;  ///< the latest correct-drop burst
    /// The balloons and particles of this screen's celebration.
    Celebration celebration{*this};

  private:
    /// One word's pieces, for the placement rules that treat both words alike.
    struct Word {
        engine::Sprite** slots;
        engine::Sprite** tiles;
        const engine::Vec2* slotPos;
        const engine::Vec2* homePos;
        int* placed;
        int* count;
        int* lifted;
    };
    Word upperWord();
    Word lowerWord();

    /// A letter code of the data file too large to be tagged below the balloons' tags.
    struct TooLargeCode {
        int word;      ///< 1 upper, 2 lower
        int position;  ///< 1..kSlots
        int code;
    };
    /// The letter code of position j of word 1 (upper) or 2 (lower) as the screen uses it: a
    /// code too large to be a letter reads as no letter and is added to `tooLarge`.
    int usableLetterCode(int code, int word, int j, std::vector<TooLargeCode>& tooLarge) const;
    /// Reports the item's too-large codes in one line.
    void reportTooLarge(const std::vector<TooLargeCode>& tooLarge) const;
    void buildTile(Word word, int j, int code);
    bool pressControls(engine::Vec2 point);
    bool liftTile(engine::Vec2 point);
    /// Judges the lifted tile of `word` against the first of its slots it overlaps: right or
    /// wrong. False when it overlaps none (the caller then sends it home). A wrong drop leaves
    /// dropPending false.
    bool dropTile(Word word);
    void sendHome(Word word, int j);
    void runWordWave(Word word);

    ItemStepper stepper_;
};
