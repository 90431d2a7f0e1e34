// The checker finds every kind of damage in a pack, reads MP3 frames right and judges plist
// leaves as the game reads them.

#include "asset_check.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>

#include "layout_check.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using asset_check::walkMp3Frames;

namespace {

// A copy of the bundled pack in a fresh temporary folder, removed afterwards.
class PackCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("bt_asset_check_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
        pugi::xml_node level3 = value(image, "level_3_main");  // six pieces: a seventh
        const pugi::xml_node sixth = level3.last_child();
        level3.append_copy(sixth.previous_sibling()).text().set("7");
        level3.append_copy(sixth);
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
    EXPECT_EQ(got.back(), "10 problems in " + dir_.string());
    got.pop_back();
    const std::vector<std::string> wanted_starts = {
        "card_text_5.png: missing",
        "splling_3.png: not a readable picture",
        "sound_2_4.mp3: not a readable MP3 (truncated",
        "GetData.plist: level_1_main: has 3 pieces, a level needs 4 to 6",
        "GetData.plist: level_2_main: piece 1 at (2000, ",
        "GetData.plist: level_3_main: has 7 pieces, a level needs 4 to 6",
        "splling_27.png: missing",  // the letter code of item_1 word 1 slot 1 has no tile
        "GetData.plist: item_1 word 1: spells ?ION, but the card of animal 1 says LION",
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
    ASSERT_EQ(got.size(), 5u) << out.str();
    EXPECT_EQ(got[0].rfind("lang/es: sound_1_2.mp3: not a readable MP3", 0), 0u) << got[0];
    EXPECT_EQ(got[1], "lang/es: splling_99.png: missing");
    EXPECT_EQ(got[2].rfind("lang/es: GetData.plist: item_2 word 1: spells ?", 0), 0u) << got[2];
    EXPECT_EQ(got[3],
              "lang/es: GetData.plist: level_4_main: the pieces' places differ from the base "
              "pack's (regenerate the pack)");
}

// The spelling game spells each animal's card word: the item's own animal's, or the one a word's
// "animal" entry names; anything else is one line naming both words.
TEST_F(PackCopy, EachSpeltWordIsItsAnimalsCardWord) {
    struct Case {
        const char* what;
        std::vector<int> codes;  // item 1's upper word, slots 1..7
        const char* animal;      // its "animal" entry, or nullptr for none
        const char* problem;     // the one line expected, or nullptr
    };
    const Case cases[] = {
        {"its own animal's word", {12, 9, 15, 14, 0, 0, 0}, nullptr, nullptr},
        {"another animal's word, named", {4, 15, 7, 0, 0, 0, 0}, "3", nullptr},
        {"another animal's word, not named",
         {4, 15, 7, 0, 0, 0, 0},
         nullptr,
         "GetData.plist: item_1 word 1: spells DOG, but the card of animal 1 says LION"},
        {"a near word",
         {12, 9, 15, 14, 19, 0, 0},
         nullptr,
         "GetData.plist: item_1 word 1: spells LIONS, but the card of animal 1 says LION"},
        {"the named animal's card says otherwise",
         {12, 9, 15, 14, 0, 0, 0},
         "3",
         "GetData.plist: item_1 word 1: spells LION, but the card of animal 3 says DOG"},
        {"no such animal",
         {12, 9, 15, 14, 0, 0, 0},
         "19",
         "GetData.plist: item_1 word 1: names animal 19, not 1 to 18"},
    };
    const fs::path data = dir_ / "GetData.plist";
    const fs::path saved = dir_ / "GetData.saved";
    fs::copy_file(data, saved);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(saved, data, fs::copy_options::overwrite_existing);
        editPlist("GetData.plist", [&](pugi::xml_node root) {
            pugi::xml_node word = value(value(value(root, "Image"), "item_1"), "1");
            for (int slot = 1; slot <= 7; ++slot)
                value(word, std::to_string(slot).c_str())
                    .text()
                    .set(c.codes[static_cast<std::size_t>(slot - 1)]);
            if (c.animal) {
                word.append_child("key").text().set("animal");
                word.append_child("integer").text().set(c.animal);
            }
        });
        const std::vector<std::string> got = asset_check::checkAssets(dir_);
        if (c.problem)
            EXPECT_EQ(got, std::vector<std::string>{c.problem});
        else
            EXPECT_EQ(got, std::vector<std::string>{});
    }
    fs::copy_file(saved, data, fs::copy_options::overwrite_existing);
    fs::remove(dir_ / "Words.plist");
    EXPECT_EQ(asset_check::checkAssets(dir_), std::vector<std::string>{"Words.plist: missing"});
}

// Every text of the base pack's English Texts.plist is in each pack, in the pack's own file.
TEST_F(PackCopy, APackLacksNoTextOfTheBasePack) {
    auto texts = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        for (const auto& [key, text] : entries)
            xml += std::string("<key>") + key + "</key><string>" + text + "</string>";
        return xml + "</dict></plist>\n";
    };
    auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    write(dir_ / "Texts.plist", texts({{"language.name", "English"},
                                       {"gate.ask", "Tap {digits}"},
                                       {"page.loading", "Loading"}}));
    write(dir_ / "lang/aa/Texts.plist",
          texts({{"page.loading", "Cargando"}, {"language.name", "Aa"}, {"gate.ask", "Toca"}}));
    write(dir_ / "lang/bb/Texts.plist", texts({{"language.name", "Bb"}, {"gate.ask", ""}}));
    fs::create_directories(dir_ / "lang/cc");
    EXPECT_EQ(asset_check::checkAssets(dir_),
              (std::vector<std::string>{
                  "lang/bb: Texts.plist: no text for gate.ask, page.loading",
                  "lang/cc: Texts.plist: missing (every text of the base pack's is needed in the "
                  "pack's language)"}));
}

// A name that waits before it starts is one line; one that starts just within the limit passes
// (both fixtures sit within 10 ms of it, measured as sox measures them).
TEST_F(PackCopy, ReportsANameThatStartsLate) {
    const fs::path fixtures = fs::path(BT_SOURCE_DIR) / "tests/asset_check/fixtures";
    fs::copy_file(fixtures / "late_name.mp3", dir_ / "sound_1_4.mp3",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures / "prompt_name.mp3", dir_ / "sound_1_7.mp3",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(asset_check::checkAssets(dir_),
              std::vector<std::string>{
                  "sound_1_4.mp3: starts after 0.16 s of silence, a name starts within 0.15 s"});
}

// Sounds that clip, a recording far quieter than the others, an effect as loud as the speech
// and one far below it are each one line; the rest of the pack is even and stays silent.
TEST_F(PackCopy, ReportsClippingAndUnevenLoudness) {
    const fs::path fixtures = fs::path(BT_SOURCE_DIR) / "tests/asset_check/fixtures";
    for (const auto& [fixture, over] : {std::pair{"clipped_call.mp3", "sound_2_3.mp3"},
                                        std::pair{"quiet_name.mp3", "sound_1_5.mp3"},
                                        std::pair{"quiet_effect.mp3", "rightShape.mp3"},
                                        std::pair{"loud_effect.mp3", "wrongShape.mp3"}})
        fs::copy_file(fixtures / fixture, dir_ / over, fs::copy_options::overwrite_existing);

    const std::vector<std::string> got = asset_check::checkAssets(dir_);
    const std::vector<std::string> wanted_starts = {
        "sound_2_3.mp3: peaks at -0.",
        "sound_1_5.mp3: RMS -3",
        "rightShape.mp3: RMS -3",  // 15 dB under the speech: lost under it
        "wrongShape.mp3: RMS -1",
    };
    ASSERT_EQ(got.size(), wanted_starts.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].rfind(wanted_starts[i], 0), 0u) << got[i];
}

// [SECTION] Layout

// One picture of a hand-made scene dump: its box is x, y, w, h in design units (y up).
struct Pic {
    std::string picture;
    double x, y, w, h;
    std::vector<Pic> children = {};
};

// A picture named "label:TEXT" stands for a text label of that text in that box.
std::string dumpOf(const Pic& p) {
    std::ostringstream out;
    if (p.picture.rfind("label:", 0) == 0)
        out << R"({"kind": "label", "text": ")" << p.picture.substr(6) << R"(", "visible": true, )";
    else
        out << R"({"kind": "picture", "picture": ")" << p.picture << R"(", "visible": true, )";
    out << R"("opacity": 255, "z": 1, "rotation": 0, "box": [)" << p.x << ", " << p.y << ", " << p.w
        << ", " << p.h << R"(], "children": [)";
    for (std::size_t i = 0; i < p.children.size(); ++i)
        out << (i ? ", " : "") << dumpOf(p.children[i]);
    out << "]}";
    return out.str();
}

// A scene of one screen layer of class `screen` holding `pictures` in drawing order.
std::string sceneOf(const std::string& screen, const std::vector<Pic>& pictures) {
    std::string out = R"({"kind": "scene", "visible": true, "opacity": 255, "z": 0, "box": )"
                      R"([0, 0, 768, 1024], "children": [{"kind": "layer", "class": ")" +
                      screen + R"(", "visible": true, "opacity": 255, "z": 0, "children": [)";
    for (std::size_t i = 0; i < pictures.size(); ++i) out += (i ? ", " : "") + dumpOf(pictures[i]);
    return out + "]}]}";
}

// Each kind of layout fault, shown by the smallest scene that has it, is one line naming the
// pictures; the same scenes set right pass. Pictures are the bundled ones.
TEST(LayoutCheck, FindsEachKindOfFaultInASceneDump) {
    const Pic board{"levle_board.png", 89, 1, 600, 980};  // centred at x 389
    // A locked mode: the button, its darkened copy, and the badge on the copy.
    const auto locked = [](double badgeDx) {
        return std::vector<Pic>{
            {"level_2.png", 151, 532, 490, 150},
            {"level_2.png", 151, 532, 490, 150, {{"LS_Video.png", 151 + badgeDx, 532, 490, 150}}}};
    };
    struct Case {
        const char* what;
        std::string screen;
        std::vector<Pic> pictures;
        const char* problem;    // the start of the first line expected; "" for none
        std::size_t lines = 1;  // how many lines are expected then
    };
    std::vector<Case> cases = {
        {"a button covered by another",
         "card_level",
         {{"next button.png", 600, 40, 100, 100}, {"back button.png", 560, 40, 100, 100}},
         "covered.json: next button.png covered by back button.png",
         2},  // and their touch areas overlap
        // English spelling item 1 as it was: the tile's box took the note button's top.
        {"a tile whose touch area overlaps a button's, their pixels apart",
         "Spalling_level",
         {{"spalling_sound_btn1.png", 589, 523, 72, 84}, {"splling_9.png", 539, 589, 92, 92}},
         "touch.json: the touch areas of spalling_sound_btn1.png and splling_9.png overlap "
         "(18 px)"},
        {"the same tile where it waits now",
         "Spalling_level",
         {{"spalling_sound_btn1.png", 589, 523, 72, 84}, {"splling_9.png", 539, 609, 92, 92}},
         ""},
        {"buttons side by side",
         "card_level",
         {{"next button.png", 600, 40, 100, 100}, {"back button.png", 490, 40, 100, 100}},
         ""},
        {"a button cut by the window's edge",
         "card_level",
         {{"next button.png", 690, 40, 100, 100}},
         "cut.json: next button.png cut by the window's edge by"},
        {"a lock badge over the label", "Level_Screen", locked(200),
         "lock.json: LS_Video.png over the label of level_2.png"},
        {"a lock badge over the icon", "Level_Screen", locked(0), ""},
        {"a mode button off the board's centre line",
         "Level_Screen",
         {board, {"level_5.png", 149, 23, 490, 150}},
         "centre.json: level_5.png 20 px off the centre line of levle_board.png"},
        {"a mode button on it", "Level_Screen", {board, {"level_5.png", 129, 23, 490, 150}}, ""},
        // The balloon game's score: a label at (730, 850) on a plate painted in the backdrop.
        {"a score on its plate",
         "play_area",
         {{"play_area_bg_ipad.png", 0, 0, 768, 1024}, {"label:3", 607.5, 834, 245, 32}},
         ""},
        {"a score whose plate runs off the window",
         "play_area",
         {{"play_area_bg_ipad.png", 30, 0, 768, 1024}, {"label:3", 637.5, 834, 245, 32}},
         "plate.json: label '3': its plate in play_area_bg_ipad.png is cut by the window's edge"},
        {"a balloon over a button",
         "Puzzle",
         {{"next button.png", 600, 40, 100, 100}, {"balloon1.png", 570, 20, 120, 160}},
         "flying.json: next button.png covered by balloon1.png"},
        {"a balloon over a balloon, half out of the window",
         "Puzzle",
         {{"balloon1.png", 700, 900, 120, 160}, {"balloon2.png", 690, 890, 120, 160}},
         ""},
    };
    const char* files[] = {"covered", "touch",  "touch", "covered", "cut",    "lock",  "lock",
                           "centre",  "centre", "plate", "plate",   "flying", "flying"};
    // A folder of this process's own: other test runs on the machine use the same names.
    const fixture::TempDir folder;
    const fs::path dir = fs::path(folder.path()) / "bt_layout_check_cases";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / (std::string(files[i]) + ".json"))
            << sceneOf(cases[i].screen, cases[i].pictures);
        const std::vector<std::string> got = asset_check::checkLayout(dir, BT_ASSETS_DIR);
        if (*cases[i].problem == '\0') {
            EXPECT_TRUE(got.empty()) << ::testing::PrintToString(got);
        } else {
            ASSERT_EQ(got.size(), cases[i].lines) << ::testing::PrintToString(got);
            EXPECT_EQ(got[0].rfind(cases[i].problem, 0), 0u) << got[0];
        }
    }
    fs::remove_all(dir);
}

// A dump that is broken, wrongly typed or nested without end is one clear line, never a crash.
TEST(LayoutCheck, RefusesABrokenDumpWithOneLine) {
    const std::pair<std::string, const char*> cases[] = {
        {"{\"kind\": \"scene\", \"children\": [", "broken.json: not a scene dump"},
        {R"({"kind": "picture", "picture": "video.png", "box": ["a", 0, 1, 1]})",
         "broken.json: not a scene dump"},
        {R"({"kind": "scene", "children": [{"kind": "layer", "z": "front", "children": []}]})",
         "broken.json: not a scene dump"},
        {std::string(100000, '[') + std::string(100000, ']'),
         "broken.json: nested deeper than any scene dump"},
    };
    // A folder of this process's own: other test runs on the machine use the same names.
    const fixture::TempDir folder;
    const fs::path dir = fs::path(folder.path()) / "bt_layout_check_broken";
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(line);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "broken.json") << text;
        EXPECT_THAT(asset_check::checkLayout(dir, BT_ASSETS_DIR), ::testing::ElementsAre(line));
    }
    fs::remove_all(dir);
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

// The start a gapless decoder leaves out: LAME's tag frame (576 samples at 22050 Hz) and the
// codec's delay its tag records (576 + 529); frames without a tag frame give none.
TEST(Mp3Frames, ReadsTheStartAGaplessDecoderSkips) {
    std::ifstream in(fs::path(BT_SOURCE_DIR) / "tests/asset_check/fixtures/late_name.mp3",
                     std::ios::binary);
    const std::vector<unsigned char> lame{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const auto tagged = walkMp3Frames(lame);
    ASSERT_TRUE(tagged.ok) << tagged.problem;
    EXPECT_EQ(tagged.sampleRate, 22050);
    EXPECT_EQ(tagged.gaplessSkip, 576u + 576u + 529u);
    EXPECT_EQ(tagged.samples, tagged.frames * 576);
    EXPECT_EQ(walkMp3Frames(frames(10)).gaplessSkip, 0u);
}

// A leaf is judged as the game converts it: "<integer> 5</integer>" reads as 0 there (no blanks
// before the digits), so a first slot written that way leaves the word starting with a gap.
TEST_F(PackCopy, LeafIntegersAreJudgedAsTheGameReadsThem) {
    editPlist("GetData.plist", [](pugi::xml_node root) {
        value(value(value(value(root, "Image"), "item_1"), "1"), "1").text().set(" 12");
    });
    const std::string word = "GetData.plist: item_1 word 1: slot ";
    EXPECT_THAT(
        asset_check::checkAssets(dir_),
        ::testing::ElementsAre(
            word + "2 holds a letter after an empty slot",
            word + "3 holds a letter after an empty slot",
            word + "4 holds a letter after an empty slot",
            "GetData.plist: item_1 word 1: spells ION, but the card of animal 1 says LION"));
}

}  // namespace
