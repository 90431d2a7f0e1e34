/*
 * Asks fontconfig which file best matches a family name and returns its path, or an empty string
 * when no match or path comes back.
 */
#include <fontconfig/fontconfig.h>

#include "font_files.h"

namespace engine::sdl::detail {

std::string findFontFile(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FcFontMatch expects a pattern that has been through both substitutions.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        // The path belongs to match, so it is copied before match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

void releaseFontFiles() {
    FcFini();
}

}  // namespace engine::sdl::detail
