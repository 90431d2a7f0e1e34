#include "games/Quiz_area.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> Quiz_area::scene() { return createScene<Quiz_area>(); }
std::unique_ptr<Quiz_area> Quiz_area::create() { return createLayer<Quiz_area>(); }
