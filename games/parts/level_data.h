#pragma once
// The level data file "GetData.plist": where each puzzle piece belongs on the board, and which
// letter pictures make up the two words of a spelling item. Each read opens the file afresh
// through the resource search path, so an edit shows at the next screen built.
//
// File layout: root dictionary → "Image" → "level_%d_main" (puzzle level: piece entries "1".."n",
// each a dictionary with "X" and "Y" in design units) and "item_%d" (spelling item: "1" and "2",
// the two words, each with slot entries "1".."7" holding a letter number, 0 or less = empty, and
// optionally "animal", the number of the animal the word names when it is not the item's own:
// a language pack whose word for an animal is longer than the slots gives its place to another).
// Leaves are read by the decimal integer rule (sign, leading digits, otherwise 0); an absent
// leaf reads 0; a dictionary or an array where a number belongs reads 0 too, and is reported.

#include <array>
#include <optional>
#include <vector>

#include "engine/geometry.h"

namespace level_data {

/// The file's name on the resource search path.
inline constexpr const char* kFileName = "GetData.plist";
/// The largest piece count a puzzle level may have (the tray shuffle holds nine).
inline constexpr int kMaxPieces = 9;
/// Slots per spelling word.
inline constexpr int kSlotsPerWord = 7;

/// One puzzle level as read from the file.
struct PuzzleLevel {
    /// n: the number of entries of the level dictionary, 0 to kMaxPieces.
    int pieceCount = 0;
    /// targets[p − 1]: the place of piece p on the screen, (X × scaleX, Y × scaleY); nullopt
    /// when the file has no usable entry for piece p (reported as an error).
    std::vector<std::optional<engine::Vec2>> targets;
};

/// Reads puzzle level `level` ("level_%d_main"), pieces in the order 1..n whatever the file's
/// order. nullopt when the file, "Image" or the level entry is missing or not a dictionary, or
/// when the level has more than kMaxPieces entries; a missing piece entry gives a nullopt
/// target, and an empty level reads as 0 pieces. Each fault is one clear line on the engine's log
/// sink, naming what is missing.
std::optional<PuzzleLevel> readPuzzleLevel(int level, float scaleX, float scaleY);

/// One spelling item: the letter number of each slot of the two words, slot i at index i − 1,
/// as read (values below 1 mean the slot stays empty; the screen applies that rule).
struct SpellingItem {
    std::array<int, kSlotsPerWord> upper{};  // word "1"
    std::array<int, kSlotsPerWord> lower{};  // word "2"
    /// The words' "animal" entries: 0 when absent (the item's own animals, 2k − 1 and 2k);
    /// a value outside 1..kAnimalCount is reported and reads 0.
    int upperAnimal = 0, lowerAnimal = 0;
};

/// Reads spelling item `item` ("item_%d"). nullopt when the file, "Image" or the item entry is
/// missing or not a dictionary; a missing word entry reads as a word of empty slots. Each fault
/// is one clear line on the engine's log sink, naming what is missing. A missing slot key is no
/// fault (it reads 0).
std::optional<SpellingItem> readSpellingItem(int item);

}  // namespace level_data
