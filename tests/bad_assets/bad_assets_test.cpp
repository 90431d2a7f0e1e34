// Damaged asset folders: a truncated picture, an empty sound, a malformed or wrongly typed
// property list and a missing file each give one error line naming the file; the screen is
// still built (placeholders stand in) and keeps answering. The folders are the bundled assets
// linked into a temporary folder, with the damaged files written over the links.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/particle_system.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "games/Puzzle.h"
#include "games/Spalling_level.h"
#include "games/parts/celebration.h"
#include "menus/Level_Screen.h"
#include "menus/main_Screen.h"
#include "tests/support/png_writer.h"
#include "tests/support/read_file.h"
#include "tests/support/screen_fixture.h"

namespace {

namespace fs = std::filesystem;

using bt_test::readFile;

/// The bundled assets as links in a fresh temporary folder; damage replaces single files.
class AssetFolder {
  public:
    // Links stand in for copies, so a folder costs little to build, but a name opened for writing
    // would reach the bundled file behind it. The loop takes the regular files at the top level of
    // the bundle and skips its subfolders.
    AssetFolder() {
        // Two random numbers in the name keep the folders of tests that run at the same time
        // apart.
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("bt-bad-assets-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
        for (const auto& entry : fs::directory_iterator(BT_ASSETS_DIR))
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), path_ / entry.path().filename());
    }
    // The error_code overload reports a failed removal through `ec`; an exception leaving a
    // destructor would end the whole test program. Removing a link leaves its target in place, so
    // the bundled assets survive the cleanup.
    ~AssetFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // The old name has to go first: opening it with `trunc` while it is still a link would follow
    // the link and empty the bundled file. Removing a name that does not exist is no error, so
    // this also creates new files. The stream is a temporary and closes at the end of the
    // statement, so the bytes are on disk before the engine starts.
    void write(const std::string& name, const std::string& bytes) const {
        fs::remove(path_ / name);
        std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    /// Keeps the first `bytes` bytes of the bundled file.
    void truncate(const std::string& name, std::size_t bytes) const {
        // The bytes come from the bundled folder and not from the link, so earlier damage to the
        // same name has no effect. A count beyond the file's size keeps the whole file.
        write(name, readFile(fs::path(BT_ASSETS_DIR) / name).substr(0, bytes));
    }
    /// Keeps the first half of the bundled file.
    void truncateHalf(const std::string& name) const {
        truncate(name, fs::file_size(fs::path(BT_ASSETS_DIR) / name) / 2);
    }
    void remove(const std::string& name) const { fs::remove(path_ / name); }

  private:
    fs::path path_;
};

// Wraps `body` in a well-formed XML declaration and root, so a case built with it is wrong in its
// content and not in its frame.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

/// Error lines that mention `name`.
std::size_t linesNaming(const std::vector<std::string>& lines, const std::string& name) {
    // Counts lines, not mentions: a line that has the name twice counts once. The tests compare
    // this with 1, which catches a fault that goes unreported as well as one reported again and
    // again.
    return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(name) != std::string::npos;
    }));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "  " + l + "\n";
    return out;
}

/// A headless engine over a damaged folder, with the design resolution the game sets.
class BadAssetsTest : public ::testing::Test {
  protected:
    // The level and item numbers are globals that outlive a test, so they are reset on both sides:
    // no test inherits a choice from the one before or leaves one behind.
    BadAssetsTest() { resetSharedState(); }
    ~BadAssetsTest() override { resetSharedState(); }

    /// Starts the engine; call after damaging the folder.
    engine::headless::Harness& start() {
        engine::headless::HarnessOptions o;
        o.design = kDesignSize;
        o.searchPaths = {assets.path()};
        // The new harness is built before the assignment destroys the one held. Tests that start
        // several engines in a loop therefore call `harness.reset()` at the end of each round, so
        // that two never exist together.
        harness = std::make_unique<engine::headless::Harness>(o);
        harness->engine().sceneManager().setDesignResolution({kDesignWidth, kDesignHeight},
                                                             engine::ResolutionPolicy::ExactFit);
        return *harness;
    }

    // Opens `route` and returns its layer, or null when the scene that is now running has no
    // direct child of type T. A null result means the screen was not built, so callers assert on
    // it before going on.
    template <class T>
    T* open(Route route) {
        bt_test::openScreen(*harness, route, 2);
        return screen<T>();
    }

    // Finds the first direct child of the running scene that is a T; deeper nodes are not
    // searched. Null means that no scene runs or that another screen is showing, so tests also use
    // it to ask which screen a tap led to.
    template <class T>
    T* screen() const {
        engine::Scene* scene = harness->engine().sceneManager().getRunningScene();
        if (!scene) return nullptr;
        for (engine::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<T*>(child)) return layer;
        return nullptr;
    }

    // Null covers two cases, a picture that is not in the scene and a node found that is not a
    // sprite. Check the result before reading the texture.
    const engine::Texture* pictureOf(const std::string& name) const {
        auto* sprite = dynamic_cast<engine::Sprite*>(engine::headless::findPicture(
            harness->engine().sceneManager().getRunningScene(), name));
        return sprite ? sprite->texture() : nullptr;
    }

    // Declared before `harness` on purpose: members are destroyed in reverse order, so the engine
    // goes first and the folder it reads from is deleted after it.
    AssetFolder assets;
    std::unique_ptr<engine::headless::Harness> harness;
};

/// A PNG whose header declares `width` × `height` pixels (checksums right) followed by a few rows
/// of data: a decoder that believes the header allocates the whole picture first.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
    auto crc32 = [](const std::string& bytes) {
        return testpng::crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    // PNG stores its numbers with the highest byte first: 30000 is 0x7530 and becomes the bytes 00
    // 00 75 30.
    auto big32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data; mixing these up would get the file refused for its checksum
    // instead of its size.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return big32(std::uint32_t(data.size())) + type + data + big32(crc32(type + data));
    };
    // After the two sizes come 8 bits per channel, colour type 6 (RGBA), and the standard
    // compression, filter and no interlacing. That makes the 13 bytes an IHDR must have: 4 + 4 +
    // 5.
    const std::string ihdr = big32(width) + big32(height) + std::string{8, 6, 0, 0, 0};
    // A stored (uncompressed) deflate block of zero bytes: filter bytes and black pixels.
    const std::string idat =
        std::string{0x78, 0x01, 0x01, 0x00, 0x01, char(0xFF), char(0xFE), 0x00} +
        std::string(4, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

// [SECTION] Pictures and sounds

TEST_F(BadAssetsTest, BrokenAndMissingPicturesAreOneLineEachAndDrawAsPlaceholders) {
    assets.truncateHalf("main_bg_ipad.png");
    // The signature takes 8 bytes, the chunk length and type 4 each and the width 4, which makes
    // 20: the file ends just before the height.
    assets.truncate("main_board.png", 20);  // the signature and a torn header
    assets.write("animals.png", "");
    assets.remove("video.png");
    // At 4 bytes a pixel this header asks for 30000 × 30000 × 4 = 3.6 billion bytes. The header
    // itself is well formed, so its size is the thing to refuse it for.
    assets.write("moreapps.png", pngDeclaring(30000, 30000));
    auto& h = start();
    ASSERT_NE(open<main_Screen>(Route::Main), nullptr);
    // Runs on for 60 frames, so that a fault reported again on each draw would push the counts
    // below past one.
    h.frames(60);

    for (const char* name :
         {"main_bg_ipad.png", "main_board.png", "animals.png", "video.png", "moreapps.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(linesNaming(h.errors(), name), 1u) << joined(h.errors());
        const engine::Texture* t = pictureOf(name);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->placeholder);
        EXPECT_EQ(t->width, engine::TextureCache::kPlaceholderSize);
    }
    // Five damaged files and five lines in total: no intact file is blamed, and no fault adds a
    // second line under another name.
    EXPECT_EQ(h.errors().size(), 5u) << joined(h.errors());
    // The refused picture's line has to state the declared size, which tells this fault apart from
    // a torn file.
    EXPECT_NE(joined(h.errors()).find("30000x30000"), std::string::npos) << joined(h.errors());
    // The titles inside the torn board are still placed and drawn.
    const engine::Texture* title = pictureOf("title_1.png");
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->placeholder);
}

TEST_F(BadAssetsTest, AnEmptyOrMissingSoundIsOneLineAndTheButtonStillWorks) {
    assets.write("play_btn_click.mp3", "");
    assets.remove("button_more.mp3");
    auto& h = start();
    ASSERT_NE(open<main_Screen>(Route::Main), nullptr);
    h.advance(2.0);  // the play button has flown in

    // This point is on the play button once it has come to rest; a tap before the wait above could
    // miss it.
    h.tap({380, 455});
    h.advance(1.0);
    EXPECT_NE(screen<Level_Screen>(), nullptr) << "the play button no longer leads on";
    EXPECT_EQ(linesNaming(h.errors(), "play_btn_click.mp3"), 1u) << joined(h.errors());
    // An empty file never reaches the sound player.
    for (const auto& call : h.backend().soundCalls())
        EXPECT_EQ(call.path.find("play_btn_click.mp3"), std::string::npos) << call.path;

    // Played again on the next screen: no second line.
    h.keyRelease();
    // The key release leads back from the chooser to the main screen. The button flies in again
    // there, so the same two-second wait comes before the second tap.
    h.advance(1.0);
    ASSERT_NE(screen<main_Screen>(), nullptr);
    h.advance(2.0);
    h.tap({380, 455});
    h.advance(1.0);
    // The error list has not been cleared since the start, so a count of one spans both presses.
    EXPECT_EQ(linesNaming(h.errors(), "play_btn_click.mp3"), 1u) << joined(h.errors());
}

// [SECTION] Level data

struct LevelDataCase {
    // Goes into the trace, so a failure inside the loop says which case it came from.
    const char* what;
    std::string file;    // the whole of "GetData.plist"
    std::string expect;  // a piece of the error line, besides the file name
};

// The cases go from the outside in: text that is not XML, an element plists do not have, then
// well-formed lists with the wrong type at the root, at "Image" and at the level and item entries.
// Each level is a different place where a reader could take a type for granted.
std::vector<LevelDataCase> levelDataCases() {
    return {
        {"cut off halfway",
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>Image</key><dict>",
         "not well-formed"},
        {"not XML at all", "\x89PNG\r\n\x1a\n garbage", "not well-formed"},
        {"an empty file", "", ""},
        {"an unknown element", plist("<dict><key>Image</key><blob/></dict>"), "unknown element"},
        {"a root that is an array", plist("<array><string>Image</string></array>"), "Image"},
        {"an \"Image\" that is a string", plist("<dict><key>Image</key><string>x</string></dict>"),
         "Image"},
        {"levels and items that are arrays",
         plist("<dict><key>Image</key><dict><key>level_1_main</key><array/><key>item_1</key><array/"
               "></dict></dict>"),
         "dictionary"},
    };
}

TEST_F(BadAssetsTest, UnreadableLevelDataIsOneLinePerScreenAndTheScreensStillRun) {
    for (const LevelDataCase& c : levelDataCases()) {
        SCOPED_TRACE(c.what);
        assets.write("GetData.plist", c.file);
        auto& h = start();
        // Level 1 and item 1 are the entries that the last case turns into arrays. They are chosen
        // before the screens open, because a screen is built for the number set at that time.
        puzzle_int = 1;
        splling_int = 1;

        ASSERT_NE(open<Puzzle>(Route::Puzzle), nullptr);
        // The drag sends touches to a screen that has no usable level data; it must neither crash
        // nor add a line to the count below.
        h.drag({100, 150}, {384, 512}, 0.3);
        h.advance(1.0);
        EXPECT_EQ(linesNaming(h.errors(), "GetData.plist"), 1u) << joined(h.errors());
        EXPECT_NE(joined(h.errors()).find(c.expect), std::string::npos) << joined(h.errors());

        // Each screen reports the fault for itself, so the list is emptied to count the spelling
        // screen on its own.
        h.errors().clear();
        ASSERT_NE(open<Spalling_level>(Route::Spelling), nullptr);
        h.drag({100, 150}, {384, 512}, 0.3);
        h.advance(1.0);
        EXPECT_EQ(linesNaming(h.errors(), "GetData.plist"), 1u) << joined(h.errors());
        EXPECT_NE(screen<Spalling_level>(), nullptr);
        harness.reset();
    }
}

TEST_F(BadAssetsTest, LevelDataLeavesOfTheWrongTypeAreReportedAndReadAsZero) {
    // Piece 2's X is a dictionary and the first word's slot 1 an array: where a number belongs.
    std::string pieces;
    // Four pieces, each with X 300 and Y 400, except that piece 2 has a dictionary for X. Its
    // neighbours stay valid, so the single line expected below can come from that one value.
    for (int p = 1; p <= 4; ++p) {
        const std::string x =
            p == 2 ? "<dict><key>X</key><integer>5</integer></dict>" : "<integer>300</integer>";
        pieces += "<key>" + std::to_string(p) + "</key><dict><key>X</key>" + x +
                  "<key>Y</key><integer>400</integer></dict>";
    }
    // An item holds words, a word holds positions and a position holds a letter code. Word 1 has
    // an array at position 1 and the code 3 at position 2; word 2 has the code 4 at position 1.
    assets.write("GetData.plist",
                 plist("<dict><key>Image</key><dict><key>level_1_main</key><dict>" + pieces +
                       "</dict><key>item_1</key><dict><key>1</key><dict><key>1</key><array/>"
                       "<key>2</key><integer>3</integer></dict><key>2</key><dict><key>1</key>"
                       "<integer>4</integer></dict></dict></dict></dict>"));
    auto& h = start();
    puzzle_int = 1;
    splling_int = 1;

    ASSERT_NE(open<Puzzle>(Route::Puzzle), nullptr);
    EXPECT_EQ(linesNaming(h.errors(), "GetData.plist"), 1u) << joined(h.errors());
    // The line must name the key at fault as well as the file, quotes included.
    EXPECT_NE(joined(h.errors()).find("\"X\""), std::string::npos) << joined(h.errors());

    h.errors().clear();
    ASSERT_NE(open<Spalling_level>(Route::Spelling), nullptr);
    EXPECT_EQ(linesNaming(h.errors(), "GetData.plist"), 1u) << joined(h.errors());
    h.advance(2.0);
    EXPECT_NE(screen<Spalling_level>(), nullptr);
}

TEST_F(BadAssetsTest, AnAbsurdLetterCodeLeavesItsSlotEmptyWithOneLineAndNoOverflow) {
    // Letter codes are small; the largest int times ten does not fit an int.
    assets.write("GetData.plist",
                 plist("<dict><key>Image</key><dict><key>item_1</key><dict><key>1</key><dict>"
                       "<key>1</key><integer>2147483647</integer><key>2</key><integer>3</integer>"
                       "</dict><key>2</key><dict><key>1</key><string>99999999999</string></dict>"
                       "</dict></dict></dict>"));
    auto& h = start();
    splling_int = 1;
    auto* layer = open<Spalling_level>(Route::Spelling);
    ASSERT_NE(layer, nullptr);
    // One line for the item, naming both positions.
    EXPECT_EQ(linesNaming(h.errors(), "2147483647"), 1u) << joined(h.errors());
    EXPECT_EQ(linesNaming(h.errors(), "GetData.plist"), 1u) << joined(h.errors());
    // With one line in total, the separate counts of one prove that the same line holds the bad
    // value, the file name and the place.
    EXPECT_EQ(h.errors().size(), 1u) << joined(h.errors());
    // The second bad code, 99999999999, is written as a string and is also beyond a 32-bit int.
    // Its position has to appear even though another word's code was refused as well.
    EXPECT_EQ(linesNaming(h.errors(), "word \"2\" position 1"), 1u) << joined(h.errors());
    h.drag({100, 150}, {384, 512}, 0.3);
    h.advance(2.0);
    EXPECT_NE(screen<Spalling_level>(), nullptr);
}

// [SECTION] Particles

struct ParticleCase {
    const char* what;
    // Takes the folder as const because the folder's methods change files on disk, not the object.
    std::function<void(const AssetFolder&)> damage;
    // A borrowed pointer: the last case points into `texture`, which must outlive the list of
    // cases.
    const char* named;  // the file the line names
};

TEST_F(BadAssetsTest, ABrokenParticleFileGivesAnEmptyBurstAndOneLine) {
    const std::string good = readFile(fs::path(BT_ASSETS_DIR) / "fruit.plist");
    // Works for elements without children. With `<key>speed</key><real>10</real>`, `open` is the
    // start of `<real>` and `close` is just past `</real>`, so the value takes the place of the
    // whole element. A key that is not found gives an empty string.
    auto replaceValue = [good](const std::string& key, const std::string& value) {
        // The element after <key>KEY</key>, whatever it is, becomes `value`.
        const std::string k = "<key>" + key + "</key>";
        const std::size_t at = good.find(k);
        if (at == std::string::npos) return std::string();
        const std::size_t open = good.find('<', at + k.size());
        const std::size_t close = good.find('>', good.find("</", open)) + 1;
        return good.substr(0, open) + value + good.substr(close);
    };
    // If a key were missing from the bundled file, its case would write an empty file and test a
    // different fault without notice, so the keys are checked up front.
    ASSERT_FALSE(replaceValue("maxParticles", "<integer>1</integer>").empty());
    ASSERT_FALSE(replaceValue("textureFileName", "<string>x</string>").empty());
    // Reads the picture's name out of the plist, so the last case follows the bundled data. The 8
    // added is the length of `<string>`.
    const std::string texture = [&] {
        const std::string k = "<key>textureFileName</key>";
        const std::size_t open = good.find("<string>", good.find(k)) + 8;
        return good.substr(open, good.find("</string>", open) - open);
    }();

    // The lambdas capture `good` and `texture` by reference, so both must stay alive until the
    // loop below has run.
    const std::vector<ParticleCase> cases = {
        {"missing", [](const AssetFolder& a) { a.remove("fruit.plist"); }, "fruit.plist"},
        {"cut off",
         [&](const AssetFolder& a) { a.write("fruit.plist", good.substr(0, good.size() / 2)); },
         "fruit.plist"},
        {"an array at the root",
         [](const AssetFolder& a) {
             a.write("fruit.plist", plist("<array><integer>1</integer></array>"));
         },
         "fruit.plist"},
        {"maxParticles a dictionary",
         [&](const AssetFolder& a) {
             a.write("fruit.plist", replaceValue("maxParticles", "<dict/>"));
         },
         "fruit.plist"},
        {"speed a word",
         [&](const AssetFolder& a) {
             a.write("fruit.plist", replaceValue("speed", "<string>fast</string>"));
         },
         "fruit.plist"},
        {"textureFileName an array",
         [&](const AssetFolder& a) {
             a.write("fruit.plist", replaceValue("textureFileName", "<array/>"));
         },
         "fruit.plist"},
        {"its picture truncated", [&](const AssetFolder& a) { a.truncateHalf(texture); },
         texture.c_str()},
    };
    for (const ParticleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the damage of the case before: the plist is whole again and the picture is a link
        // again. The picture's name is removed first because `create_symlink` throws if it is
        // taken.
        assets.write("fruit.plist", good);
        fs::remove(assets.file(texture));
        fs::create_symlink(fs::path(BT_ASSETS_DIR) / texture, assets.file(texture));
        c.damage(assets);
        auto& h = start();
        auto* layer = open<Puzzle>(Route::Puzzle);
        ASSERT_NE(layer, nullptr);
        // Drops whatever opening the screen reported, so the counts below belong to the burst
        // alone.
        h.errors().clear();

        // Asks for the burst directly instead of playing a right drop. The caller gets a particle
        // system even when its file cannot be read, so game code has something to hold.
        engine::ParticleSystem* burst = layer->celebration.correctDropBurst({384, 512});
        ASSERT_NE(burst, nullptr);
        h.advance(3.0);
        EXPECT_TRUE(burst->isFinished());
        EXPECT_EQ(linesNaming(h.errors(), c.named), 1u) << joined(h.errors());
        EXPECT_EQ(h.errors().size(), 1u) << joined(h.errors());
        // Every right drop bursts again: the same fault is not said twice.
        layer->celebration.correctDropBurst({100, 100});
        h.advance(1.0);
        EXPECT_EQ(h.errors().size(), 1u) << joined(h.errors());
        harness.reset();
    }
}

// [SECTION] The game binary

const std::string kBinary = std::string(BT_BINARY_DIR) + "/app/bramble-tots";

TEST_F(BadAssetsTest, TheGameStartsOnADamagedFolderWithOneLinePerFileAndRunsToTheEnd) {
    // The binary is built separately from this test; without it there is nothing to run, which
    // counts as skipped and not as failed.
    if (!fs::exists(kBinary)) GTEST_SKIP() << "no game binary at " << kBinary;
    assets.truncateHalf("main_bg_ipad.png");
    assets.remove("animals.png");
    assets.write("play_btn_click.mp3", "");
    assets.write("GetData.plist", "<plist><dict><key>Image</key>");
    assets.write("fruit.plist", plist("<array/>"));
    // The script, trace, store and error output all go into the temporary folder and vanish with
    // it.
    const std::string script = assets.file("tour.script");
    // Main screen, the play button, the chooser; back to the main screen; play again.
    std::ofstream(script) << "at 2 tap 380 455\nat 3 key\nat 5 tap 380 455\nat 6 quit\n";
    const std::string trace = assets.file("trace.jsonl"), err = assets.file("stderr");
    // The single quotes keep paths with spaces in one piece. Error output goes to a file so that
    // its lines can be counted, and the fixed seed makes runs repeatable.
    const std::string cmd = "'" + kBinary + "' --headless --seed 3 --script '" + script +
                            "' --trace '" + trace + "' --store '" + assets.file("store") +
                            "' --assets '" + assets.path() + "' 2>'" + err + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    // `std::system` returns a wait status, not an exit code, so it has to be taken apart with
    // these macros.
    ASSERT_TRUE(WIFEXITED(status)) << "the game did not exit on its own";
    // The status is that of the shell, which can report a game killed by a signal as an ordinary
    // exit with 128 plus the signal, such as 139 for SIGSEGV. Asking for 0 catches that too.
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(err);

    std::vector<std::string> lines;
    std::istringstream in(readFile(err));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // All three belong to the main screen, which the tour visits twice, and the play button is
    // tapped both times. One line each therefore also means that the second visit adds none.
    for (const char* name : {"main_bg_ipad.png", "animals.png", "play_btn_click.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(linesNaming(lines, name), 1u) << readFile(err);
    }
    const std::string events = readFile(trace);
    // The trace must show that the tap reached the chooser, that errors are recorded there as well
    // as on stderr, and that the run got as far as the scripted quit.
    EXPECT_NE(events.find(R"("ev":"scene","name":"Level_Screen")"), std::string::npos);
    EXPECT_NE(events.find(R"("ev":"error","text":)"), std::string::npos);
    EXPECT_NE(events.find(R"("ev":"quit")"), std::string::npos);
}

}  // namespace
