#pragma once
// File names built from the game's numbered name families ("card_text_%d.png").

#include <array>
#include <concepts>
#include <cstddef>
#include <string>

/// How many "%d" a numbered name format holds; -1 when it holds any other conversion ("%%"
/// stands for a '%' and is no conversion).
constexpr int numberedConversions(const char* format) {
    int count = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%') continue;
        ++c;
        if (*c == '%') continue;
        if (*c != 'd') return -1;
        ++count;
    }
    return count;
}

/// A format for `numberedName` with exactly N "%d" and no other conversion, checked when it is
/// compiled: a literal, or a constant of a data table, that fails the check does not compile.
template <int N>
struct NumberedFormat {
    consteval NumberedFormat(const char* format) : text(format) {  // NOLINT: implicit on purpose
        if (numberedConversions(format) != N) {
            throw "a numbered name format needs one %d for each number, and nothing else";
        }
    }
    const char* text;
};

/// `format` with its integers filled in, in order, as decimal numbers: ("main_text_%d_%d.png",
/// 3, 2) gives "main_text_3_2.png".
template <std::integral... Ints>
std::string numberedName(NumberedFormat<static_cast<int>(sizeof...(Ints))> format,
                         Ints... numbers) {
    const std::array<long long, sizeof...(Ints)> values{static_cast<long long>(numbers)...};
    std::string name;
    std::size_t next = 0;
    for (const char* c = format.text; *c; ++c) {
        if (*c != '%') {
            name += *c;
        } else if (*++c == '%') {
            name += '%';
        } else {
            name += std::to_string(values[next++]);
        }
    }
    return name;
}
