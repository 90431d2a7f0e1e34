// Feeds arbitrary bytes to the key-value store's file reader and checks that what it takes,
// from a clean file or from the lines it could read of a damaged one, survives a round trip
// unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/key_value_store.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, bool> values;
    std::vector<std::size_t> bad;
    const bool clean = engine::KeyValueStore::parse(text, values, &bad);
    if (clean != bad.empty()) std::abort();
    if (!bad.empty() && bad.front() == 1 && !values.empty()) std::abort();  // not a store
    std::map<std::string, bool> again;
    if (!engine::KeyValueStore::parse(engine::KeyValueStore::serialise(values), again) ||
        again != values) {
        std::abort();
    }
    return 0;
}
