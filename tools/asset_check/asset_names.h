#pragma once
// Every picture and sound file name the game asks for, as data.

#include <string>
#include <vector>

namespace asset_check {

/// Number of animals, spelling items and letter pictures the game uses.
inline constexpr int kAnimals = 18;
inline constexpr int kSpellingItems = 9;
inline constexpr int kLetters = 26;

/// Pictures with fixed names and those of the numbered families, except the puzzle pieces,
/// whose count per level comes from the level data file.
std::vector<std::string> expectedPictures();
/// Every sound file name.
std::vector<std::string> expectedSounds();
/// The picture of piece `piece` of puzzle level `level` ("main_text_%d_%d.png").
std::string piecePicture(int level, int piece);

}  // namespace asset_check
