#pragma once
// Where a font family's file is: fontconfig on the desktop (font_files_fontconfig.cpp), the
// fonts bundled with the download in the browser (web_font_files.cpp).

#include <string>

namespace engine::sdl::detail {

/// The file of the face that serves `family`, or empty when there is none.
std::string findFontFile(const std::string& family);
/// Releases what findFontFile keeps; it loads again by itself when asked.
void releaseFontFiles();

}  // namespace engine::sdl::detail
