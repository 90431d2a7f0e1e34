#include "games/card_level.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> card_level::scene() { return createScene<card_level>(); }
std::unique_ptr<card_level> card_level::create() { return createLayer<card_level>(); }
