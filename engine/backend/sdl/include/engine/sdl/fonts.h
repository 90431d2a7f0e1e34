#pragma once
// Fonts by name: the game's font table gives the file, SDL2_ttf opens and measures it.

#include <SDL_ttf.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/backend.h"

namespace engine::sdl {

/// Finds, opens and caches fonts. Each family's file comes from one table, the same on every
/// platform and whatever faces the machine has besides; a family not listed, or one whose file
/// cannot be opened, takes the table's first face; when nothing can be opened, text measures as
/// empty and draws nothing, reported once. Each file is opened once, as one face whose size is
/// set to the size asked for (reading and parsing a face again for each size costs a screen's
/// opening several milliseconds in the browser).
class FontLibrary : public FontMetrics {
  public:
    FontLibrary();
    ~FontLibrary() override;
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// The font file that serves `name`, or empty.
    std::string fileFor(const std::string& name);
    /// The font `name` at `pixelSize` (clamped to 1..512), or null. Owned by the library, and
    /// shared by every size of its file: it holds `pixelSize` until the next call of font() or
    /// measure().
    TTF_Font* font(const std::string& name, int pixelSize);
    /// Size of `text` in `size`-unit type: the widest line, lines × line height.
    Size measure(const std::string& text, const std::string& fontName, float size) override;
    /// Opens the face of every file of the font table and runs its hinting set-up once (the
    /// first glyph of a face runs the font's own program), so that the first label drawn in a
    /// face neither opens nor readies it. A face that cannot be opened is reported when a label
    /// asks for it.
    void openAhead();
    /// Faces opened so far (each file once, whatever its sizes).
    std::size_t openFaces() const;
    /// Where error lines go (default: standard error).
    void setErrorSink(std::function<void(const std::string&)> sink) { report_ = std::move(sink); }

  private:
    /// One file's face and the size it is set to now.
    struct Face {
        TTF_Font* font = nullptr;  // null: the file cannot be opened (tried once)
        int size = 0;
    };
    Face& faceOf(const std::string& file);
    void reportOnce(const std::string& line);
    std::map<std::string, std::string> files_;  // name → file
    std::map<std::string, Face> faces_;         // file → its face
    std::function<void(const std::string&)> report_;
    std::map<std::string, bool> reported_;
    bool ttfReady_ = false;
};

}  // namespace engine::sdl
