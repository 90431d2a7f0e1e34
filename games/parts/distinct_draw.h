#pragma once
// The shuffles of the puzzle's tray, the spelling tiles and the quiz answers: entries drawn at
// random so that no two are equal, redrawing only the repeats.

/// Fills the unfixed entries of entries[1..count] with values 1..range so that no entry repeats
/// an earlier one; fixed entries keep their values. Each round draws once per entry, fixed or
/// not (a draw for a fixed entry is discarded), then clears every entry that equals an earlier
/// one, fixed or not; rounds go on until one clears nothing. `lastDraw` is left holding the
/// latest value drawn, `duplicateCount` the repeats the final round found (0). Needs
/// count < 10 and count <= range.
void drawDistinct(int count, int range, int (&entries)[10], bool (&fixed)[10], int& lastDraw,
                  int& duplicateCount);
