#pragma once
// The single sink for error lines about bad input (missing or broken files).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Trace;

/// Text from outside (an option's value, a word of a script) as an error line shows it: in
/// single quotes, at most `limit` bytes followed by "..." when cut, and every byte that is not
/// printable ASCII (an escape, a bell, a byte of UTF-8) and the backslash written as \xNN,
/// never echoed raw to a terminal.
std::string quotedText(std::string_view text, std::size_t limit = 40);

/// Every error line goes to standard error, to the trace ("error") and to an optional capture
/// that tests read.
class Log {
  public:
    explicit Log(Trace* trace = nullptr) : trace_(trace) {}
    void setTrace(Trace* trace) { trace_ = trace; }
    /// Reports one clear line.
    void error(const std::string& line);
    /// Reports a line once per log (each engine has its own) for the same text.
    void errorOnce(const std::string& line);
    /// When set, lines go here instead of standard error (tests).
    void setCapture(std::vector<std::string>* lines) { capture_ = lines; }

  private:
    Trace* trace_;
    std::vector<std::string>* capture_ = nullptr;
    std::vector<std::string> reported_;
};

}  // namespace engine
