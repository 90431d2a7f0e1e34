#include "menus/Level_Screen.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> Level_Screen::scene() { return createScene<Level_Screen>(); }
std::unique_ptr<Level_Screen> Level_Screen::create() { return createLayer<Level_Screen>(); }
