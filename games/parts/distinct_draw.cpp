/*
 * Draws random numbers in rounds, keeping the first of equal entries and redrawing the later ones.
 */
#include "games/parts/distinct_draw.h"

#include <cassert>
#include <cstdint>

#include "engine/engine.h"
#include "engine/platform.h"

void drawDistinct(int count, int range, int (&entries)[10], bool (&fixed)[10], int& lastDraw,
                  int& duplicateCount) {
    // Index 0 stays unused, hence nine entries at most; with count above range the rounds could
    // never end.
    assert(count >= 0 && count < 10 && count <= range && "draw cannot be made distinct");
    do {
        duplicateCount = 0;
        for (int i = 1; i <= count; ++i) {
            lastDraw = static_cast<int>(engine::engine().random().next() %
                                        static_cast<std::uint32_t>(range)) +
                       1;
            if (!fixed[i]) {
                fixed[i] = true;
                entries[i] = lastDraw;
            }
        }
        for (int i = 1; i <= count; ++i) {
            for (int j = 1; j < i; ++j) {
                // Only zero or nonzero matters in the count: 5, 5, 5 clears two entries but counts
                // 3.
                if (entries[i] == entries[j]) {
                    entries[i] = 0;
                    fixed[i] = false;
                    ++duplicateCount;
                }
            }
        }
    } while (duplicateCount != 0);
}
