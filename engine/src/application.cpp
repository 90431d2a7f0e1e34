/*
 * Keeps the one live Application reachable through a static pointer, which its constructor sets
 * and its destructor clears; instance() returns null otherwise.
 */
#include "engine/application.h"

#include <cassert>

namespace engine {

namespace {
Application* g_instance = nullptr;
}

Application::Application() {
    assert(!g_instance && "only one application object may exist");
    g_instance = this;
}

Application::~Application() {
    if (g_instance == this) g_instance = nullptr;
}

Application* Application::instance() {
    return g_instance;
}

}  // namespace engine
