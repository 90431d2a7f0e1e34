// The browser build's bundled fonts: every family it lists is the face fontconfig gives the
// desktop for that family, so text measures and draws the same in both.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/sdl/fonts.h"

namespace {

TEST(BundledFonts, EachListedFamilyIsTheDesktopsFace) {
    std::ifstream in(std::string(BT_SOURCE_DIR) + "/web/fonts/fonts.txt");
    ASSERT_TRUE(in) << "web/fonts/fonts.txt is missing";
    engine::sdl::FontLibrary fonts;
    std::string line;
    int families = 0;
    bool courierNew = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << line;
        const std::string family = line.substr(0, bar), file = line.substr(bar + 1);
        EXPECT_EQ(std::filesystem::path(fonts.fileFor(family)).filename().string(), file) << family;
        courierNew = courierNew || family == "Courier New";
        ++families;
    }
    EXPECT_GT(families, 0);
    EXPECT_TRUE(courierNew) << "the score's font must be bundled";
}

}  // namespace
