#include "menus/ExitPopoupView.h"

#include "engine/layer.h"

std::unique_ptr<engine::Scene> ExitPopoupView::scene() { return createScene<ExitPopoupView>(); }
std::unique_ptr<ExitPopoupView> ExitPopoupView::create() { return createLayer<ExitPopoupView>(); }
