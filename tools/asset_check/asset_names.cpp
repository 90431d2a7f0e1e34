/*
 * Builds the lists of file names an asset folder is expected to hold, from fixed tables and
 * numbered patterns. Both list functions start with a table of literal names and then append the
 * numbered families in loops that count from 1. They keep no state and touch no disk, so each call
 * builds a fresh list. Names must match the files letter for letter, odd spellings included.
 */
#include "asset_names.h"

#include <array>
#include <concepts>
#include <string>
#include <string_view>

#include "app/names.h"

namespace asset_check {
namespace {

// The size is written out: an extra name fails to compile, but a missing one leaves an empty name
// at the end, which expectedPictures() would pass on. Change the count with the list.
constexpr std::array<std::string_view, 51> kFixedPictures = {
    // main screen
    "main_bg_ipad.png",
    "animals.png",
    "main_board.png",
    "paly button.png",
    "video.png",
    "moreapps.png",
    // mode chooser
    "levle_board.png",
    "LS_Video.png",
    // exit popup
    "Loading_Potrait_bachkground.png",
    "exit_title_3_2.png",
    "exit_no.png",
    "exit_more.png",
    "exit_yes.png",
    // animal cards and play item chooser
    "card_bg_ipad.png",
    "card_panel_objects.png",
    "card_sury1.png",
    "card_sury.png",
    "card_sun_eye.png",
    "card_paly button.png",
    "next button.png",
    "back button.png",
    "play_bg_ipad.png",
    // puzzle
    "puzzle_bg_ipad.png",
    "Close_btn.png",
    // spelling
    "selling_bg_ipad.png",
    "spalling_sound_btn.png",
    "spalling_sound_btn1.png",
    "spalling_box.png",
    // balloon game and quiz
    "play_area_bg_ipad.png",
    "quiz_bg_ipad.png",
    "Right_1.png",
    "Right_2.png",
    // numbered families with a short fixed range
    "title_1.png",
    "title_2.png",
    "Setting_1.png",
    "Setting_2.png",
    "Setting_3.png",
    "level_1.png",
    "level_2.png",
    "level_3.png",
    "level_4.png",
    "level_5.png",
    "balloon1.png",
    "balloon2.png",
    "balloon3.png",
    "balloon4.png",
    "bollon_1.png",
    "bollon_2.png",
    "bollon_3.png",
    "bollon_4.png",
    "bollon_5.png",
};

constexpr std::array<std::string_view, 9> kEffects = {
    "play_btn_click.mp3", "button_more.mp3", "levelButtonClick.mp3",
    "button-17.mp3",      "rightShape.mp3",  "wrongShape.mp3",
    "bubble_burst.mp3",   "arrow.mp3",       "ohono.mp3",
};

// Card figure bodies use the "animal_levle_" family for these animals.
constexpr std::array<int, 5> kLevleFamily = {1, 3, 5, 8, 18};

// Highest part picture number of each animal's figure; parts are numbered 1 to it.
constexpr std::array<int, kAnimals + 1> kFigureParts = {
    0, 4, 5, 4, 5, 4, 9, 6, 4, 6, 8, 12, 8, 8, 7, 8, 8, 7, 5,
};

// The game's own numbered names, whose formats are checked when they are compiled.
template <std::integral... Ints>
std::string format(NumberedFormat<static_cast<int>(sizeof...(Ints))> pattern, Ints... numbers) {
    // Only the numbers decide Ints, so the pattern's type carries their count: two for
    // "animal_%d_%d.png" style calls with k and part.
    return numberedName(pattern, numbers...);
}

bool inLevleFamily(int animal) {
    for (int a : kLevleFamily)
        if (a == animal) return true;
    return false;
}

}  // namespace

// The order is fixed names, then each animal's set, spelling items, letters and balloon frames,
// 341 names in all.
std::vector<std::string> expectedPictures() {
    std::vector<std::string> names(kFixedPictures.begin(), kFixedPictures.end());
    for (int k = 1; k <= kAnimals; ++k) {
        names.push_back(format("card_text_%d.png", k));
        names.push_back(format("play_item_%d.png", k));
        names.push_back(format("Main_txt_in_penal_%d.png", k));
        names.push_back(format("Main_in_penal_%d.png", k));
        names.push_back(format("Main_in_penal-org_%d.png", k));
        const std::string family = inLevleFamily(k) ? "animal_levle_" : "animal_level_";
        // Animal 3 is in the family list and has 4 parts, so it gives animal_levle_3.png and
        // animal_levle_3_1.png to animal_levle_3_4.png; animal 2 gives animal_level_2.png and five
        // parts.
        names.push_back(family + format("%d.png", k));
        // Slot 0 of kFigureParts is filler so that k indexes it directly; raising kAnimals needs a
        // new entry there.
        for (int part = 1; part <= kFigureParts[k]; ++part)
            names.push_back(family + format("%d_%d.png", k, part));
    }
    // These carry no family word, so item 1's animal_1_1.png doesn't clash with the part
    // animal_levle_1_1.png.
    for (int item = 1; item <= kSpellingItems; ++item) {
        names.push_back(format("animal_%d_1.png", item));
        names.push_back(format("animal_%d_2.png", item));
    }
    for (int code = 1; code <= kLetters; ++code) names.push_back(format("splling_%d.png", code));
    // Four colours of five frames give 20 names, besides the single balloon1.png to balloon4.png
    // in the fixed table.
    for (int colour = 1; colour <= 4; ++colour)
        for (int frame = 1; frame <= 5; ++frame)
            names.push_back(format("balloon%d_%d.png", colour, frame));
    return names;
}

// Nine effects and two sounds for each of 18 animals make 45 names.
std::vector<std::string> expectedSounds() {
    std::vector<std::string> names(kEffects.begin(), kEffects.end());
    for (int k = 1; k <= kAnimals; ++k) {
        names.push_back(format("sound_1_%d.mp3", k));
        names.push_back(format("sound_2_%d.mp3", k));
    }
    return names;
}

// Neither number is range-checked; level 2, piece 3 gives main_text_2_3.png whether or not such a
// piece exists.
std::string piecePicture(int level, int piece) {
    return format("main_text_%d_%d.png", level, piece);
}

}  // namespace asset_check
