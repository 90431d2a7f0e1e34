/*
 * Defines the shared globals and a reset that repeats their start values, so a new global or a
 * changed start value has to be entered in both places.
 */
#include "app/shared_state.h"

#include <algorithm>
#include <iterator>

int card_int = 1;
int puzzle_int = 1;
int splling_int = 1;
int play_int = 1;
int quiz_int = 1;
int selectedBalloon = 0;
int balloonCounter = 0;
bool setting_bool = false;
bool isAdSeen[10] = {};
bool isEndPopShow = false;

void resetSharedState() {
    card_int = puzzle_int = splling_int = play_int = quiz_int = 1;
    selectedBalloon = 0;
    balloonCounter = 0;
    setting_bool = false;
    std::fill(std::begin(isAdSeen), std::end(isAdSeen), false);
    isEndPopShow = false;
}
