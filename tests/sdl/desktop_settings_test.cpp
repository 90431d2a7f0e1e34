// The desktop settings file: what a window run remembers, read back; files that are not what
// they should be give the defaults and one line, never a hang or a crash.

#include "engine/sdl/desktop_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file_writer.h"
#include "engine/sdl/sdl_backend.h"
#include "tests/support/read_file.h"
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
    s.fullscreen = true;
    s.language = "es";
    s.kiosk = true;
    s.dailyLimit = 45;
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
    EXPECT_TRUE(back.fullscreen);
    EXPECT_EQ(back.language, "es");
    EXPECT_TRUE(back.kiosk);
    EXPECT_EQ(back.dailyLimit, 45);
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

TEST(DesktopSettings, AChoiceThatIsNoneOfTheGamesIsLeftOut) {
    fixture::TempDir dir;
    std::ofstream(dir.file("s")) << "language=../../etc\nlanguage=ES\ndaily_limit=-5\n"
                                    "daily_limit=100000\nkiosk=1\nlanguage=fr\ndaily_limit=30\n";
    std::string warning;
    const DesktopSettings s = loadDesktopSettings(dir.file("s"), warning);
    EXPECT_EQ(s.language, "fr");
    EXPECT_EQ(s.dailyLimit, 30);
    EXPECT_FALSE(s.kiosk);
    EXPECT_NE(warning.find("(1, 2, 3, 4, 5)"), std::string::npos) << warning;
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

// With no size given the window is the design size scaled down to the display: by the usable
// height less a title bar on a landscape display, by the width on a narrow one; never up, never
// below a quarter. A size remembered from a larger display is scaled down to this one with its
// shape kept.
TEST(DesktopSettings, TheWindowFitsTheDisplayAndARememberedSizeStaysWithinIt) {
    using engine::sdl::SdlBackend;
    struct Case {
        const char* display;
        SDL_Rect usable;
        int fitW, fitH;      // the default window
        int savedW, savedH;  // a size remembered from an earlier start ...
        int keptW, keptH;    // ... as this display takes it
    };
    const Case cases[] = {
        {"large", {0, 0, 1920, 1200}, 768, 1024, 900, 1200, 864, 1152},
        {"landscape laptop", {0, 0, 1366, 720}, 504, 672, 768, 1024, 504, 672},
        {"narrow and tall", {0, 0, 600, 2000}, 600, 800, 900, 1200, 600, 800},
        {"tiny", {0, 0, 200, 150}, 192, 256, 300, 400, 77, 102},
        {"none known", {0, 0, 0, 0}, 768, 1024, 3000, 4000, 3000, 4000},
        {"a window that fits stays", {0, 0, 1920, 1080}, 768, 1024, 450, 600, 450, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        int w = 0, h = 0;
        SdlBackend::fittingWindowSize({768, 1024}, c.usable, w, h);
        EXPECT_EQ(w, c.fitW);
        EXPECT_EQ(h, c.fitH);
        w = c.savedW;
        h = c.savedH;
        SdlBackend::keepWithinDisplay(c.usable, w, h);
        EXPECT_EQ(w, c.keptW);
        EXPECT_EQ(h, c.keptH);
    }
}

// Settings go through the checked writer: a link planted under the temporary name is not
// followed (the file it points at stays, and no link takes the settings' name), and temporary
// files that dead runs left are cleared while a live run's stays.
TEST(DesktopSettings, TheWriterFollowsNoPlantedLinkAndClearsWhatDeadRunsLeft) {
    fixture::TempDir dir, elsewhere;
    const std::string path = dir.file("desktop.conf");
    std::ofstream(elsewhere.file("victim")) << "someone else's file";
    ASSERT_EQ(::symlink(elsewhere.file("victim").c_str(), engine::temporaryFileFor(path).c_str()),
              0);
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string stale = path + ".tmp." + std::to_string(dead);
    const std::string live = path + ".tmp." + std::to_string(::getppid());
    std::ofstream(stale) << "volume=1\n";
    std::ofstream(live) << "volume=2\n";

    DesktopSettings s;
    s.volume = 40;
    std::string error, warning;
    ASSERT_TRUE(saveDesktopSettings(path, s, error)) << error;
    EXPECT_EQ(bt_test::readFile(elsewhere.file("victim")), "someone else's file");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(loadDesktopSettings(path, warning).volume, 40);
    EXPECT_FALSE(std::filesystem::exists(engine::temporaryFileFor(path)));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
}

// When the settings' folder cannot be made, the line gives the reason the folder could not be
// made, not what opening a file in it then said.
TEST(DesktopSettings, AFolderThatCannotBeMadeIsReportedWithItsOwnReason) {
    fixture::TempDir dir;
    struct Case {
        const char* name;
        std::string config;  // stands for $XDG_CONFIG_HOME
        std::string says;
    };
    std::vector<Case> cases;
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("link-to-nothing").c_str()), 0);
    cases.push_back({"a link to nothing in the folder's place", dir.path(),
                     "cannot make the folder " + dir.path() + "/bramble-tots (File exists)"});
    ::rename(dir.file("link-to-nothing").c_str(), dir.file("bramble-tots").c_str());
    if (::geteuid() != 0) {  // root writes into a read-only folder all the same
        std::filesystem::create_directories(dir.file("read-only"));
        ::chmod(dir.file("read-only").c_str(), 0555);
        cases.push_back({"a read-only config folder", dir.file("read-only"),
                         "cannot make the folder " + dir.file("read-only") +
                             "/bramble-tots (Permission denied)"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(saveDesktopSettings(c.config + "/bramble-tots/desktop.conf", {}, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
