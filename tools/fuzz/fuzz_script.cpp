// Feeds arbitrary bytes to the script parser. What it accepts must keep the script's limits and
// lay out on a timeline in time order; what it refuses must say which line is wrong.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/script.h"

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
    // A drag makes a step per frame: keep the timeline to short scripts so each run stays fast.
    if (script->lines.size() > 32) return 0;
    const auto steps = timeline(*script, 1.0 / 60.0);
    for (std::size_t i = 1; i < steps.size(); ++i) check(steps[i - 1].time <= steps[i].time);
    for (const Step& s : steps) check(s.line != nullptr);
    return 0;
}
