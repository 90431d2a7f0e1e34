#pragma once
// Placeholder: the screen is being built.

#include <memory>

#include "app/game_layer.h"

class setting_penal : public GameLayer {
public:
    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<setting_penal> create();
    const char* className() const override { return "setting_penal"; }
};
