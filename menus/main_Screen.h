#pragma once
// Placeholder: the screen is being built.

#include <memory>

#include "app/game_layer.h"

class main_Screen : public GameLayer {
public:
    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<main_Screen> create();
    const char* className() const override { return "main_Screen"; }
};
