#pragma once
// Small level data files written to a temporary folder that is searched before the bundled
// assets, for the level data reader and the puzzle tests.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

/// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("bt-level-data-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return path_.string(); }
    /// Writes (or overwrites) `name` in the folder.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::trunc) << text;
    }
    void remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

private:
    std::filesystem::path path_;
};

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

inline std::string integer(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }
inline std::string string(const std::string& s) { return "<string>" + s + "</string>"; }

/// A piece dictionary {X, Y}.
inline std::string piece(int x, int y) { return dict({{"X", integer(x)}, {"Y", integer(y)}}); }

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
