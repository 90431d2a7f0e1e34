#include "games/play_area.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> play_area::scene() { return createScene<play_area>(); }
std::unique_ptr<play_area> play_area::create() { return createLayer<play_area>(); }
