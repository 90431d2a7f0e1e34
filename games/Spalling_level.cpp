#include "games/Spalling_level.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> Spalling_level::scene() { return createScene<Spalling_level>(); }
std::unique_ptr<Spalling_level> Spalling_level::create() { return createLayer<Spalling_level>(); }
