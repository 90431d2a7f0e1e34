#include "games/Puzzle.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> Puzzle::scene() { return createScene<Puzzle>(); }
std::unique_ptr<Puzzle> Puzzle::create() { return createLayer<Puzzle>(); }
