/*
 * Writes trace events as one JSON object per line, to a file or to standard output. An event
 * passes through record(), which counts it, has format() build the line with the json helpers,
 * then writes and flushes it. The first write error is kept as text and stops further writing,
 * while counting goes on. close() flushes, lets go of the stream and tells whether everything was
 * written.
 */
#include "engine/trace_json.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/number_text.h"

namespace engine {

namespace json {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8Length(std::string_view s) {
    // Reads the first byte unchecked, so the caller must pass a text that is not empty.
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (b0 < 0x80) return 1;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
        cp = b0 & 0x07;
    } else
        return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // A code point below the minimum for its length is an overlong form: C0 AF decodes to 0x2F,
    // under 0x80, and is refused. Surrogates and values past 0x10FFFF are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

void appendString(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
            }
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const std::size_t n = utf8Length(text);
            if (n == 0) {
                // A bad byte becomes U+FFFD and only that byte is skipped, so good text right
                // after it survives: C3 followed by "(" gives the replacement character and then
                // "(".
                out += "\xEF\xBF\xBD";
                text.remove_prefix(1);
                continue;
            }
            out.append(text.substr(0, n));
            text.remove_prefix(n);
            continue;
        }
        text.remove_prefix(1);
    }
    out += '"';
}

template <class T>
static void appendShortest(std::string& out, T value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) value = 0;  // no "-0"
    out += number_text::shortest(value);
}

void appendNumber(std::string& out, double value) {
    appendShortest(out, value);
}
// The value stays a float down to number_text::shortest; widened to double, 0.1f would bring along
// digits like 0.10000000149.
void appendNumber(std::string& out, float value) {
    appendShortest(out, value);
}

}  // namespace json

JsonLinesTrace::JsonLinesTrace(std::FILE* out, std::string name)
    : out_(out), name_(std::move(name)) {}

// The result is dropped here, so a caller that must know of a failed last flush calls close()
// itself first.
JsonLinesTrace::~JsonLinesTrace() {
    (void)close();
}

std::unique_ptr<JsonLinesTrace> JsonLinesTrace::open(const std::string& path, std::string& error) {
    if (path == "-") return std::make_unique<JsonLinesTrace>(stdout);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write the trace " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto sink = std::make_unique<JsonLinesTrace>(f, path);
    // Marks the stream as this sink's to fclose; the stdout branch above sets no such mark.
    sink->owned_ = true;
    return sink;
}

// Reads errno, so callers zero it before their stdio calls; otherwise an older, unrelated error
// could be reported. Later failures do not replace the first one.
void JsonLinesTrace::fail() {
    if (failure_.empty())
        failure_ = "cannot write the trace " + name_ + ": " +
                   (errno != 0 ? std::strerror(errno) : "write failed");
}

bool JsonLinesTrace::close() {
    if (!out_) return !failed();
    errno = 0;
    if (std::fflush(out_) != 0) fail();
    if (owned_ && std::fclose(out_) != 0) fail();
    // A null stream makes a second close(), such as the destructor's, return the same verdict
    // without touching the stream, and makes record() count only.
    out_ = nullptr;
    return !failed();
}

std::string JsonLinesTrace::format(const TraceEvent& event) {
    std::string line = "{\"t\":";
    char buf[64];
    double t = std::isfinite(event.time) ? event.time : 0.0;
    if (t > -0.0005 && t < 0.0005) t = 0;  // no "-0.000"
    std::snprintf(buf, sizeof buf, "%.3f", t);
    line += buf;
    line += ",\"ev\":";
    json::appendString(line, event.ev);
    for (const auto& [key, value] : event.fields) {
        line += ',';
        json::appendString(line, key);
        line += ':';
        if (const auto* s = std::get_if<std::string>(&value))
            json::appendString(line, *s);
        else if (const auto* b = std::get_if<bool>(&value))
            line += *b ? "true" : "false";
        else if (const auto* d = std::get_if<double>(&value))
            json::appendNumber(line, *d);
        else
            line += std::to_string(std::get<long long>(value));
    }
    line += '}';
    return line;
}

void JsonLinesTrace::record(const TraceEvent& event) {
    ++counts_[event.ev];
    if (!out_ || failed()) return;
    std::string line = format(event);
    line += '\n';
    errno = 0;
    // Flushing after each line keeps the events written so far readable if the program stops
    // abruptly.
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0)
        fail();
}

std::size_t JsonLinesTrace::count(std::string_view ev) const {
    auto it = counts_.find(ev);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace engine
