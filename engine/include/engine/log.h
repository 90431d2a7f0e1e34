#pragma once
// The single sink for error lines about bad input (missing or broken files).

#include <string>
#include <vector>

namespace engine {

class Trace;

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
