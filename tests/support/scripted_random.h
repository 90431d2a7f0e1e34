#pragma once
// A random source that hands out given values in turn, for tests that pin exact draws.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>

#include "engine/platform.h"

class ScriptedRandom : public engine::RandomSource {
  public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<std::uint32_t> scripted) : values(scripted) {}

    std::uint32_t next() override {
        ++used;
        if (values.empty()) {
            if (strict) ADD_FAILURE() << "more draws than scripted";
            return fallback++;
        }
        const std::uint32_t v = values.front();
        values.pop_front();
        return v;
    }

    std::deque<std::uint32_t> values;  // handed out first
    std::uint32_t fallback = 0;        // then 0, 1, 2, ...
    bool strict = false;               // a draw past the scripted values fails the test
    std::size_t used = 0;              // draws so far
};
