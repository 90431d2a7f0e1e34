#pragma once
// A trace sink that writes JSON Lines: one event a line, {"t":1.234,"ev":"sound","file":"x.mp3"},
// "t" in virtual seconds with three decimals, then "ev", then the event's fields in order.

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/trace.h"

namespace engine {

namespace json {
/// Appends `text` as a JSON string literal (quotes included). Control characters are escaped;
/// bytes that are not valid UTF-8 become U+FFFD, so the output is always valid JSON.
void appendString(std::string& out, std::string_view text);
/// Appends a number in its shortest exact form ("0.5", "380"); non-finite values as null.
void appendNumber(std::string& out, double value);
void appendNumber(std::string& out, float value);
}  // namespace json

/// Writes each event as one line to a file or to standard output, flushed per line so that a
/// run that stops early still leaves every event before it. Every write and flush is checked:
/// after the first that fails (a full disk, /dev/full) nothing more is written and failed()
/// says so, for the caller to end the run.
class JsonLinesTrace : public TraceSink {
  public:
    /// Writes to `out` (not closed by the sink); `name` names it in the failure line.
    explicit JsonLinesTrace(std::FILE* out, std::string name = "standard output");
    ~JsonLinesTrace() override;
    JsonLinesTrace(const JsonLinesTrace&) = delete;
    JsonLinesTrace& operator=(const JsonLinesTrace&) = delete;

    /// Opens `path` for writing ("-": standard output). Returns null with `error` set to one
    /// clear line when the file cannot be made.
    static std::unique_ptr<JsonLinesTrace> open(const std::string& path, std::string& error);

    void record(const TraceEvent& event) override;
    /// One event as its line, without the newline.
    static std::string format(const TraceEvent& event);
    /// How many events named `ev` were written so far.
    std::size_t count(std::string_view ev) const;
    /// True once a write, a flush or the close failed.
    bool failed() const { return !failure_.empty(); }
    /// The failure as one clear line ("cannot write the trace t.jsonl: No space left on
    /// device"); empty while none.
    const std::string& failure() const { return failure_; }
    /// Flushes and closes the file (standard output is only flushed); false when that or an
    /// earlier write failed. Later events are not written.
    [[nodiscard]] bool close();

  private:
    void fail();
    std::FILE* out_;
    std::string name_;
    std::string failure_;
    bool owned_ = false;
    std::map<std::string, std::size_t, std::less<>> counts_;  // events written, by name
};

}  // namespace engine
