#pragma once
// Placeholder: the screen is being built.

#include <memory>

#include "app/game_layer.h"

class card_level : public GameLayer {
public:
    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<card_level> create();
    const char* className() const override { return "card_level"; }
};
