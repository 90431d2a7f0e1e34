#pragma once
// Observable events of a run ("sound", "scene", "store", ...), for scripted runs and tests.

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using TraceValue = std::variant<std::string, bool, double, long long>;

/// One event: its name ("ev") and its fields in order.
struct TraceEvent {
    double time = 0;  // virtual seconds since launch
    std::string ev;
    std::vector<std::pair<std::string, TraceValue>> fields;

    /// The field's text, or empty (for tests).
    std::string get(const std::string& key) const;
};

/// Receives every event. The engine's default keeps nothing.
class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void record(const TraceEvent& event) = 0;
};

/// Stamps events with the engine's clock and hands them to the sink, if any.
class Trace {
  public:
    void setSink(TraceSink* sink) { sink_ = sink; }
    void setClock(const double* seconds) { clock_ = seconds; }
    void emit(std::string ev, std::vector<std::pair<std::string, TraceValue>> fields = {});
    bool enabled() const { return sink_ != nullptr; }

  private:
    TraceSink* sink_ = nullptr;
    const double* clock_ = nullptr;
};

/// A sink that keeps every event in memory (tests).
class RecordingTrace : public TraceSink {
  public:
    void record(const TraceEvent& e) override { events.push_back(e); }
    std::vector<TraceEvent> events;
};

}  // namespace engine
