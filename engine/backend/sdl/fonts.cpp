/*
 * Resolves font names to files, keeps one face for each file and measures text with it. A request
 * goes from font() to fileFor(), which remembers the answer for each name, then to faceOf(), which
 * opens a file on first use, and the shared face is resized if needed. Failed lookups and failed
 * opens are remembered too, so they are not tried again.
 */
#include "engine/sdl/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "font_files.h"

namespace engine::sdl {

namespace {

// The size a face is opened at; each use sets its own.
constexpr int kOpeningSize = 12;

}  // namespace

FontLibrary::FontLibrary() {
    ttfReady_ = TTF_Init() == 0;
}

FontLibrary::~FontLibrary() {
    // Faces must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [file, face] : faces_)
        if (face.font) TTF_CloseFont(face.font);
    if (ttfReady_) TTF_Quit();
}

void FontLibrary::reportOnce(const std::string& line) {
    // The lookup adds a false entry for a new line. The key is the whole text, so the same failure
    // at two sizes is reported twice.
    if (reported_[line]) return;
    reported_[line] = true;
    if (report_)
        report_(line);
    else
        std::fprintf(stderr, "bramble-tots: %s\n", line.c_str());
}

FontLibrary::Face& FontLibrary::faceOf(const std::string& file) {
    // A failed open leaves an entry with a null font, so added is false next time and the file is
    // not retried. References to map entries stay valid as more faces are added.
    auto [it, added] = faces_.try_emplace(file);
    if (added && ttfReady_ && !file.empty()) {
        it->second.font = TTF_OpenFont(file.c_str(), kOpeningSize);
        it->second.size = kOpeningSize;
    }
    return it->second;
}

std::size_t FontLibrary::openFaces() const {
    std::size_t n = 0;
    for (const auto& [file, face] : faces_) n += face.font != nullptr;
    return n;
}

void FontLibrary::openAhead() {
    if (!ttfReady_) return;
    const detail::FontTable& table = detail::builtInFontTable();
    std::set<std::string> files;
    for (const auto& [family, file] : table.files) files.insert(detail::findFontFile(family));
    for (const std::string& file : files) {
        Face& face = faceOf(file);
        if (!face.font) continue;
        // Measuring one glyph loads it, which runs the font's hinting programs the first time.
        int w = 0, h = 0;
        (void)TTF_SizeUTF8(face.font, "0", &w, &h);
    }
}

std::string FontLibrary::fileFor(const std::string& name) {
    if (auto it = files_.find(name); it != files_.end()) return it->second;
    std::string file;
    if (ttfReady_) {
        // The family's face, else the table's first (its file may be missing on this machine).
        file = detail::findFontFile(name);
        // The table never holds an empty family, so an empty name selects its first file.
        if (!faceOf(file).font) file = detail::findFontFile({});
        if (!faceOf(file).font) file.clear();
    }
    if (file.empty()) reportOnce("no font found for \"" + name + "\"; its text is not drawn");
    files_[name] = file;
    return file;
}

TTF_Font* FontLibrary::font(const std::string& name, int pixelSize) {
    const std::string file = fileFor(name);
    if (file.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, 512);
    Face& face = faceOf(file);
    if (!face.font) return nullptr;
    // Setting a size empties the face's glyph cache: only a new size is set.
    if (face.size != pixelSize) {
        if (TTF_SetFontSize(face.font, pixelSize) != 0) {
            reportOnce("cannot set the font " + file + " to " + std::to_string(pixelSize) +
                       " px: " + TTF_GetError());
            // Zero lies outside the clamped range, so the next request sets a size again whatever
            // it asks for.
            face.size = 0;
            return nullptr;
        }
        face.size = pixelSize;
    }
    return face.font;
}

Size FontLibrary::measure(const std::string& text, const std::string& fontName, float size) {
    if (!std::isfinite(size) || size <= 0) return {};
    TTF_Font* f = font(fontName, static_cast<int>(std::lround(size)));
    if (!f) return {};
    // Faces have whole-pixel sizes, so the result is scaled back to the size asked for: 12.4 is
    // measured at 12 and k is about 1.033, turning 60 pixels into 62. Past the clamp, 1024 is
    // measured at 512 and doubled.
    const float k =
        size / static_cast<float>(std::clamp(static_cast<int>(std::lround(size)), 1, 512));
    int widest = 0;
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int w = 0, h = 0;
        // An empty line adds no width but is still counted below, so "a\n" is two lines high and
        // empty text is one.
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0)
            widest = std::max(widest, w);
        ++lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const int lineHeight = TTF_FontLineSkip(f);
    return {static_cast<float>(widest) * k, static_cast<float>(lines * lineHeight) * k};
}

}  // namespace engine::sdl
