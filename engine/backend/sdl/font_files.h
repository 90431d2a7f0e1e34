#pragma once
// Where a font family's file is: one table (font_table.txt, compiled in) for the desktop and the
// browser, so both draw every label with the same face whatever else the machine has installed.

#include <map>
#include <string>
#include <string_view>

namespace engine::sdl::detail {

/// Family → file, as read from "family|file" lines ('#' starts a comment line).
struct FontTable {
    std::map<std::string, std::string> files;  ///< family → file, relative to the font folder
    std::string first;                         ///< the file of the first line: an unlisted family's
};

/// Reads the table's text; a line without a family or a file is skipped, and a family listed
/// twice keeps its first file.
FontTable parseFontTable(std::string_view text);

/// The file of the face that serves `family` (the first line's for an unlisted family): under
/// /usr/share/fonts on the desktop, under /fonts (bundled by file name) in the browser.
std::string findFontFile(const std::string& family);

/// The table compiled into the game.
const FontTable& builtInFontTable();

}  // namespace engine::sdl::detail
