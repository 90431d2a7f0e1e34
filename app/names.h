#pragma once
// File names built from the game's numbered name families ("card_text_%d.png").

#include <cstdio>
#include <string>

/// `format` with one or two integers filled in, printf style ("main_text_%d_%d.png", 3, 2).
template <class... Ints>
std::string numberedName(const char* format, Ints... numbers) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(numbers)...);
    return buffer;
}
