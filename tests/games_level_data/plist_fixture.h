#pragma once
// Small level data files written to a temporary folder that is searched before the bundled
// assets, for the level data reader and the puzzle tests.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fixture {

/// An XML property list around `body` (the root's content).
inline std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

/// "<dict>" with the given key / value-element pairs.
inline std::string dict(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out = "<dict>";
    for (const auto& [key, value] : entries) out += "<key>" + key + "</key>" + value;
    return out + "</dict>";
}

inline std::string integer(int v) {
    return "<integer>" + std::to_string(v) + "</integer>";
}
inline std::string string(const std::string& s) {
    return "<string>" + s + "</string>";
}

/// A piece dictionary {X, Y}.
inline std::string piece(int x, int y) {
    return dict({{"X", integer(x)}, {"Y", integer(y)}});
}

/// A puzzle level of `count` pieces numbered 1..count at the given places (design units).
inline std::string level(const std::vector<std::pair<int, int>>& places) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < places.size(); ++i)
        entries.emplace_back(std::to_string(i + 1), piece(places[i].first, places[i].second));
    return dict(entries);
}

/// A whole file: root → "Image" → the given entries.
inline std::string file(const std::vector<std::pair<std::string, std::string>>& imageEntries) {
    return plist(dict({{"Image", dict(imageEntries)}}));
}

}  // namespace fixture
