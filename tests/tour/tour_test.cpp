// The scripted tour (tools/tour/tour.script, seed 7), run as ./play.sh runs it with no display:
// it must reach every screen and overlay, hit what it aims at, and leave a screenshot of each
// moment; the pictures shown in the README must still look like what the tour draws.
//
// The tour is played once, by the test tour_en (tests/tour/play_tour.sh), into tour/en of the
// build; these checks read what it left there. ./play.sh with no display writes the same tour
// into out/tour for a look.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(BT_SOURCE_DIR) + "/tools/tour/tour.script";
const std::string kDocShots = std::string(BT_SOURCE_DIR) + "/docs/screenshots";
const std::string kOut = std::string(BT_BINARY_DIR) + "/tour/en";

using bt_test::readFile;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The files named by the script's shot (or dump) commands, in order.
std::vector<std::string> outputsOf(const std::string& command) {
    std::vector<std::string> out;
    const std::regex re("^at [0-9.]+ " + command + " (\\S+)");
    for (const std::string& line : lines(readFile(kScript))) {
        std::smatch m;
        if (std::regex_search(line, m, re)) out.push_back(m[1]);
    }
    return out;
}

struct Surface {
    explicit Surface(const std::string& path) {
        if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
            s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    SDL_Color at(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    SDL_Surface* s = nullptr;
};

// Mean absolute difference per channel, 0 to 255, of two pictures of the same size.
double meanDifference(const Surface& a, const Surface& b) {
    double sum = 0;
    for (int y = 0; y < a.s->h; ++y)
        for (int x = 0; x < a.s->w; ++x) {
            const SDL_Color p = a.at(x, y), q = b.at(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.s->w * a.s->h);
}

class Tour : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string status = readFile(kOut + "/status");
        exitCode = status.empty() ? -1 : std::atoi(status.c_str());
        trace = lines(readFile(kOut + "/trace.jsonl"));
    }
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kOut + "/status"))
            << "no tour in " << kOut << ": run these tests through ctest, whose tour_en plays it";
    }

    // Trace lines of one event kind.
    static std::vector<std::string> events(const std::string& ev) {
        std::vector<std::string> out;
        for (const std::string& l : trace)
            if (l.find("\"ev\":\"" + ev + "\"") != std::string::npos) out.push_back(l);
        return out;
    }
    static int soundCount(const std::string& file) {
        int n = 0;
        for (const std::string& l : events("sound"))
            if (l.find("\"file\":\"" + file + "\"") != std::string::npos) ++n;
        return n;
    }

    static inline int exitCode = -1;
    static inline std::vector<std::string> trace;
};

// One test for what the trace and dumps show, one for the pictures.
TEST_F(Tour, RunsCleanThroughEveryScreenAndOverlay) {
    EXPECT_EQ(exitCode, 0) << readFile(kOut + "/stderr");
    // No error line of the game's, and no sanitizer finding (a sanitizer build may print the
    // suppressions it used, nothing else).
    const std::string err = readFile(kOut + "/stderr");
    EXPECT_EQ(err.find("error"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    EXPECT_TRUE(events("error").empty()) << events("error").front();
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back().find("\"ev\":\"quit\""), std::string::npos) << trace.back();

    std::set<std::string> seen;
    const std::regex name("\"name\":\"([^\"]+)\"");
    for (const std::string& l : events("scene")) {
        std::smatch m;
        if (std::regex_search(l, m, name)) seen.insert(m[1]);
    }
    for (const char* screen : {"main_Screen", "Level_Screen", "card_level", "Puzzle",
                               "Spalling_level", "play_level", "play_area", "Quiz_area"})
        EXPECT_TRUE(seen.count(screen)) << screen;

    // The tour's points are fixed for seed 7; these sounds show that its drags and taps land.
    EXPECT_EQ(soundCount("rightShape.mp3"), 4 + 7 + 1);  // puzzle pieces, spelling letters, quiz
    EXPECT_EQ(soundCount("wrongShape.mp3"), 1);          // the wrong balloon
    EXPECT_EQ(soundCount("ohono.mp3"), 1);               // the wrong quiz answer
    EXPECT_EQ(soundCount("sound_2_2.mp3") >= 1, true);   // the right balloon says its animal
    // Both locked modes asked the host for their advertisement.
    int asked = 0;
    for (const std::string& l : events("host"))
        if (l.find("\"call\":\"ApplovinInterstitial\"") != std::string::npos) ++asked;
    EXPECT_EQ(asked, 2);

    EXPECT_NE(readFile(kOut + "/settings_open.json").find("\"setting_penal\""), std::string::npos);
    EXPECT_NE(readFile(kOut + "/exit_popup.json").find("\"ExitPopoupView\""), std::string::npos);
    // Two back keys on a learning screen: one popup.
    const std::string twice = readFile(kOut + "/exit_popup_over_cards.json");
    const auto first = twice.find("\"ExitPopoupView\"");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(twice.find("\"ExitPopoupView\"", first + 1), std::string::npos);
    // The chooser at the start carries the locks of the puzzle and the balloon game.
    const std::string chooser = readFile(kOut + "/chooser.json");
    std::size_t locks = 0;
    for (auto at = chooser.find("\"LS_Video.png\""); at != std::string::npos;
         at = chooser.find("\"LS_Video.png\"", at + 1))
        ++locks;
    EXPECT_EQ(locks, 2u);
}

// Each animal met is a "progress" event at its moment and a mark in the journal beside the store.
TEST_F(Tour, RecordsEachAnimalMetInTheTraceAndTheJournal) {
    std::vector<std::string> met;
    const std::regex progress(R"re("what":"(\w+)","animal":(\d+))re");
    for (const std::string& l : events("progress")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(l, m, progress)) << l;
        met.push_back(std::string(m[1]) + "." + std::string(m[2]));
    }
    // Two cards, the first puzzle, both words of the first spelling item, the balloon game's
    // animal; the quiz was answered wrong first, which is no mark.
    const std::vector<std::string> expected = {"card.1",     "card.2",     "puzzle.1",
                                               "spelling.1", "spelling.2", "balloon.2"};
    EXPECT_EQ(met, expected);
    const std::string journal = readFile(kOut + "/progress");
    for (const std::string& mark : expected)
        EXPECT_NE(journal.find("\n" + mark + "=true\n"), std::string::npos) << mark << journal;
    EXPECT_EQ(journal.find("quiz."), std::string::npos) << journal;
}

TEST_F(Tour, LeavesAScreenshotOfEveryMomentAndTheReadmeShowsThem) {
    const std::vector<std::string> shots = outputsOf("shot");
    ASSERT_GE(shots.size(), 15u);
    std::string previous;
    for (const std::string& name : shots) {
        SCOPED_TRACE(name);
        const std::string path = kOut + "/" + name;
        Surface shot(path);
        ASSERT_NE(shot.s, nullptr) << "no readable PNG at " << path;
        EXPECT_EQ(shot.s->w, 768);
        EXPECT_EQ(shot.s->h, 1024);
        // A drawn screen, not a blank one: many colours over a coarse grid.
        std::set<Uint32> colours;
        for (int y = 0; y < 1024; y += 32)
            for (int x = 0; x < 768; x += 32) {
                const SDL_Color c = shot.at(x, y);
                colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
            }
        EXPECT_GE(colours.size(), 12u);
        // Each moment differs from the one before it.
        if (!previous.empty()) {
            Surface before(previous);
            ASSERT_NE(before.s, nullptr);
            EXPECT_GT(meanDifference(before, shot), 0.5);
        }
        previous = path;
    }

    // The README's pictures are tour shots; when a screen changes, they must be taken again.
    ASSERT_TRUE(fs::is_directory(kDocShots));
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(kDocShots)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        Surface doc(entry.path().string()), fresh(kOut + "/" + name);
        ASSERT_NE(doc.s, nullptr);
        ASSERT_NE(fresh.s, nullptr) << "the tour takes no shot named " << name;
        ASSERT_EQ(doc.s->w, fresh.s->w);
        ASSERT_EQ(doc.s->h, fresh.s->h);
        EXPECT_LT(meanDifference(doc, fresh), 1.0)
            << "docs/screenshots/" << name
            << " is stale: run ./play.sh with no display and copy out/tour/" << name << " over it";
        ++compared;
    }
    EXPECT_GE(compared, 4);
}

}  // namespace
