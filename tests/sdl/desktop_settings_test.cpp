// The desktop settings file: what a window run remembers, read back; files that are not what
// they should be give the defaults and one line, never a hang or a crash.

#include "engine/sdl/desktop_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

using engine::sdl::DesktopSettings;
using engine::sdl::loadDesktopSettings;
using engine::sdl::saveDesktopSettings;

namespace {

TEST(DesktopSettings, WhatIsSavedComesBack) {
    fixture::TempDir dir;
    const std::string path = dir.file("config/bramble-tots/desktop.conf");  // folders made
    DesktopSettings s;
    s.placed = true;
    s.x = -40;
    s.y = 25;
    s.width = 600;
    s.height = 800;
    s.volume = 35;
    s.muted = true;
    std::string error, warning;
    ASSERT_TRUE(saveDesktopSettings(path, s, error)) << error;
    const DesktopSettings back = loadDesktopSettings(path, warning);
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_TRUE(back.placed);
    EXPECT_EQ(back.x, -40);
    EXPECT_EQ(back.y, 25);
    EXPECT_EQ(back.width, 600);
    EXPECT_EQ(back.height, 800);
    EXPECT_EQ(back.volume, 35);
    EXPECT_TRUE(back.muted);
}

TEST(DesktopSettings, AFileThatIsNotRightGivesTheDefaultsAndOneLine) {
    fixture::TempDir dir;
    std::filesystem::create_directories(dir.file("a-folder"));
    ASSERT_EQ(::mkfifo(dir.file("a-fifo").c_str(), 0600), 0);  // would block a plain open
    std::ofstream(dir.file("huge")) << std::string(100000, '#');
    struct Case {
        std::string file;
        bool warns;
    };
    const Case cases[] = {{"missing", false}, {"a-folder", true}, {"a-fifo", true}, {"huge", true}};
    for (const Case& c : cases) {
        std::string warning;
        const DesktopSettings s = loadDesktopSettings(dir.file(c.file), warning);
        EXPECT_EQ(!warning.empty(), c.warns) << c.file << ": " << warning;
        EXPECT_FALSE(s.placed) << c.file;
        EXPECT_EQ(s.volume, 100) << c.file;
        EXPECT_EQ(warning.find('\n'), std::string::npos) << c.file;
    }
}

TEST(DesktopSettings, LinesThatCannotBeReadAreNamedAndTheRestKept) {
    fixture::TempDir dir;
    std::ofstream(dir.file("s")) << "width=500\r\nheight=99999\nvolume=250\n# a note\n"
                                    "muted=yes\nbogus\nvolume=20\n";
    std::string warning;
    const DesktopSettings s = loadDesktopSettings(dir.file("s"), warning);
    EXPECT_EQ(s.width, 500);  // a CRLF line reads as well
    EXPECT_EQ(s.height, 0);   // out of range: left at its default
    EXPECT_EQ(s.volume, 20);  // the readable line wins
    EXPECT_FALSE(s.muted);
    EXPECT_NE(warning.find("(2, 3, 5, 6)"), std::string::npos) << warning;
}

TEST(DesktopSettings, AWriteThatCannotBeDoneIsAnError) {
    fixture::TempDir dir;
    std::ofstream(dir.file("not-a-folder")) << "x";
    std::string error;
    EXPECT_FALSE(saveDesktopSettings(dir.file("not-a-folder/desktop.conf"), {}, error));
    EXPECT_NE(error.find("not-a-folder/desktop.conf"), std::string::npos) << error;
    // Something that is not a regular file in the settings' place is never replaced.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.file("folder"));
    for (const char* name : {"fifo", "folder"}) {
        EXPECT_FALSE(saveDesktopSettings(dir.file(name), {}, error)) << name;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_EQ(std::filesystem::status(dir.file("fifo")).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

}  // namespace
