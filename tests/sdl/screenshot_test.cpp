// Screenshots written whole or not at all: a full disk or a failing close leaves no truncated
// picture under the name.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "engine/sdl/renderer.h"
#include "sdl/sdl_fixture.h"
#include "tests/support/failing_file_ops.h"

using engine::sdl::Offscreen;

TEST(Screenshot, IsAWholePngOrNothingUnderItsName) {
    fixture::TempDir dir;
    Offscreen offscreen(32, 16, nullptr, {32, 16});
    ASSERT_TRUE(offscreen.ok());
    std::string error;
    ASSERT_TRUE(offscreen.savePng(dir.file("shots/good.png"), error)) << error;
    SDL_Surface* back = IMG_Load(dir.file("shots/good.png").c_str());
    ASSERT_NE(back, nullptr) << IMG_GetError();
    EXPECT_EQ(back->w, 32);
    SDL_FreeSurface(back);

    // A full disk can show at either call: buffered bytes may reach the disk only on close, so
    // writes that succeeded prove nothing yet.
    for (const char* call : {"write", "close"}) {
        SCOPED_TRACE(call);
        fixture::FailingOps full(call, ENOSPC);
        // Both rounds expect the same text, so a message left from the write round would let a
        // silent close round pass.
        error.clear();
        EXPECT_FALSE(offscreen.savePng(dir.file("shots/full.png"), error, &full));
        EXPECT_EQ(error, "cannot write the screenshot " + dir.file("shots/full.png") +
                             ": No space left on device");
        EXPECT_FALSE(std::filesystem::exists(dir.file("shots/full.png")));
        // Counts the entries directly in shots: good.png makes 1, and a partial file left under
        // any other name would make it 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("shots")), {}), 1);
    }
}
