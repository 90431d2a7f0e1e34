/*
 * Turns raw text into a printable quoted form and sends error lines to the capture list if there
 * is one, otherwise to stderr, and also to the trace when it is set.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/trace.h"

namespace engine {

std::string quotedText(std::string_view text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "'";
    for (char c : text.substr(0, limit)) {
        // A plain char may be negative, which would make the shift below index outside kHex. Byte
        // 0x0a comes out as \x0a.
        const auto b = static_cast<unsigned char>(c);
        // The backslash is escaped too, so literal text cannot look like an escaped byte.
        if (b >= 0x20 && b < 0x7f && b != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xf];
        }
    }
    if (text.size() > limit) out += "...";
    return out + "'";
}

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
