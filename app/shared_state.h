#pragma once
// Game-wide state: the current item of each mode and the flags every screen shares.
// Lives for the whole process; nothing here is stored between runs.

#include "app/game_constants.h"

/// Current animal of the animal cards, 1 to kAnimalCount.
extern int card_int;
/// Current puzzle, 1 to 18.
extern int puzzle_int;
/// Current spelling item, 1 to 9.
extern int splling_int;
/// Animal shown in the play-item chooser, 1 to 18; set to 1 each time the chooser is made.
extern int play_int;
/// Current quiz question, 1 to 18.
extern int quiz_int;
/// Celebration: colour 1..4 of the current balloons (0 while none is chosen);
/// balloon game: the animal 1..18 drawn for the balloon being made.
extern int selectedBalloon;
/// Balloons made since the process started; balloon k carries the tag 9000000 + k. The game
/// never sets it back (only resetSharedState does).
extern int balloonCounter;
/// The settings panel's buttons are slid out.
extern bool setting_bool;
/// Per mode number: unlocked in this process by an advertisement seen to its end.
extern bool isAdSeen[10];
/// An exit popup is open.
extern bool isEndPopShow;

/// Puts every global back to its value at start (tests: a fresh process).
void resetSharedState();
