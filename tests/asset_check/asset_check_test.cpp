// The checker finds every kind of damage in a pack, and reads MP3 frames and plist integers right.

#include "asset_check.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "plist_reader.h"

namespace fs = std::filesystem;
using asset_check::walkMp3Frames;

namespace {

// A copy of the bundled pack in a fresh temporary folder, removed afterwards.
class PackCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("bt_asset_check_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::copy(BT_ASSETS_DIR, dir_, fs::copy_options::recursive);
        fs::remove_all(dir_ / "lang");  // the language packs have a test of their own
    }
    void TearDown() override { fs::remove_all(dir_); }

    void truncate(const std::string& name, std::uintmax_t size) {
        fs::resize_file(dir_ / name, size);
    }

    // Edits a plist in place through `edit(root <dict>)`.
    template <typename Edit>
    void editPlist(const std::string& name, Edit edit) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((dir_ / name).c_str()));
        edit(doc.child("plist").child("dict"));
        ASSERT_TRUE(doc.save_file((dir_ / name).c_str()));
    }

    // The value element of `key` in a <dict>.
    static pugi::xml_node value(pugi::xml_node dict, const char* key) {
        for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
            if (std::string(k.text().get()) == key) return k.next_sibling();
        return {};
    }

    fs::path dir_;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(PackCopy, ReportsEveryDamageInOneListAndFails) {
    fs::remove(dir_ / "card_text_5.png");
    truncate("splling_3.png", 40);
    truncate("sound_2_4.mp3", fs::file_size(dir_ / "sound_2_4.mp3") - 50);  // inside the last frame
    editPlist("GetData.plist", [](pugi::xml_node root) {
        pugi::xml_node image = value(root, "Image");
        pugi::xml_node level1 = value(image, "level_1_main");
        pugi::xml_node lastKey = level1.last_child().previous_sibling();
        level1.remove_child(level1.last_child());
        level1.remove_child(lastKey);
        value(value(value(image, "level_2_main"), "1"), "X").text().set("2000");
        value(value(value(image, "item_1"), "1"), "1").text().set("27");
    });
    editPlist("fruit.plist", [](pugi::xml_node root) {
        value(root, "textureFileName").text().set("nothing.png");
    });
    {
        SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, 800, 20, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(wide, nullptr);
        ASSERT_EQ(IMG_SavePNG(wide, (dir_ / "bollon_1.png").c_str()), 0);
        SDL_FreeSurface(wide);
    }

    std::ostringstream out;
    EXPECT_EQ(asset_check::runAssetCheck(dir_, out), 1);
    std::vector<std::string> got = lines(out.str());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "8 problems in " + dir_.string());
    got.pop_back();
    const std::vector<std::string> wanted_starts = {
        "card_text_5.png: missing",
        "splling_3.png: not a readable picture",
        "sound_2_4.mp3: not a readable MP3 (truncated",
        "GetData.plist: level_1_main: has 3 pieces, a level needs 4 to 6",
        "GetData.plist: level_2_main: piece 1 at (2000, ",
        "splling_27.png: missing",  // the letter code of item_1 word 1 slot 1 has no tile
        "fruit.plist: textureFileName names \"nothing.png\", which is missing",
        "bollon_1.png: 800 px wide",
    };
    ASSERT_EQ(got.size(), wanted_starts.size()) << out.str();
    for (const std::string& start : wanted_starts)
        EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                                [&](const std::string& l) { return l.rfind(start, 0) == 0; }))
            << "no line starting with: " << start << "\n"
            << out.str();
}

// A language pack is checked through the base pack: what it lacks falls through, what it holds
// must be sound, and its letter codes need tiles in the pack or the base.
TEST_F(PackCopy, ChecksEachLanguagePackThroughTheBasePack) {
    const fs::path pack = dir_ / "lang" / "es";
    fs::create_directories(pack);
    fs::copy(fs::path(BT_ASSETS_DIR) / "lang" / "es", pack, fs::copy_options::recursive);
    {
        std::ostringstream out;
        EXPECT_EQ(asset_check::runAssetCheck(dir_, out), 0) << out.str();
    }
    fs::remove(pack / "card_text_1.png");  // falls through to the base pack's
    fs::resize_file(pack / "sound_1_2.mp3", 30);
    editPlist("lang/es/GetData.plist", [](pugi::xml_node root) {
        value(value(value(value(root, "Image"), "item_2"), "1"), "1").text().set("99");
        value(value(value(value(root, "Image"), "level_4_main"), "2"), "Y").text().set("300");
    });
    std::ostringstream out;
    EXPECT_EQ(asset_check::runAssetCheck(dir_, out), 1);
    const std::vector<std::string> got = lines(out.str());
    ASSERT_EQ(got.size(), 4u) << out.str();
    EXPECT_EQ(got[0].rfind("lang/es: sound_1_2.mp3: not a readable MP3", 0), 0u) << got[0];
    EXPECT_EQ(got[1], "lang/es: splling_99.png: missing");
    EXPECT_EQ(got[2],
              "lang/es: GetData.plist: level_4_main: the pieces' places differ from the base "
              "pack's (regenerate the pack)");
}

TEST(AssetCheck, MissingFolderIsOneProblem) {
    const auto problems = asset_check::checkAssets("/nonexistent/bt_assets");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("not a folder"), std::string::npos);
}

// MPEG-2 layer III, 48 kbit/s, 22050 Hz, no padding: 156-byte frames of 576 samples.
std::vector<unsigned char> frames(int count) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < count; ++i) {
        const unsigned char header[4] = {0xFF, 0xF3, 0x60, 0xC4};
        bytes.insert(bytes.end(), header, header + 4);
        bytes.resize(bytes.size() + 152, 0x55);
    }
    return bytes;
}

TEST(Mp3Frames, WalksChainedFramesAndRejectsDamage) {
    std::vector<unsigned char> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5};
    const auto ten = frames(10);
    tagged.insert(tagged.end(), ten.begin(), ten.end());
    auto truncated = frames(10);
    truncated.resize(truncated.size() - 10);
    auto broken = frames(10);
    broken[156 * 4] = 0x00;

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool ok;
        std::size_t frames;
        const char* problem;
    };
    const Case cases[] = {
        {"plain frames", frames(10), true, 10, ""},
        {"after an ID3v2 tag", tagged, true, 10, ""},
        {"truncated last frame", truncated, false, 9, "truncated"},
        {"broken header mid-stream", broken, false, 4, "broken frame at byte 624"},
        {"too few frames", frames(2), false, 2, "only 2 frames"},
        {"no frames at all", std::vector<unsigned char>(500, 0x20), false, 0,
         "no MPEG audio frame"},
        {"empty file", {}, false, 0, "no MPEG audio frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = walkMp3Frames(c.bytes);
        EXPECT_EQ(info.ok, c.ok);
        EXPECT_EQ(info.frames, c.frames);
        EXPECT_EQ(info.problem.rfind(c.problem, 0), 0u) << info.problem;
        if (c.ok) {
            EXPECT_NEAR(info.seconds, 10 * 576 / 22050.0, 1e-9);
        }
    }
}

// A file nested far deeper than any data file is refused with a clear line; reading it by
// recursion once overflowed the stack and crashed the checker.
TEST(PlistReader, RefusesNestingBeyondAnyDataFile) {
    const fs::path file = fs::temp_directory_path() / "bt_asset_check_deep.plist";
    for (const int depth : {200, 1'000'000}) {
        SCOPED_TRACE(depth);
        {
            std::ofstream out(file, std::ios::binary);
            out << "<?xml version=\"1.0\"?><plist version=\"1.0\">";
            for (int i = 0; i < depth; ++i) out << "<array>";
            for (int i = 0; i < depth; ++i) out << "</array>";
            out << "</plist>";
        }
        std::string error;
        const auto root = asset_check::readPlist(file.string(), error);
        if (depth <= 256) {
            EXPECT_TRUE(root) << error;
        } else {
            EXPECT_FALSE(root);
            EXPECT_EQ(error, "nested deeper than 256 levels");
        }
    }
    fs::remove(file);
}

TEST(PlistReader, LeafIntegersReadAsTheGameReadsThem) {
    const std::pair<const char*, long long> cases[] = {
        {"12", 12}, {"-3", -3}, {"+7", 7}, {"0", 0}, {"abc", 0}, {"42px", 42}, {"", 0}, {" 5", 5},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(asset_check::leadingInt(text), want) << text;
}

}  // namespace
