#pragma once
// The gate monkey: hammers the grown-up gate alone, as a child would (taps anywhere and on the
// keys, holds, drags, several fingers at once, one key again and again), opening it again each
// time it closes, and counts how often that passes it; and plays a reading grown-up, who reads
// the digits and taps them, to time a pass. Everything runs on a virtual clock with seeded
// random draws. It stops with a report when the gate lets a touch through to the game that
// began on it, or when the grown-up fails to pass.

#include <cstdint>
#include <string>
#include <vector>

namespace monkey {

struct GateOptions {
    std::uint64_t seed = 1;
    long openings = 100000;  // gates the child opens (each asks digits)
    long readers = 1000;     // passes timed for the reading grown-up
};

struct GateResult {
    bool ok = true;
    std::string report;                 // what went wrong
    long openings = 0;                  // gates that asked for digits
    long passes = 0;                    // of them, passed by the child
    long events = 0;                    // input events the child sent
    long shut = 0;                      // times three closed gates shut it for a minute
    double childSeconds = 0;            // virtual time the child spent, shut minutes included
    double passUpperBound = 0;          // 95% upper bound of passes per opening
    std::vector<double> readerSeconds;  // each timed pass, sorted
};

/// The options for --gate, one a line.
extern const char* const kGateUsage;

/// Reads the options that follow --gate (without the program name). False with `error` set to
/// one line when one is wrong.
[[nodiscard]] bool parseGateOptions(const std::vector<std::string>& args, GateOptions& options,
                                    std::string& error);

/// Runs both parts in this process.
GateResult runGate(const GateOptions& options);

/// The command line's way in: `bramble-monkey --gate [options]`; prints the figures and returns
/// the exit status (0 done, 1 a finding, 2 a wrong option).
int gateMain(const std::vector<std::string>& args);

}  // namespace monkey
