#pragma once
// Numbers with a meaning that the whole game shares. Each is written here once.

#include <array>
#include <cstdint>

#include "engine/geometry.h"

/// Design resolution (portrait), in design units; every layout table is in these units.
inline constexpr float kDesignWidth = 768;
inline constexpr float kDesignHeight = 1024;
/// The same, as the size the game hands the engine.
inline constexpr engine::Size kDesignSize{kDesignWidth, kDesignHeight};

/// Animals of the cards, the puzzle, the quiz and the play chooser, numbered 1 to 18.
inline constexpr int kAnimalCount = 18;
/// Items (words) of the spelling game, numbered 1 to 9.
inline constexpr int kSpellingItemCount = 9;

/// Z-orders within a screen layer that more than one screen or piece shares.
namespace zorder {
inline constexpr int kExitPopup = 1000;
inline constexpr int kSettingsPanel = 10000;
inline constexpr int kCardSettingsPanel = 1010;  ///< under the card screen's celebration
inline constexpr int kBalloon = 5000;            ///< celebration and balloon-game balloons
}  // namespace zorder

/// Opacities that carry state: a control that may be pressed, and one switched off.
inline constexpr std::uint8_t kActiveOpacity = 255;
inline constexpr std::uint8_t kDimmedOpacity = 150;

/// The modes of the mode chooser locked behind an advertisement until one has been watched.
inline constexpr std::array<int, 2> kLockedModes = {2, 4};

/// Whether mode `mode` carries a lock.
constexpr bool isLockedMode(int mode) {
    for (int locked : kLockedModes) {
        if (locked == mode) return true;
    }
    return false;
}
