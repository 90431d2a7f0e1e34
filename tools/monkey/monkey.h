#pragma once
// The monkey run: drives the whole game headless with a seeded stream of taps, drags,
// multi-touch bursts, cancels, key releases and background/foreground switches, and stops with
// a clear report when the game crashes, throws, stops answering or grows.

#include <cstdint>
#include <string>

namespace monkey {

struct Options {
    std::uint64_t seed = 1;
    long events = 10000;       // input events to send
    int tourEvery = 2000;      // every so many events, walk through every mode on purpose
    double stuckSeconds = 30;  // game time a screen may go without answering
    std::string assets;        // empty: the bundled pack
    bool verbose = false;
};

struct Result {
    bool ok = true;
    long events = 0;
    double gameSeconds = 0;
    int screensVisited = 0;  // scene switches
    int distinctScreens = 0;
    long peakRssKb = 0;
    std::string report;  // what went wrong, with the seed, event number, screen, last events
};

/// Runs the monkey in this process. A crash or a sanitizer finding prints the same report from
/// a handler before the process dies.
Result run(const Options& options);

}  // namespace monkey
