#include "games/play_level.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> play_level::scene() { return createScene<play_level>(); }
std::unique_ptr<play_level> play_level::create() { return createLayer<play_level>(); }
