// Scripted headless runs on a test scene: timing of input, store writes, shots, dumps, the
// trace, the ways a run ends, and a fade that ignores input.

#include "engine/sdl/script_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/key_value_store.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "engine/trace_json.h"
#include "runner/probe.h"
#include "sdl/sdl_fixture.h"

using engine::sdl::RunHooks;
using engine::sdl::RunOptions;
using engine::sdl::RunResult;
using engine::sdl::ScriptPlayer;

namespace {

// Gives the lines without their newlines. A file that cannot be opened gives an empty list, so
// callers check for that before they use back().
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives each test a fresh folder, trace and engine. A test puts a scene from probeScene() on the
// engine, then calls play(), and reads what happened from seen, the trace file and the files under
// out.
class ScriptRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::solidPng(dir.file("red.png"), 64, 64, {255, 0, 0, 255});
        fixture::solidPng(dir.file("white.png"), 64, 64, {255, 255, 255, 255});
        // Plain text is enough for the sound, as these tests look only at the trace of its being
        // played.
        std::ofstream(dir.file("pop.mp3")) << "not decoded headless";
        std::string error;
        // Opened before the engine is built, because the engine is handed a plain pointer to it.
        trace = engine::JsonLinesTrace::open(dir.file("trace.jsonl"), error);
        ASSERT_TRUE(trace) << error;
        run = std::make_unique<fixture::SdlEngine>(dir.path(), trace.get());
    }

    // A scene of one probe layer over a white background with a red picture at (100, 100).
    std::unique_ptr<engine::Scene> probeScene(const char* name = "ProbeLayer") {
        auto scene = engine::Scene::create();
        auto probeLayer = std::make_unique<probe::ProbeLayer>(seen, name);
        EXPECT_TRUE(probeLayer->init());
        auto bg = engine::Sprite::create("white.png");
        bg->setPosition(384, 512);
        // The picture is 64 × 64, so 12 × 64 = 768 and 16 × 64 = 1024: centred at (384, 512), it
        // covers the whole screen.
        bg->setScale(12, 16);
        probeLayer->add(std::move(bg));
        auto red = engine::Sprite::create("red.png");
        red->setPosition(100, 100);
        probeLayer->add(std::move(red), 1);
        // The scene owns the layer; this pointer is only a way in for the tests and holds as long
        // as the scene does. Another call points it at the newer layer.
        layer = scene->add(std::move(probeLayer));
        return scene;
    }

    // Parses the text and plays it to the end on the current engine. The player lives only for
    // this call, so hooks may refer to the calling test's locals.
    RunResult play(const std::string& text, RunHooks hooks = {}) {
        std::string error;
        auto script = engine::script::parse(text, error);
        EXPECT_TRUE(script) << error;
        RunOptions options;
        options.shotsDir = dir.file("out");
        ScriptPlayer player(run->engine, run->backend.fontLibrary(), *script, std::move(hooks),
                            options);
        return player.runHeadless();
    }

    // Members are destroyed in reverse order, so the engine in run goes before the trace it points
    // to, and the folder goes last.
    fixture::TempDir dir;
    std::unique_ptr<engine::JsonLinesTrace> trace;
    std::unique_ptr<fixture::SdlEngine> run;
    std::vector<probe::Seen> seen;
    probe::ProbeLayer* layer = nullptr;
};

TEST_F(ScriptRunnerTest, PlaysATinySessionAndTracesIt) {
    run->engine.sceneManager().runWithScene(probeScene());
    layer->sound = "pop.mp3";
    const RunResult r = play(
        "at 0.5 tap 384 512\n"
        "at 1 store AllowApplovin true\n"
        "at 1 key\n"
        "at 1.5 shot frames/s.png\n"
        "at 1.5 dump d.json\n"
        "at 2 drag 0 0 100 100 0.25\n");

    EXPECT_EQ(r.end, RunResult::End::ScriptDone);
    // The drag begins at 2 and lasts 0.25 s, and one more second follows: 3.25 s, or 195 frames at
    // 60 a second.
    EXPECT_NEAR(r.seconds, 3.25, 1e-9);  // one second after the drag ends
    EXPECT_EQ(r.frames, 195u);
    EXPECT_EQ(r.failedOutputs, 0);

    // The tap: began in the frame starting at 0.5, ended three frames (0.05 s) later.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].what, "began");
    EXPECT_EQ(seen[0].at, engine::Vec2(384, 512));
    EXPECT_EQ(seen[1].what, "ended");
    EXPECT_NEAR(seen[1].time - seen[0].time, 0.05, 1e-6);
    EXPECT_EQ(seen[2].what, "key");
    // The drag gives one move a frame: 0.25 × 60 = 15. The tap gives none.
    EXPECT_EQ(probe::count(seen, "moved"), 15u);
    EXPECT_EQ(seen.back().what, "ended");
    EXPECT_EQ(seen.back().at, engine::Vec2(100, 100));

    EXPECT_TRUE(run->engine.store().getBool("AllowApplovin"));

    SDL_Surface* shot = IMG_Load(dir.file("out/frames/s.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 768);
    EXPECT_EQ(shot->h, 1024);
    // Converted so that the bytes stand as red, green, blue, alpha whatever format the PNG loaded
    // as; pixel() below depends on that order. Rows are stepped by pitch, which may be more than
    // four bytes a pixel.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
    auto pixel = [&](int x, int y) {
        const auto* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    };
    // The engine counts y upwards and the image counts it downwards, so the picture at y = 100 is
    // found in row 924.
    EXPECT_TRUE(fixture::near(pixel(100, 1024 - 100), 255, 0, 0));
    EXPECT_TRUE(fixture::near(pixel(400, 400), 255, 255, 255));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);

    std::ifstream dump(dir.file("out/d.json"));
    std::stringstream dumped;
    dumped << dump.rdbuf();
    EXPECT_NE(dumped.str().find("\"class\": \"ProbeLayer\""), std::string::npos);
    EXPECT_NE(dumped.str().find("\"picture\": \"red.png\""), std::string::npos);

    // The trace's clock is the script's: the touch of 0.5 is handled in the frame ending 0.517.
    const auto lines = readLines(dir.file("trace.jsonl"));
    ASSERT_FALSE(lines.empty());
    bool sound = false, store = false;
    for (const auto& l : lines) {
        sound = sound || (l.find("\"ev\":\"sound\"") != std::string::npos &&
                          l.find("\"t\":0.517") != std::string::npos &&
                          l.find("pop.mp3") != std::string::npos);
        // The store write bears its own time, 1.000, and not that of the frame's end as the sound
        // does.
        store = store || (l.find("\"ev\":\"store\"") != std::string::npos &&
                          l.find("AllowApplovin") != std::string::npos &&
                          l.find("\"t\":1.000") != std::string::npos);
    }
    EXPECT_TRUE(sound);
    EXPECT_TRUE(store);
    // The script has no quit line, yet the trace closes with exactly one such event, at the time
    // the run ended.
    EXPECT_EQ(lines.back(), R"({"t":3.250,"ev":"quit"})");
    EXPECT_EQ(trace->count("quit"), 1u);
}

TEST_F(ScriptRunnerTest, QuitEndsTheRunAtOnce) {
    run->engine.sceneManager().runWithScene(probeScene());
    // The lines at 5 are traps: if anything after the quit were played, seen would not be empty or
    // the late shot would exist.
    const RunResult r = play("at 0.2 quit\nat 5 tap 1 1\nat 5 shot late.png\n");
    EXPECT_EQ(r.end, RunResult::End::Quit);
    EXPECT_NEAR(r.seconds, 0.2, 1e-9);
    // 0.2 × 60 = 12 frames, without the extra second that follows a script which simply runs out.
    EXPECT_EQ(r.frames, 12u);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/late.png")));
    EXPECT_EQ(readLines(dir.file("trace.jsonl")).back(), R"({"t":0.200,"ev":"quit"})");
}

TEST_F(ScriptRunnerTest, EndsWhenTheApplicationEnds) {
    run->engine.sceneManager().runWithScene(probeScene());
    layer->endOnKey = true;
    const RunResult r = play("at 0.5 key\nat 10 shot late.png\n");
    EXPECT_EQ(r.end, RunResult::End::ApplicationEnded);
    // The key is handled within a frame or so of 0.5, so the bound leaves room for that but not
    // for the extra second, let alone the shot at 10.
    EXPECT_LT(r.seconds, 0.6);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/late.png")));
}

TEST_F(ScriptRunnerTest, EmptyScriptRunsOneSecond) {
    run->engine.sceneManager().runWithScene(probeScene());
    const RunResult r = play("# nothing\n");
    EXPECT_EQ(r.end, RunResult::End::ScriptDone);
    // With no steps, only the closing second is left: 60 frames.
    EXPECT_EQ(r.frames, 60u);
}

TEST_F(ScriptRunnerTest, HooksBlockInputAndHearBackgroundAndForeground) {
    run->engine.sceneManager().runWithScene(probeScene());
    std::vector<std::pair<std::string, double>> calls;
    bool blocked = true;
    RunHooks hooks;
    // Returning true keeps the event from the scene. The flag drops once the clock passes 1.0,
    // between the two taps, so the first is swallowed whole and the second arrives whole.
    hooks.takeInput = [&](const engine::InputEvent&) { return blocked; };
    hooks.update = [&](double) {
        if (run->engine.time() > 1.0) blocked = false;
    };
    hooks.enterBackground = [&] { calls.emplace_back("background", run->engine.time()); };
    hooks.enterForeground = [&] { calls.emplace_back("foreground", run->engine.time()); };
    play("at 0.5 tap 10 10\nat 1.5 tap 20 20\nat 2 background\nat 3 foreground\n",
         std::move(hooks));
    ASSERT_EQ(seen.size(), 2u);  // only the second tap came through
    EXPECT_EQ(seen[0].at, engine::Vec2(20, 20));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "background");
    EXPECT_EQ(calls[1].first, "foreground");
    // The hook may be called up to one frame away from the scripted time; the tiny extra term
    // absorbs rounding.
    EXPECT_NEAR(calls[0].second, 2.0, 1.0 / 60 + 1e-9);
}

TEST_F(ScriptRunnerTest, ThePlayerKeepsItsOwnScriptWhenTheCallersIsGone) {
    run->engine.sceneManager().runWithScene(probeScene());
    std::unique_ptr<ScriptPlayer> player;
    {
        std::string error;
        auto script = engine::script::parse(
            "at 0.1 store AllowApplovin true\nat 0.2 drag 5 5 50 50 0.1\n", error);
        ASSERT_TRUE(script) << error;
        // The parsed script dies at the end of this block, before the run starts. Steps point to
        // their script lines, so a player that merely referred to the caller's script would read
        // freed memory.
        player = std::make_unique<ScriptPlayer>(run->engine, run->backend.fontLibrary(), *script,
                                                RunHooks{}, RunOptions{});
    }
    player->runHeadless();
    EXPECT_TRUE(run->engine.store().getBool("AllowApplovin"));
    // Both kinds of line are checked: the store line needs its name kept, and the drag its two
    // places. The drag gives 0.1 × 60 = 6 moves.
    EXPECT_EQ(probe::count(seen, "moved"), 6u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().at, engine::Vec2(50, 50));
}

TEST_F(ScriptRunnerTest, AShotThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    run->engine.sceneManager().runWithScene(probeScene());
    // A plain file already has the name of the output folder, so the folder cannot be made and the
    // shot has nowhere to go.
    std::ofstream(dir.file("out")) << "a file where the folder should be";
    const RunResult r = play("at 0.1 shot s.png\nat 0.2 tap 5 5\n");
    EXPECT_EQ(r.failedOutputs, 1);
    EXPECT_EQ(probe::count(seen, "began"), 1u);
}

// A headless run ends as a window does: the store written out, so a flag whose flush failed
// (another game held the lock) is saved then; a last flush that fails too counts as a failed
// output (the binary's exit 1).
TEST_F(ScriptRunnerTest, TheRunEndsWithTheStoreWrittenAndAFailedLastWriteCounts) {
    const std::string store = dir.file("flags.store");
    // Assigning the new engine directly would build it while the old one was still alive; the
    // reset destroys the old one first.
    run.reset();  // one engine at a time
    run = std::make_unique<fixture::SdlEngine>(dir.path(), trace.get(), store);
    run->engine.sceneManager().runWithScene(probeScene());
    run->engine.store().setBool("AllowApplovin", true);  // its own flush failed
    EXPECT_EQ(play("at 0.2 tap 384 512\n").failedOutputs, 0);
    // A second store object reads the file afresh, so this checks what reached the disk and not
    // what the running engine remembers.
    EXPECT_EQ(engine::KeyValueStore(store, run->engine.log()).values(),
              (std::map<std::string, bool>{{"AllowApplovin", true}}));

    // Opened without O_CREAT: the lock file must already be there from the earlier write, and the
    // check on the next line stops the test if it is not.
    const int held = ::open((store + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock ties a lock to the opened file and not to the process, so this handle shuts out the
    // engine's own even though both are in one program.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // another game writing for longer than the wait
    run->engine.store().setBool("rectads", true);
    // The script is the same as in the run that had no failures, so the held lock is what makes
    // the difference.
    EXPECT_EQ(play("at 0.2 tap 384 512\n").failedOutputs, 1);
    ::close(held);
    // Read after the lock is let go: the flag set while it was held never reached the file.
    EXPECT_FALSE(engine::KeyValueStore(store, run->engine.log()).getBool("rectads"));
}

TEST_F(ScriptRunnerTest, AFadeIgnoresInputUntilItIsOver) {
    // A log of its own for the new scene, so a tap that goes to the wrong scene shows up in the
    // wrong list.
    std::vector<probe::Seen> seenB;
    run->engine.sceneManager().runWithScene(probeScene("SceneA"));
    run->engine.step(1.0 / 60);
    auto sceneB = engine::Scene::create();
    // Built by hand because probeScene() would record into seen, the old scene's log.
    auto b = std::make_unique<probe::ProbeLayer>(seenB, "SceneB");
    ASSERT_TRUE(b->init());
    auto bg = engine::Sprite::create("white.png");
    bg->setPosition(384, 512);
    bg->setScale(12, 16);
    b->add(std::move(bg));
    sceneB->add(std::move(b));
    run->engine.sceneManager().replaceSceneWithFade(std::move(sceneB), 1.0);

    // The fade takes 1 s, so the taps at 0.1 and 0.8 fall in its first and second halves and the
    // one at 1.5 after it. Neither scene may hear the first two.
    play(
        "at 0.1 tap 300 300\n"
        "at 0.5 shot mid.png\n"
        "at 0.8 tap 300 300\n"
        "at 1.5 tap 400 400\n"
        "at 1.6 shot after.png\n"
        "at 1.6 dump after.json\n");
    EXPECT_TRUE(seen.empty());    // the old scene got nothing during the fade
    // One tap makes two entries, its beginning and its end.
    ASSERT_EQ(seenB.size(), 2u);  // the new one only the tap after it
    EXPECT_EQ(seenB[0].at, engine::Vec2(400, 400));

    auto centre = [&](const char* file) {
        SDL_Surface* s = IMG_Load(dir.file(std::string("out/") + file).c_str());
        EXPECT_NE(s, nullptr);
        // A missing shot has already failed the test above; the empty colour only lets the helper
        // return without touching a null surface.
        if (!s) return SDL_Color{};
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        // Row 512 and column 384 are the middle of the 768 × 1024 picture, at four bytes a pixel.
        const auto* p = static_cast<const Uint8*>(rgba->pixels) + 512 * rgba->pitch + 384 * 4;
        SDL_Color c{p[0], p[1], p[2], p[3]};
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(s);
        return c;
    };
    EXPECT_LT(centre("mid.png").r, 100);  // white under a nearly opaque black cover
    EXPECT_TRUE(fixture::near(centre("after.png"), 255, 255, 255));
    std::ifstream dump(dir.file("out/after.json"));
    std::stringstream dumped;
    dumped << dump.rdbuf();
    // The dump after the fade must show the new scene as the one in place.
    EXPECT_NE(dumped.str().find("SceneB"), std::string::npos);
}

}  // namespace
