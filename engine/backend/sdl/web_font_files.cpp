// The browser has no fontconfig: the fonts come with the download, under /fonts, listed in
// /fonts/fonts.txt as "family|file" lines.

#include <fstream>
#include <map>
#include <string>

#include "font_files.h"

namespace engine::sdl::detail {

namespace {

constexpr const char* kFolder = "/fonts/";
constexpr std::size_t kMaxListBytes = 64 * 1024;

struct FontList {
    bool loaded = false;
    std::map<std::string, std::string> files;  // family → file
    std::string first;                         // the face of a family not listed
};

FontList& fontList() {
    static FontList list;
    if (list.loaded) return list;
    list.loaded = true;
    std::ifstream in(std::string(kFolder) + "fonts.txt");
    std::string line;
    std::size_t read = 0;
    while (std::getline(in, line) && (read += line.size() + 1) <= kMaxListBytes) {
        if (line.empty() || line[0] == '#') continue;
        const auto bar = line.find('|');
        if (bar == std::string::npos || bar == 0 || bar + 1 == line.size()) continue;
        const std::string file = kFolder + line.substr(bar + 1);
        list.files.emplace(line.substr(0, bar), file);
        if (list.first.empty()) list.first = file;
    }
    return list;
}

}  // namespace

std::string findFontFile(const std::string& family) {
    const FontList& list = fontList();
    if (auto it = list.files.find(family); it != list.files.end()) return it->second;
    return list.first;
}

void releaseFontFiles() {
    fontList() = FontList{};
}

}  // namespace engine::sdl::detail
