#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::number_text {

namespace {

// The shortest decimal digits and exponent that read back as `value`: value = 0.d1d2d3... × 10^e
// written as digits "d1d2d3..." and `point` = e (the place of the decimal point).
template <class T>
void shortestDigits(T value, std::string& digits, int& point, bool& negative) {
    constexpr int kMaxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
    char buf[64];
    negative = std::signbit(value);
    const T magnitude = negative ? -value : value;
    for (int precision = 1; precision <= kMaxDigits; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(magnitude));
        T back{};
        if constexpr (sizeof(T) == sizeof(float))
            back = std::strtof(buf, nullptr);
        else
            back = std::strtod(buf, nullptr);
        if (back == magnitude) break;
    }
    // buf is "d.ddde±XX": gather the digits and the exponent.
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    point = exponent + 1;
}

template <class T>
std::string format(T value) {
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    std::string digits;
    int point = 0;
    bool negative = false;
    shortestDigits(value, digits, point, negative);
    const int n = static_cast<int>(digits.size());

    std::string fixed;
    if (point <= 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= n) {
        // A whole number: of the texts of this length that read back, the standard form is the
        // one nearest the value, which is its exact digits.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = whole;
    } else {
        fixed = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    }

    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    const int exponent = point - 1;
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    scientific += e;

    std::string out = negative ? "-" : "";
    out += scientific.size() < fixed.size() ? scientific : fixed;
    return out;
}

}  // namespace

std::string shortest(double value) {
    return format(value);
}

std::string shortest(float value) {
    return format(value);
}

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty() || text.size() > 400) return std::nullopt;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace engine::number_text
