// The font library opens each file's face once and sets it to each size asked for: what it
// measures and draws at a size must be what a face opened fresh at that size gives, whatever
// sizes the face held before.

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/sdl/font_files.h"
#include "engine/sdl/fonts.h"

namespace {

using engine::sdl::FontLibrary;
using engine::sdl::detail::builtInFontTable;

// The families of the table, one for each file.
std::vector<std::string> oneFamilyPerFile() {
    std::vector<std::string> families;
    std::set<std::string> files;
    for (const auto& [family, file] : builtInFontTable().files)
        if (files.insert(file).second) families.push_back(family);
    return families;
}

// A text drawn as the renderer draws it: white, blended, wrapped at `wrap` pixels when over 0.
SDL_Surface* draw(TTF_Font* font, const char* text, int wrap) {
    TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    const SDL_Color white{255, 255, 255, 255};
    return wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text, white, static_cast<Uint32>(wrap))
                    : TTF_RenderUTF8_Blended(font, text, white);
}

bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    const auto row = static_cast<std::size_t>(a->w) * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch, row) != 0)
            return false;
    return true;
}

TEST(FontLibrary, AFaceSetToASizeMeasuresAndDrawsAsOneOpenedAtThatSize) {
    FontLibrary fonts;
    fonts.openAhead();
    // The score's and the grown-ups' sizes, and what a scaled window or a dense screen makes of
    // them; visited up, down and back, so that each size follows a larger and a smaller one.
    const std::vector<int> sizes{50, 22, 30, 36, 44, 63, 12, 75, 100, 25, 150, 37, 50, 22, 200};
    struct Text {
        const char* text;
        int wrap;  // pixels at 50 px type; 0: one line
    };
    const Text texts[] = {{"0123456789", 0},
                          {"AVA To Wo yT LT", 0},
                          {"Español, ü, ß, ç, ñ", 0},
                          {"Ask a grown-up to help you here", 400}};
    const auto families = oneFamilyPerFile();
    ASSERT_FALSE(families.empty());
    for (const int px : sizes) {
        for (const std::string& family : families) {
            const std::string file = fonts.fileFor(family);
            TTF_Font* fresh = TTF_OpenFont(file.c_str(), px);
            ASSERT_NE(fresh, nullptr) << file;
            for (const Text& t : texts) {
                const int wrap = t.wrap * px / 50;
                // The library's face serves the measure and the drawing alike.
                TTF_Font* shared = fonts.font(family, px);
                ASSERT_NE(shared, nullptr) << family;
                int sw = 0, sh = 0, fw = 0, fh = 0;
                ASSERT_EQ(TTF_SizeUTF8(shared, t.text, &sw, &sh), 0);
                ASSERT_EQ(TTF_SizeUTF8(fresh, t.text, &fw, &fh), 0);
                EXPECT_EQ(sw, fw) << family << " at " << px << ": " << t.text;
                EXPECT_EQ(sh, fh) << family << " at " << px << ": " << t.text;
                EXPECT_EQ(TTF_FontLineSkip(shared), TTF_FontLineSkip(fresh)) << family << px;
                EXPECT_EQ(TTF_FontAscent(shared), TTF_FontAscent(fresh)) << family << px;
                SDL_Surface* a = draw(shared, t.text, wrap);
                SDL_Surface* b = draw(fresh, t.text, wrap);
                ASSERT_TRUE(a && b);
                EXPECT_TRUE(samePixels(a, b)) << family << " at " << px << ": " << t.text;
                SDL_FreeSurface(a);
                SDL_FreeSurface(b);
                // The next text is measured at the design size first, as a label is.
                ASSERT_NE(fonts.font(family, 50), nullptr);
            }
            TTF_CloseFont(fresh);
        }
    }
}

TEST(FontLibrary, EachFileIsOpenedOnceAheadAndServesEverySize) {
    FontLibrary fonts;
    const std::size_t files = oneFamilyPerFile().size();
    EXPECT_EQ(fonts.openFaces(), 0u) << "nothing is opened before it is needed or asked for";
    fonts.openAhead();
    EXPECT_EQ(fonts.openFaces(), files);
    for (const auto& [family, file] : builtInFontTable().files)
        for (int px = 1; px <= 512; px += 37) {
            EXPECT_NE(fonts.font(family, px), nullptr) << family << " at " << px;
            EXPECT_GT(fonts.measure("0", family, static_cast<float>(px)).width, 0) << family;
        }
    EXPECT_GT(fonts.measure("0", "No Such Face At All", 30).width, 0);
    EXPECT_EQ(fonts.openFaces(), files) << "a size or a family more opens no file again";
}

}  // namespace
