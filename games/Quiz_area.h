#pragma once
// Placeholder: the screen is being built.

#include <memory>

#include "app/game_layer.h"

class Quiz_area : public GameLayer {
public:
    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<Quiz_area> create();
    const char* className() const override { return "Quiz_area"; }
};
