#include "engine/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/trace.h"

namespace engine {

void Log::error(const std::string& line) {
    if (capture_)
        capture_->push_back(line);
    else
        std::fprintf(stderr, "error: %s\n", line.c_str());
    if (trace_) trace_->emit("error", {{"text", line}});
}

void Log::errorOnce(const std::string& line) {
    if (std::find(reported_.begin(), reported_.end(), line) != reported_.end()) return;
    reported_.push_back(line);
    error(line);
}

}  // namespace engine
