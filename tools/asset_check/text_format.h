#pragma once
// printf-style text for the checker's report lines.

#include <cstdarg>
#include <cstdio>
#include <string>

namespace asset_check {

/// `pattern` with its arguments filled in, as printf does; cut at 511 characters.
__attribute__((format(printf, 1, 2))) inline std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

}  // namespace asset_check
