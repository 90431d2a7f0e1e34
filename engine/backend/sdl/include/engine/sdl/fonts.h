#pragma once
// Fonts by name: the game's font table gives the file, SDL2_ttf opens and measures it.

#include <SDL_ttf.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/backend.h"

namespace engine::sdl {

/// Finds, opens and caches fonts. Each family's file comes from one table, the same on every
/// platform and whatever faces the machine has besides; a family not listed, or one whose file
/// cannot be opened, takes the table's first face; when nothing can be opened, text measures as
/// empty and draws nothing, reported once.
class FontLibrary : public FontMetrics {
  public:
    FontLibrary();
    ~FontLibrary() override;
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// The font file that serves `name`, or empty.
    std::string fileFor(const std::string& name);
    /// The font `name` at `pixelSize` (clamped to 1..512), or null. Owned by the library.
    TTF_Font* font(const std::string& name, int pixelSize);
    /// Size of `text` in `size`-unit type: the widest line, lines × line height.
    Size measure(const std::string& text, const std::string& fontName, float size) override;
    /// Where error lines go (default: standard error).
    void setErrorSink(std::function<void(const std::string&)> sink) { report_ = std::move(sink); }

  private:
    void reportOnce(const std::string& line);
    std::map<std::string, std::string> files_;                // name → file
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // (file, size) → font
    std::function<void(const std::string&)> report_;
    std::map<std::string, bool> reported_;
    bool ttfReady_ = false;
};

}  // namespace engine::sdl
