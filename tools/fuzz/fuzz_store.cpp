// Feeds arbitrary bytes to the key-value store's file reader and checks that what it accepts
// survives a round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, bool> values;
    if (!engine::KeyValueStore::parse(text, values)) return 0;
    std::map<std::string, bool> again;
    if (!engine::KeyValueStore::parse(engine::KeyValueStore::serialise(values), again) ||
        again != values) {
        std::abort();
    }
    return 0;
}
