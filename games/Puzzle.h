#pragma once
// Placeholder: the screen is being built.

#include <memory>

#include "app/game_layer.h"

class Puzzle : public GameLayer {
public:
    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<Puzzle> create();
    const char* className() const override { return "Puzzle"; }
};
