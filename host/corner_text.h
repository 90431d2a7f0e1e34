#pragma once
// The texts of the grown-ups' corner and the rest screen, in the game's language.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace host {

/// The text of `key` ("corner.*", "rest.*"), each {name} of `values` filled in.
std::string cornerText(
    std::string_view key,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values = {});

}  // namespace host
