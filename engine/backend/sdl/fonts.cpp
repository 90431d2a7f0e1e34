#include "engine/sdl/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "font_files.h"

namespace engine::sdl {

namespace {

bool canOpen(const std::string& file) {
    if (file.empty()) return false;
    TTF_Font* f = TTF_OpenFont(file.c_str(), 12);
    if (!f) return false;
    TTF_CloseFont(f);
    return true;
}

}  // namespace

FontLibrary::FontLibrary() {
    ttfReady_ = TTF_Init() == 0;
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    if (ttfReady_) TTF_Quit();
}

void FontLibrary::reportOnce(const std::string& line) {
    if (reported_[line]) return;
    reported_[line] = true;
    if (report_)
        report_(line);
    else
        std::fprintf(stderr, "bramble-tots: %s\n", line.c_str());
}

std::string FontLibrary::fileFor(const std::string& name) {
    if (auto it = files_.find(name); it != files_.end()) return it->second;
    std::string file;
    if (ttfReady_) {
        // The family's face, else the table's first (its file may be missing on this machine).
        file = detail::findFontFile(name);
        if (!canOpen(file)) file = detail::findFontFile({});
        if (!canOpen(file)) file.clear();
    }
    if (file.empty()) reportOnce("no font found for \"" + name + "\"; its text is not drawn");
    files_[name] = file;
    return file;
}

TTF_Font* FontLibrary::font(const std::string& name, int pixelSize) {
    const std::string file = fileFor(name);
    if (file.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(file, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) reportOnce("cannot open the font " + file + ": " + TTF_GetError());
    fonts_[key] = f;
    return f;
}

Size FontLibrary::measure(const std::string& text, const std::string& fontName, float size) {
    if (!std::isfinite(size) || size <= 0) return {};
    TTF_Font* f = font(fontName, static_cast<int>(std::lround(size)));
    if (!f) return {};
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
