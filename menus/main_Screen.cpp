#include "menus/main_Screen.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> main_Screen::scene() { return createScene<main_Screen>(); }
std::unique_ptr<main_Screen> main_Screen::create() { return createLayer<main_Screen>(); }
