// Feeds arbitrary bytes to the property-list reader and the int conversion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/property_list.h"
#include "fuzz_entry.h"

namespace {

void walk(const engine::PlistValue& v, int depth) {
    // The root is depth 0, so values down to depth 64 are visited and deeper ones skipped, which
    // bounds the stack this recursion uses.
    if (depth > 64) return;
    (void)engine::plistInt(&v);
    (void)engine::plistReal(&v);
    for (const auto& [key, child] : v.entries()) {
        (void)v.find(key);
        walk(child, depth + 1);
    }
    for (const auto& child : v.items()) walk(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input has no terminating zero, so its length must travel with it in the view.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)engine::parseDecimalInt(text);
    std::string error;
    if (auto root = engine::parsePropertyList(text, error)) walk(*root, 0);
    return 0;
}
