#include "menus/setting_penal.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> setting_penal::scene() { return createScene<setting_penal>(); }
std::unique_ptr<setting_penal> setting_penal::create() { return createLayer<setting_penal>(); }
