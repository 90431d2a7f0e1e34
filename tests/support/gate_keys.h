#pragma once
// Reading the grown-up gate as a scripted grown-up does: the digits it asks come from the
// trace's "gate" event, each key's place from the scene dump's overlays.

#include <optional>
#include <regex>
#include <string>

#include "engine/geometry.h"

namespace fixture {

/// The centre of the gate key labelled `digit` in `overlays` (the dump from its "overlays"
/// entry on), in design units; nothing when no such key is there.
inline std::optional<engine::Vec2> gateKeyCentre(const std::string& overlays, char digit) {
    const std::regex key(std::string("\"text\": \"") + digit +
                         R"re("[^{}]*?"box": \[([-\d.]+), ([-\d.]+), ([-\d.]+), ([-\d.]+)\])re");
    std::smatch m;
    if (!std::regex_search(overlays, m, key)) return std::nullopt;
    return engine::Vec2{std::stof(m[1]) + std::stof(m[3]) / 2,
                        std::stof(m[2]) + std::stof(m[4]) / 2};
}

/// A script line tapping `at` at `t` seconds.
inline std::string tapLine(double t, engine::Vec2 at) {
    return "at " + std::to_string(t) + " tap " + std::to_string(at.x) + " " + std::to_string(at.y) +
           "\n";
}

}  // namespace fixture
