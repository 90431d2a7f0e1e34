#pragma once
// A small reader of XML property lists (dictionaries, arrays and leaves) for the checker.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace asset_check {

/// One value of a property list. Dictionary entries keep the file's order.
struct PlistNode {
    enum class Kind { Leaf, Array, Dict };
    Kind kind = Kind::Leaf;
    std::string tag;   // element name of a leaf: "integer", "real", "string", "true", ...
    std::string text;  // a leaf's text
    std::vector<std::pair<std::string, PlistNode>> entries;  // dictionary entries
    std::vector<PlistNode> items;                            // array items

    /// Dictionary lookup; null when absent or when this is not a dictionary.
    const PlistNode* find(std::string_view key) const;
};

/// Reads a property list file; nullopt with one clear line in `error` when it cannot be read
/// or is not a property list.
std::optional<PlistNode> readPlist(const std::string& path, std::string& error);

/// The decimal integer at the start of `text` (optional sign, then digits; otherwise 0), as
/// the game converts leaf values.
long long leadingInt(std::string_view text);

}  // namespace asset_check
