/*
 * Holds the engine's number formatting against std::to_chars, for double and float, on chosen
 * values and on seeded random ones, and checks which texts parseDouble accepts. The two sides are
 * compared as strings, so the choice between plain and exponent notation must agree as well as the
 * digits.
 */
#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

// Without a format argument, to_chars gives the shortest text that reads back as the same value.
// It writes no terminating zero, so the string is cut at the returned end.
template <class T>
std::string standard(T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

TEST(NumberText, MatchesTheStandardShortestFormOnChosenValues) {
    const double values[] = {0.0,     -0.0,    1.0,    -1.0,    0.5,       380.0,     1e4,
                             1e5,     1e15,    1e16,   1e20,    1e21,      1e22,      1e-4,
                             1e-5,    1e-7,    0.1,    0.3,     1.0 / 3.0, 2.0 / 3,   123456.789,
                             1234567, 1.5e300, 5e-324, 1.7e308, 0.016667,  16.0 / 60, 768,
                             1024,    9000001, 0.25,   12.25,   -12.25,    100,       1e100};
    for (double v : values) {
        EXPECT_EQ(engine::number_text::shortest(v), standard(v)) << v;
        const auto f = static_cast<float>(v);
        // Values such as 1e100 are beyond the range of float and are compared as double only.
        if (std::isfinite(f)) {
            EXPECT_EQ(engine::number_text::shortest(f), standard(f)) << f;
        }
    }
}

TEST(NumberText, MatchesTheStandardShortestFormOnSeededRandomValues) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        // Raw bit patterns reach all magnitudes, including subnormals; infinities and NaNs are
        // skipped.
        const double d = std::bit_cast<double>(bits);
        if (std::isfinite(d)) {
            ASSERT_EQ(engine::number_text::shortest(d), standard(d)) << bits;
        }
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(f)) {
            ASSERT_EQ(engine::number_text::shortest(f), standard(f)) << bits;
        }
        // Times and points as the game writes them: short decimals.
        const double t = static_cast<double>(bits % 100000000) / 1000.0;
        // Ranges from 0 to 99999.999 in steps of a thousandth.
        ASSERT_EQ(engine::number_text::shortest(t), standard(t)) << t;
    }
}

TEST(NumberText, ParsesWholeDecimalNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty value means the text is refused: trailing characters or spaces, hex, inf and nan, a
    // missing digit, or a number too large for a double, such as 1e999.
    const Case cases[] = {{"2", 2.0},   {"-0.5", -0.5},   {"1e2", 100.0}, {".5", 0.5},
                          {"", {}},     {"1x", {}},       {"inf", {}},    {"nan", {}},
                          {"0x10", {}}, {"1e999", {}},    {"1 ", {}},     {"e5", {}},
                          {"--1", {}},  {"12.25", 12.25}, {"1e", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::number_text::parseDouble(c.text), c.value) << c.text;
}

}  // namespace
