#include "app/game_application.h"

#include <cstdlib>  // says whether the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/game_constants.h"
#include "app/route.h"
#include "app/texts.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/sound.h"

namespace {
// The effects the screens' taps play, asked for ahead at start: the window and the page decode
// them between the first frames, where each one's first tap would decode it in its own frame.
constexpr const char* kTapEffects[] = {
    "play_btn_click.mp3", "levelButtonClick.mp3", "button_more.mp3", "button-17.mp3",   "arrow.mp3",
    "rightShape.mp3",     "wrongShape.mp3",       "ohono.mp3",       "bubble_burst.mp3"};
}  // namespace

bool GameApplication::applicationDidFinishLaunching() {
    auto& scenes = engine::engine().sceneManager();
    // The design size first: the view is sized for it.
    scenes.setDesignResolution(kDesignSize, engine::ResolutionPolicy::ExactFit);
    if (!scenes.hasView()) scenes.createView(uiText("window.title"));
    scenes.setDisplayStats(false);
    scenes.setAnimationInterval(1.0 / 60.0);
    auto& audio = engine::engine().audio();
    audio.setMusicVolume(0.2f);
    audio.setEffectsVolume(1.0f);
    for (const char* effect : kTapEffects) audio.preloadEffect(effect);
    scenes.runWithScene(routeScene(Route::Main));
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::engine().sceneManager().stopAnimation();
    engine::engine().audio().pauseMusic();
}

void GameApplication::applicationWillEnterForeground() {
    engine::engine().sceneManager().startAnimation();
    engine::engine().audio().resumeMusic();
}

GameApplication* gameStartHook() {
    if (engine::Engine::hasCurrent()) {
        engine::engine().platform().debugLog("main", "Bramble Tots library loaded");
    }
    return new GameApplication();
}

void setUpHeaps() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}
