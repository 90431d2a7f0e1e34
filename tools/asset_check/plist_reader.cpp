/*
 * Loads an XML property list into a tree of PlistNode values that own their text, so the tree
 * outlives the parsed XML. readPlist lets pugixml parse the file, finds the root value and hands
 * it to readValue, which calls itself for nested dictionaries and arrays. The first failure stops
 * the whole read, and its message comes back through `error`. The tree is then searched with find,
 * and leaf text becomes a number through leadingInt.
 */
#include "plist_reader.h"

#include <pugixml.hpp>
#include <string>

namespace asset_check {
namespace {

// Nesting deeper than this is no data file of the game's, and reading it by recursion would
// overflow the stack: such a file is refused.
constexpr int kMaxDepth = 256;

// Fills `out` from one element. On false, `out` may be partly filled, so callers must drop it.
bool readValue(const pugi::xml_node& element, PlistNode& out, std::string& error, int depth) {
    if (depth > kMaxDepth) {
        error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    const std::string_view name = element.name();
    if (name == "dict") {
        out.kind = PlistNode::Kind::Dict;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            if (std::string_view(child.name()) != "key") {
                error = std::string("a <") + child.name() + "> without a <key> in a <dict>";
                return false;
            }
            // The value is the next element of whatever name: with two <key> in a row, the second
            // is read as a value and refused as an unknown element.
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            if (!value) {
                error = std::string("the key \"") + child.text().get() + "\" has no value";
                return false;
            }
            PlistNode node;
            if (!readValue(value, node, error, depth + 1)) return false;
            out.entries.emplace_back(child.text().get(), std::move(node));
            // Steps past the value just read, so that the loop resumes at the next <key>.
            child = value;
        }
        return true;
    }
    if (name == "array") {
        out.kind = PlistNode::Kind::Array;
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_element) continue;
            PlistNode node;
            if (!readValue(child, node, error, depth + 1)) return false;
            out.items.push_back(std::move(node));
        }
        return true;
    }
    if (name == "string" || name == "integer" || name == "real" || name == "true" ||
        name == "false" || name == "date" || name == "data") {
        out.kind = PlistNode::Kind::Leaf;
        out.tag = name;
        // <true/> and <false/> carry their meaning in the element name, so it becomes the text.
        out.text = name == "true" || name == "false" ? std::string(name) : element.text().get();
        return true;
    }
    error = std::string("unknown element <") + element.name() + ">";
    return false;
}

}  // namespace

// With duplicate keys the first in file order wins. The pointer leads into `entries` and is valid
// only while they stay unchanged.
const PlistNode* PlistNode::find(std::string_view key) const {
    if (kind != Kind::Dict) return nullptr;
    for (const auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

std::optional<PlistNode> readPlist(const std::string& path, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        error = std::string("not readable XML (") + parsed.description() + ")";
        return std::nullopt;
    }
    const pugi::xml_node plist = doc.child("plist");
    pugi::xml_node root = plist ? plist.first_child() : pugi::xml_node();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    if (!root) {
        error = "no <plist> element with a value";
        return std::nullopt;
    }
    PlistNode node;
    if (!readValue(root, node, error, 0)) return std::nullopt;
    return node;
}

// Stops at the first non-digit: " -12.7" gives -12, "abc" gives 0.
long long leadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here also prevents overflow; the remaining digits are dropped, so "12345678901"
        // gives 1234567890.
        if (value > 1'000'000'000) break;  // far beyond any sane value in these files
    }
    return negative ? -value : value;
}

}  // namespace asset_check
