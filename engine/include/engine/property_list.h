#pragma once
// XML property lists read into nested values with text keys.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// One value of a property list: a leaf (string, integer, real, bool, date, data) or a
/// container (array, dictionary). Dictionary entries keep the file's order.
class PlistValue {
  public:
    enum class Type { String, Integer, Real, Bool, Date, Data, Array, Dict };

    PlistValue() = default;
    static PlistValue leaf(Type type, std::string text);
    static PlistValue array(std::vector<PlistValue> items);
    static PlistValue dict(std::vector<std::pair<std::string, PlistValue>> entries);

    Type type() const { return type_; }
    bool isDict() const { return type_ == Type::Dict; }
    bool isArray() const { return type_ == Type::Array; }
    /// A leaf's value as text, as written in the file ("true"/"false" for bools).
    const std::string& text() const { return text_; }
    /// Dictionary lookup; null when absent or when this is not a dictionary.
    const PlistValue* find(std::string_view key) const;
    /// Number of entries of a dictionary or items of an array; 0 for a leaf.
    std::size_t size() const;
    const std::vector<std::pair<std::string, PlistValue>>& entries() const { return entries_; }
    const std::vector<PlistValue>& items() const { return items_; }

  private:
    Type type_ = Type::String;
    std::string text_;
    std::vector<PlistValue> items_;
    std::vector<std::pair<std::string, PlistValue>> entries_;
};

/// Parses an XML property list; on failure returns nullopt and sets `error` to one clear line.
std::optional<PlistValue> parsePropertyList(std::string_view xml, std::string& error);
/// Reads and parses a file; errors name the file.
std::optional<PlistValue> loadPropertyList(const std::string& path, std::string& error);

/// Decimal integer parse: optional sign, then leading digits; anything else gives 0
/// ("-3" → -3, "12abc" → 12, "abc" → 0). Out-of-range values clamp to the int range.
int parseDecimalInt(std::string_view text);
/// A value as an int by the rule above; null or a container gives 0.
int plistInt(const PlistValue* value);
/// A value as a double (reals and integers; anything else 0).
double plistReal(const PlistValue* value);

}  // namespace engine
