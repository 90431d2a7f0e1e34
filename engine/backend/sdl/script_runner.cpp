#include "engine/sdl/script_runner.h"

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/key_value_store.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/scene_dump.h"
#include "engine/scene_manager.h"
#include "engine/sdl/input_mapping.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/texture_cache.h"
#include "engine/trace.h"

namespace engine::sdl {

namespace {

// The key code a script's "key" sends: Escape, the desktop's back key.
constexpr int kScriptKeyCode = SDLK_ESCAPE;
// Frames start at whole multiples of the frame time; this absorbs the rounding of those sums.
constexpr double kTimeSlack = 1e-9;

void enterBackground(const RunHooks& hooks) {
    if (hooks.enterBackground)
        hooks.enterBackground();
    else if (Application* app = Application::instance())
        app->applicationDidEnterBackground();
}

void enterForeground(const RunHooks& hooks) {
    if (hooks.enterForeground)
        hooks.enterForeground();
    else if (Application* app = Application::instance())
        app->applicationWillEnterForeground();
}

}  // namespace

// [SECTION] Script player

ScriptPlayer::ScriptPlayer(Engine& engine, FontLibrary& fonts, script::Script script,
                           RunHooks hooks, RunOptions options)
    : engine_(engine),
      fonts_(fonts),
      hooks_(std::move(hooks)),
      options_(options),
      timeline_(std::move(script), options.frame) {
    end_ = timeline_.lastTime() + options_.tail;
    engine_.trace().setClock(&clock_);
}

ScriptPlayer::~ScriptPlayer() {
    engine_.trace().setClock(nullptr);
}

void ScriptPlayer::input(const InputEvent& event) {
    ++inputs_;
    if (hooks_.takeInput && hooks_.takeInput(event)) return;
    engine_.pushInput(event);
}

void ScriptPlayer::toBackground() {
    enterBackground(hooks_);
}

void ScriptPlayer::toForeground() {
    enterForeground(hooks_);
}

std::string ScriptPlayer::outputPath(const std::string& name) const {
    if (options_.shotsDir.empty() || std::filesystem::path(name).is_absolute()) return name;
    return (std::filesystem::path(options_.shotsDir) / name).string();
}

void ScriptPlayer::execute(const script::Step& step, std::vector<const script::Line*>& outputs) {
    if (step.isTouch) {
        input(step.touch);
        return;
    }
    const script::Line& line = *step.line;
    switch (line.command) {
        case script::Command::Key:
            input(KeyReleasedEvent{kScriptKeyCode});
            break;
        case script::Command::Background:
            enterBackground(hooks_);
            break;
        case script::Command::Foreground:
            enterForeground(hooks_);
            break;
        case script::Command::Store:
            // As the host side does: write the flag and flush the shared store.
            engine_.store().setBool(line.name, line.value);
            (void)engine_.store().flush();
            break;
        case script::Command::Shot:
        case script::Command::Dump:
            outputs.push_back(&line);
            break;
        case script::Command::Quit:
            quit_ = true;
            break;
        default:
            break;
    }
}

bool ScriptPlayer::shot(const std::string& file, std::string& error) {
    if (!offscreen_) {
        // A picture of the design area at one pixel per design unit.
        const Size design = engine_.sceneManager().getWinSize();
        if (design.width < 1 || design.height < 1) {
            error = "cannot take " + file + ": the game has set no design size";
            return false;
        }
        const int w = static_cast<int>(std::lround(design.width));
        const int h = static_cast<int>(std::lround(design.height));
        offscreen_ = std::make_unique<Offscreen>(
            w, h, &fonts_, Size(static_cast<float>(w), static_cast<float>(h)));
    }
    if (!offscreen_->ok()) {
        error = "cannot make the off-screen renderer for " + file + ": " + SDL_GetError();
        return false;
    }
    engine_.drawFrame(offscreen_->renderer(), hooks_.drawOverlay);
    return offscreen_->savePng(file, error);
}

bool ScriptPlayer::frame(double now, double dt) {
    clock_ = now;
    std::vector<const script::Line*> outputs;
    while (!timeline_.done() && timeline_.nextTime() <= now + kTimeSlack) {
        execute(timeline_.take(), outputs);
        if (quit_) break;
    }
    if (quit_) {
        result_.end = RunResult::End::Quit;
        result_.seconds = now;
        return false;
    }
    clock_ = now + dt;
    engine_.step(dt);
    if (hooks_.update) hooks_.update(dt);
    ++result_.frames;
    result_.seconds = now + dt;
    for (const script::Line* line : outputs) {
        const std::string path = outputPath(line->name);
        std::string error;
        bool ok = true;
        if (line->command == script::Command::Shot) {
            ok = shot(path, error);
        } else if (Scene* scene = engine_.sceneManager().getRunningScene()) {
            ok = writeSceneDump(*scene, path, error,
                                hooks_.overlays ? hooks_.overlays() : std::vector<const Node*>{});
        } else {
            ok = false;
            error = "no running scene to dump into " + path;
        }
        if (!ok) {
            ++result_.failedOutputs;
            engine_.log().error("script:" + std::to_string(line->number) + ": " + error);
        }
    }
    if (engine_.sceneManager().hasEnded()) {
        result_.end = RunResult::End::ApplicationEnded;
        return false;
    }
    if (now + dt >= end_ - kTimeSlack) {
        result_.end = RunResult::End::ScriptDone;
        return false;
    }
    return true;
}

RunResult ScriptPlayer::runHeadless() {
    // No frame here has a display to keep up with: pictures are decoded when asked for, not
    // ahead (and not held beside the ones in use).
    engine_.textures().setAheadBudget(0);
    // Frame k starts at k × frame exactly, so long runs do not drift.
    for (std::uint64_t k = 0;; ++k) {
        const double now = static_cast<double>(k) * options_.frame;
        if (!frame(now, options_.frame)) break;
    }
    // The end of every run alike: the store written out, then the trace's last line. A store
    // left as it was found (said when it was read) is no failure of this write.
    if (!engine_.store().flush() && engine_.store().saving()) result_.failedOutputs += 1;
    if (!engine_.sceneManager().hasEnded()) engine_.trace().emit("quit");  // else it said so
    return result_;
}

}  // namespace engine::sdl
