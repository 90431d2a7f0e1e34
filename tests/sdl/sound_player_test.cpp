// The SDL2_mixer player on the dummy audio driver: real MP3s play, a file that is no sound is
// reported once by name and never retried, and nothing stops.

#include "engine/sdl/sound_player.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sdl/sdl_fixture.h"

namespace {

TEST(MixerSoundPlayer, ABrokenSoundIsOneLineNamingItAndTheRestStillPlays) {
    std::vector<std::string> lines;
    engine::sdl::MixerSoundPlayer player([&](const std::string& l) { lines.push_back(l); });
    std::string error;
    if (!player.open(error)) GTEST_SKIP() << "no audio device, not even the dummy one: " << error;

    fixture::TempDir dir;
    const std::string garbage = dir.file("garbage.mp3"), cut = dir.file("cut.mp3");
    std::ofstream(garbage, std::ios::binary) << std::string(3000, '\x5a');
    {
        std::ifstream in(std::string(BT_ASSETS_DIR) + "/bubble_burst.mp3", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 100u);
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, 10);  // a header torn off
    }

    for (const std::string& bad : {garbage, cut}) {
        SCOPED_TRACE(bad);
        lines.clear();
        EXPECT_EQ(player.playEffect(bad, false, 1, 0, 1), 0u);
        EXPECT_EQ(player.playEffect(bad, false, 1, 0, 1), 0u);
        player.preloadEffect(bad);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(bad), std::string::npos) << lines[0];
    }
    lines.clear();
    EXPECT_NE(player.playEffect(std::string(BT_ASSETS_DIR) + "/bubble_burst.mp3", false, 1, 0, 1),
              0u);
    player.stopAllEffects();
    EXPECT_TRUE(lines.empty());
}

}  // namespace
