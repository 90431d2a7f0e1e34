#pragma once
// Numbers to and from text without the floating-point std::to_chars/std::from_chars, which the
// browser build's C++ library lacks. The results match those of the standard calls exactly, so a
// trace reads the same on every platform.

#include <optional>
#include <string>
#include <string_view>

namespace engine::number_text {

/// The shortest text that reads back as exactly `value`, in the form std::to_chars gives with no
/// format: fixed or scientific, whichever is shorter (fixed on a tie), "1e+20" style exponents.
/// `value` must be finite.
std::string shortest(double value);
std::string shortest(float value);

/// A decimal number ("2", "-0.5", "1e2") covering all of `text`, read in the "C" locale; nullopt
/// for anything else, including a value out of range.
std::optional<double> parseDouble(std::string_view text);

}  // namespace engine::number_text
