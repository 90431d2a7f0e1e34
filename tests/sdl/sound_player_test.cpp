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

TEST(MixerSoundPlayer, EffectsAskedForAheadAreDecodedBetweenFramesWhileThereIsTime) {
    std::vector<std::string> lines;
    engine::sdl::MixerSoundPlayer player([&](const std::string& l) { lines.push_back(l); });
    std::string error;
    if (!player.open(error)) GTEST_SKIP() << "no audio device, not even the dummy one: " << error;
    fixture::TempDir dir;
    const std::string pop = std::string(BT_ASSETS_DIR) + "/bubble_burst.mp3";
    const std::string click = std::string(BT_ASSETS_DIR) + "/button-17.mp3";
    const std::string broken = dir.file("broken.mp3");
    std::ofstream(broken, std::ios::binary) << std::string(3000, '\x5a');
    const auto never = [] { return false; };
    const auto always = [] { return true; };

    // Asking decodes nothing; a frame with no time left decodes nothing either.
    player.preloadEffect(pop);
    player.preloadEffect(pop);
    player.preloadEffect(broken);
    player.preloadEffect(click);
    EXPECT_EQ(player.heldBytes(), 0u);
    EXPECT_TRUE(player.decodeAhead(never));
    EXPECT_EQ(player.heldBytes(), 0u);
    // One effect for each time the frame says there is time.
    int allowed = 1;
    EXPECT_TRUE(player.decodeAhead([&] { return allowed-- > 0; }));
    const std::size_t popBytes = player.heldBytes();
    EXPECT_GT(popBytes, 0u);
    // A broken file gives its line when decoded ahead, and only then.
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(player.decodeAhead(always));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(broken), std::string::npos) << lines[0];
    const std::size_t held = player.heldBytes();
    EXPECT_GT(held, popBytes);
    // Played, the decoded effects are taken as they are; asked again, nothing is queued.
    EXPECT_NE(player.playEffect(pop, false, 1, 0, 1), 0u);
    EXPECT_NE(player.playEffect(click, false, 1, 0, 1), 0u);
    EXPECT_EQ(player.playEffect(broken, false, 1, 0, 1), 0u);
    player.stopAllEffects();
    EXPECT_EQ(player.heldBytes(), held);
    player.preloadEffect(pop);
    player.preloadEffect(broken);
    EXPECT_FALSE(player.decodeAhead(never));
    EXPECT_EQ(lines.size(), 1u);

    // The queue is bounded: asks past it are let go.
    for (std::size_t i = 0; i < engine::sdl::MixerSoundPlayer::kAheadQueue + 10; ++i)
        player.preloadEffect(dir.file("missing_" + std::to_string(i) + ".mp3"));
    lines.clear();
    EXPECT_FALSE(player.decodeAhead(always));
    EXPECT_EQ(lines.size(), engine::sdl::MixerSoundPlayer::kAheadQueue);
}

TEST(MixerSoundPlayer, AClosedDeviceKeepsWhatWaitsToBeDecodedAhead) {
    engine::sdl::MixerSoundPlayer player;
    std::string error;
    if (!player.open(error)) GTEST_SKIP() << "no audio device, not even the dummy one: " << error;
    const std::string pop = std::string(BT_ASSETS_DIR) + "/bubble_burst.mp3";
    player.rest(0.0);
    player.rest(engine::sdl::MixerSoundPlayer::kRestAfterSeconds);
    ASSERT_TRUE(player.resting());
    player.preloadEffect(pop);
    EXPECT_TRUE(player.decodeAhead([] { return true; })) << "decoded with no device";
    EXPECT_EQ(player.heldBytes(), 0u);
    // The next effect opens the device; what waited is decoded then, in its format.
    EXPECT_NE(player.playEffect(std::string(BT_ASSETS_DIR) + "/button-17.mp3", false, 1, 0, 1), 0u);
    EXPECT_FALSE(player.decodeAhead([] { return true; }));
    const std::size_t held = player.heldBytes();
    EXPECT_NE(player.playEffect(pop, false, 1, 0, 1), 0u);
    EXPECT_EQ(player.heldBytes(), held) << "played as decoded ahead";
    player.stopAllEffects();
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
