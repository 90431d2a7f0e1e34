// The SDL2_mixer player on the dummy audio driver: real MP3s play, a file that is no sound is
// reported once by name and never retried, a sound too long for an effect is refused, and
// nothing stops.

#include "engine/sdl/sound_player.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sdl/sdl_fixture.h"
#include "tests/support/read_file.h"
#include "tests/support/silent_wav.h"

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
        const std::string bytes =
            bt_test::readFile(std::string(BT_ASSETS_DIR) + "/bubble_burst.mp3");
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

TEST(MixerSoundPlayer, TheDeviceRestsWhileNothingPlaysAndWakesForTheNextEffect) {
    std::vector<std::string> lines;
    engine::sdl::MixerSoundPlayer player([&](const std::string& l) { lines.push_back(l); });
    std::string error;
    if (!player.open(error)) GTEST_SKIP() << "no audio device, not even the dummy one: " << error;
    constexpr double rest = engine::sdl::MixerSoundPlayer::kRestAfterSeconds;
    const std::string sound = std::string(BT_ASSETS_DIR) + "/bubble_burst.mp3";

    player.rest(10.0);
    player.rest(10.0 + rest / 2);
    EXPECT_FALSE(player.resting()) << "quiet for less than the rest time";
    player.rest(10.0 + rest);
    EXPECT_TRUE(player.resting());
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 0) << "the device is still open";

    // Settings made while it rests hold once it is open again; the effect plays at once.
    player.setEffectsVolume(0.5f);
    player.stopAllEffects();
    ASSERT_NE(player.playEffect(sound, false, 1, 0, 1), 0u);
    EXPECT_FALSE(player.resting());
    EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // Playing keeps it open however long; a clock that goes back starts the wait again.
    player.rest(100.0);
    player.rest(100.0 + 2 * rest);
    EXPECT_FALSE(player.resting());
    player.stopAllEffects();
    player.rest(50.0);
    player.rest(40.0);
    player.rest(40.0 + rest / 2);
    EXPECT_FALSE(player.resting());
    player.rest(40.0 + rest);
    EXPECT_TRUE(player.resting());
    EXPECT_TRUE(lines.empty());
}

TEST(MixerSoundPlayer, ASoundTooLongForAnEffectIsRefusedWhateverItsFormat) {
    std::vector<std::string> lines;
    engine::sdl::MixerSoundPlayer player([&](const std::string& l) { lines.push_back(l); });
    std::string error;
    if (!player.open(error)) GTEST_SKIP() << "no audio device, not even the dummy one: " << error;
    fixture::TempDir dir;
    // The pack's pop, about 0.24 s, over and over: a longer MP3 of the same kind.
    const std::string pop = bt_test::readFile(std::string(BT_ASSETS_DIR) + "/bubble_burst.mp3");
    auto repeated = [&](int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += pop;
        return out;
    };
    struct Case {
        const char* file;
        std::string bytes;
        bool plays;
    };
    const Case cases[] = {
        {"mp3_24s.mp3", repeated(100), true},
        {"mp3_35s.mp3", repeated(150), false},
        {"wav_40s.mp3", bt_test::silentWav(40), false},
        {"ogg_40s.mp3",
         bt_test::readFile(std::string(BT_SOURCE_DIR) + "/tests/sdl/data/silence_40s.ogg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_GT(c.bytes.size(), 1000u);
        const std::string path = dir.file(c.file);
        std::ofstream(path, std::ios::binary) << c.bytes;
        lines.clear();
        EXPECT_EQ(player.playEffect(path, false, 1, 0, 1) != 0, c.plays);
        player.stopAllEffects();
        if (c.plays) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(path + ": it lasts "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("more than the 30.0 s"), std::string::npos) << lines[0];
        }
    }
}

}  // namespace
