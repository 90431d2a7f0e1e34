/*
 * Turns an XML property list into a tree of PlistValue and reads numbers out of its leaves.
 * loadPropertyList reads the file and hands its bytes to parsePropertyList, which finds the top
 * value; readValue and readDict then call each other down the tree. The first failure ends the
 * parse: an empty optional travels back up and the error text set at the point of failure is kept.
 * Leaves stay as text, so a number is converted only when plistInt or plistReal asks for it.
 */
#include "engine/property_list.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pugixml.hpp>

#include "engine/file_reader.h"

namespace engine {

// The text is not checked against the type: an Integer leaf holding "abc" loads without error and
// plistInt later reads it as 0.
PlistValue PlistValue::leaf(Type type, std::string text) {
    PlistValue v;
    v.type_ = type;
    v.text_ = std::move(text);
    return v;
}

PlistValue PlistValue::array(std::vector<PlistValue> items) {
    PlistValue v;
    v.type_ = Type::Array;
    v.items_ = std::move(items);
    return v;
}

// Entries keep the order given, and repeated keys are all stored and counted by size().
PlistValue PlistValue::dict(std::vector<std::pair<std::string, PlistValue>> entries) {
    PlistValue v;
    v.type_ = Type::Dict;
    v.entries_ = std::move(entries);
    return v;
}

// A linear search in which the first of several equal keys wins. The pointer leads into this
// value's own entries, so it must not outlive them. A missing key and a value that is no
// dictionary both give null, which plistInt and plistReal read as 0.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dict) return nullptr;
    for (const auto& [k, v] : entries_)
        if (k == key) return &v;
    return nullptr;
}

std::size_t PlistValue::size() const {
    if (type_ == Type::Dict) return entries_.size();
    if (type_ == Type::Array) return items_.size();
    return 0;
}

namespace {

// Deeply nested files are refused rather than risking the stack.
constexpr int kMaxDepth = 256;

std::optional<PlistValue> readValue(const pugi::xml_node& node, int depth, std::string& error);

std::optional<PlistValue> readDict(const pugi::xml_node& node, int depth, std::string& error) {
    std::vector<std::pair<std::string, PlistValue>> entries;
    pugi::xml_node child = node.first_child();
    while (child) {
        // Stray text between the elements is skipped, not refused.
        if (child.type() != pugi::node_element) {
            child = child.next_sibling();
            continue;
        }
        if (std::string_view(child.name()) != "key") {
            error = std::string("a <dict> holds <") + child.name() + "> where a <key> belongs";
            return std::nullopt;
        }
        std::string key = child.text().get();
        // The next element is the value whatever its name, so a <key> straight after a <key> lands
        // in readValue and fails there as an unknown element.
        pugi::xml_node value = child.next_sibling();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        if (!value) {
            error = "the key \"" + key + "\" has no value";
            return std::nullopt;
        }
        auto v = readValue(value, depth + 1, error);
        if (!v) return std::nullopt;
        entries.emplace_back(std::move(key), std::move(*v));
        child = value.next_sibling();
    }
    return PlistValue::dict(std::move(entries));
}

std::optional<PlistValue> readValue(const pugi::xml_node& node, int depth, std::string& error) {
    // The top value has depth 0 and each array or dictionary adds one for what it holds, so depth
    // 256 is still read and 257 is refused.
    if (depth > kMaxDepth) {
        error = "nested too deeply";
        return std::nullopt;
    }
    const std::string_view name = node.name();
    using T = PlistValue::Type;
    if (name == "dict") return readDict(node, depth, error);
    if (name == "array") {
        std::vector<PlistValue> items;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            auto v = readValue(c, depth + 1, error);
            if (!v) return std::nullopt;
            items.push_back(std::move(*v));
        }
        return PlistValue::array(std::move(items));
    }
    if (name == "string") return PlistValue::leaf(T::String, node.text().get());
    if (name == "integer") return PlistValue::leaf(T::Integer, node.text().get());
    if (name == "real") return PlistValue::leaf(T::Real, node.text().get());
    if (name == "true") return PlistValue::leaf(T::Bool, "true");
    if (name == "false") return PlistValue::leaf(T::Bool, "false");
    if (name == "date") return PlistValue::leaf(T::Date, node.text().get());
    if (name == "data") return PlistValue::leaf(T::Data, node.text().get());
    error = "unknown element <" + std::string(name) + ">";
    return std::nullopt;
}

}  // namespace

std::optional<PlistValue> parsePropertyList(std::string_view xml, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r) {
        error = std::string("not well-formed XML (") + r.description() + " at byte " +
                std::to_string(r.offset) + ")";
        return std::nullopt;
    }
    pugi::xml_node root = doc.document_element();
    // The <plist> wrapper is optional: a bare <dict> root is read directly. Inside a wrapper the
    // first element is the value, and further ones are ignored.
    if (std::string_view(root.name()) == "plist") {
        pugi::xml_node value = root.first_child();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        if (!value) {
            error = "the <plist> is empty";
            return std::nullopt;
        }
        root = value;
    }
    return readValue(root, 0, error);
}

std::optional<PlistValue> loadPropertyList(const std::string& path, std::string& error) {
    const FileRead file = readBoundedFile(path, kDataFileCap);
    if (!file.ok()) {
        error = file.error;
        return std::nullopt;
    }
    // The parser's message is collected apart so that the path can be put before it; a read
    // failure passes on the reader's own message.
    std::string inner;
    auto v = parsePropertyList(file.bytes, inner);
    if (!v) error = "\"" + path + "\": " + inner;
    return v;
}

// Reads an optional sign and the digits after it, stopping at the first other character: "12px"
// gives 12, while " 12", "-" and "" give 0.
int parseDecimalInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in a wide type and stop once past the int range: clamps, never overflows.
    long long value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        // Before a digit is added the value is at most 2147483648, so the product fits easily. For
        // "99999999999" the tenth digit makes 9999999999, the eleventh is passed over, and the
        // result is clamped to 2147483647.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
    }
    if (!any) return 0;
    if (negative) {
        value = -value;
        return value < INT_MIN ? INT_MIN : int(value);
    }
    return value > INT_MAX ? INT_MAX : int(value);
}

// Other leaves go through their leading digits, so a Real of "2.9" gives 2, cut and not rounded.
int plistInt(const PlistValue* value) {
    if (!value || value->isDict() || value->isArray()) return 0;
    if (value->type() == PlistValue::Type::Bool) return value->text() == "true" ? 1 : 0;
    return parseDecimalInt(value->text());
}

// A Bool gives 0 here, unlike in plistInt. Text after the number is ignored, so "1.5x" gives 1.5.
double plistReal(const PlistValue* value) {
    if (!value) return 0;
    using T = PlistValue::Type;
    if (value->type() != T::Real && value->type() != T::Integer && value->type() != T::String)
        return 0;
    const std::string& s = value->text();
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return 0;
    return d;
}

}  // namespace engine
