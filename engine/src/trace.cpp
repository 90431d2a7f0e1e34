/*
 * Hands each event, stamped with the current time, to the attached sink, and reads single fields
 * back as text.
 */
#include "engine/trace.h"

#include <cstdio>

namespace engine {

// The first field with the key wins; a missing key and an empty string value both give empty text.
std::string TraceEvent::get(const std::string& key) const {
    for (const auto& [k, v] : fields) {
        if (k != key) continue;
        if (const auto* s = std::get_if<std::string>(&v)) return *s;
        if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
        if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", std::get<double>(v));
        return buf;
    }
    return {};
}

void Trace::emit(std::string ev, std::vector<std::pair<std::string, TraceValue>> fields) {
    if (!sink_) return;
    TraceEvent e;
    e.time = clock_ ? *clock_ : 0;
    e.ev = std::move(ev);
    e.fields = std::move(fields);
    sink_->record(e);
}

}  // namespace engine
