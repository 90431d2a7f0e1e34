// Feeds arbitrary property lists to the particle emitter loader, then simulates a little.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/particle_system.h"
#include "engine/property_list.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto root = engine::parsePropertyList(text, error);
    if (!root) return 0;
    auto config = engine::EmitterConfig::fromPlist(*root, error);
    if (!config) return 0;
    config->textureFileName.clear();  // no picture lookups without an engine
    engine::ParticleSystem system(*config);
    for (int i = 0; i < 120; ++i) system.simulate(1.0 / 60.0);
    return 0;
}
