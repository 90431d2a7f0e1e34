// Feeds arbitrary bytes to the script parser. What it accepts must keep the script's limits and
// lay out on a timeline in time order; what it refuses must say which line is wrong.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/script.h"
#include "fuzz_entry.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::script;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto script = parse(text, error);
    if (!script) {
        check(error.rfind("script:", 0) == 0);
        return 0;
    }
    double previous = 0;
    for (const Line& line : script->lines) {
        check(line.number >= 1);
        check(std::isfinite(line.time) && line.time >= 0 && line.time <= kMaxTime);
        check(line.time >= previous);
        previous = line.time;
        check(std::fabs(line.from.x) <= kMaxCoordinate && std::fabs(line.from.y) <= kMaxCoordinate);
        check(std::fabs(line.to.x) <= kMaxCoordinate && std::fabs(line.to.y) <= kMaxCoordinate);
        if (line.command == Command::Drag)
            check(line.seconds > 0 && line.seconds <= kMaxDragSeconds);
        check(std::string_view(commandName(line.command)) != "?");
    }
    // The whole timeline, however long its drags: it is laid out as it is taken, so its memory
    // stays with the script's size (run.sh runs the harness under an RSS limit).
    Timeline timeline(*script, 1.0 / 60.0);
    double last = 0;
    bool any = false;
    while (!timeline.done()) {
        const Step s = timeline.take();
        check(s.line != nullptr);
        check(s.time >= last);
        last = s.time;
        any = true;
    }
    check(!any || last == timeline.lastTime());
    return 0;
}
