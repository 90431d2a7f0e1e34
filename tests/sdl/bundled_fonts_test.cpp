// The font table: every label's family has one file, the same on the desktop and in the browser
// (which bundles those files), whatever other faces the machine has installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/backend/sdl/font_files.h"
#include "engine/sdl/fonts.h"

namespace {

using engine::sdl::detail::builtInFontTable;
using engine::sdl::detail::parseFontTable;

TEST(BundledFonts, EachListedFamilyIsTheDesktopsFace) {
    const auto& table = builtInFontTable();
    ASSERT_FALSE(table.files.empty());
    engine::sdl::FontLibrary fonts;
    std::set<std::string> names;
    for (const auto& [family, file] : table.files) {
        // The table's own file, never one the machine's font configuration prefers (on a desktop
        // with the URW fonts, fontconfig gives "Courier" to Nimbus Mono PS).
        EXPECT_EQ(fonts.fileFor(family), "/usr/share/fonts/" + file) << family;
        EXPECT_GT(fonts.measure("0123", family, 50).width, 0) << family;
        names.insert(std::filesystem::path(file).filename().string());
    }
    // The browser bundles the files flat, by name: two files of one name would collide there.
    std::set<std::string> files;
    for (const auto& entry : table.files) files.insert(entry.second);
    EXPECT_EQ(names.size(), files.size());
    EXPECT_TRUE(table.files.count("Courier New")) << "the score's font must be listed";
    EXPECT_TRUE(table.files.count("DejaVu Sans")) << "the grown-ups' texts' font must be listed";
    EXPECT_EQ(fonts.fileFor("No Such Face At All"), "/usr/share/fonts/" + table.first);
}

TEST(BundledFonts, TableLinesWithoutAFamilyOrAFileAreSkippedAndTheFirstFileWins) {
    const auto table = parseFontTable(
        "# comment|not.ttf\n"
        "\n"
        "|nofamily.ttf\n"
        "Nofile|\n"
        "no bar at all\n"
        "Mono|a/mono.ttf\r\n"
        "Sans|b/sans.ttf\n"
        "Mono|c/other.ttf");
    EXPECT_EQ(table.files,
              (std::map<std::string, std::string>{{"Mono", "a/mono.ttf"}, {"Sans", "b/sans.ttf"}}));
    EXPECT_EQ(table.first, "a/mono.ttf");
    EXPECT_TRUE(parseFontTable("").files.empty());
}

}  // namespace
