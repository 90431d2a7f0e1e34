#pragma once
// Placeholder: the screen is being built.

#include <memory>

#include "app/game_layer.h"

class ExitPopoupView : public GameLayer {
public:
    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<ExitPopoupView> create();
    const char* className() const override { return "ExitPopoupView"; }
};
