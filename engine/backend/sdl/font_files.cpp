/*
 * Maps a family name to a font path through a table compiled in as text. The text is parsed on the
 * first lookup and then shared; a lookup picks the family's file or the table's first one, and
 * placeOf() puts the platform's folder in front.
 */
#include "font_files.h"

#include <filesystem>

namespace engine::sdl::detail {

namespace {

// font_table.txt's text, made into a string by the build.
#include "font_table.inc"

#ifdef __EMSCRIPTEN__
// The page unpacks the bundled fonts flat into /fonts; node runs mount the site's folder there.
std::string placeOf(const std::string& file) {
    // Folders in the table's entry are dropped: "a/b.ttf" becomes "/fonts/b.ttf".
    return "/fonts/" + std::filesystem::path(file).filename().string();
}
#else
std::string placeOf(const std::string& file) {
    return "/usr/share/fonts/" + file;
}
#endif

}  // namespace

FontTable parseFontTable(std::string_view text) {
    FontTable table;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the last line would be read forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t bar = line.find('|');
        if (bar == std::string_view::npos || bar == 0 || bar + 1 == line.size()) continue;
        const std::string file(line.substr(bar + 1));
        table.files.emplace(std::string(line.substr(0, bar)), file);
        if (table.first.empty()) table.first = file;
    }
    return table;
}

const FontTable& builtInFontTable() {
    // Initialised once, even with several threads, so references to it stay valid between calls.
    static const FontTable table = parseFontTable(kFontTableText);
    return table;
}

std::string findFontFile(const std::string& family) {
    const FontTable& table = builtInFontTable();
    if (table.first.empty()) return {};
    const auto it = table.files.find(family);
    return placeOf(it != table.files.end() ? it->second : table.first);
}

}  // namespace engine::sdl::detail
