#pragma once
// The monkeys' option values: a whole text read as one number, or refused.

#include <charconv>
#include <string_view>
#include <system_error>

namespace monkey {

/// Reads all of `text` as a number into `out`; false (and `out` unspecified) for an empty text,
/// a text that is not a number of that type, or one with anything after the number.
template <typename T>
bool parseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace monkey
