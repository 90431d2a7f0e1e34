// bramble-monkey: plays the whole game with a seeded stream of random input, headless or in a
// window. Options: monkey::kUsage.
#define SDL_MAIN_HANDLED
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/monkey/gate_monkey.h"
#include "tools/monkey/monkey.h"

namespace {

// Exit status for a wrong option or a run that could not be set up; 1 is kept for findings and for
// runs cut short.
constexpr int kUsageError = 2;

// Live memory on the main screen: at the first return after every screen was seen, the highest
// and lowest after it, and at the last return.
void printMemory(const monkey::Result& r) {
    const auto& visits = r.mainVisits;
    // distinctScreens is the run's final count, so this finds the first return made once the last
    // new screen had been seen. With 8 screens in the end and visits that had seen 3, 8 and 8, it
    // is the second visit.
    const auto first = std::find_if(visits.begin(), visits.end(), [&](const auto& v) {
        return v.screensSeen == r.distinctScreens;
    });
    // No return followed the last new screen, or there were no visits at all: nothing is printed,
    // and visits.back() below is never reached on an empty list.
    if (first == visits.end()) return;
    long heapMin = first->heapKb, heapMax = first->heapKb;
    long rssMin = first->rssKb, rssMax = first->rssKb;
    std::size_t nodesMin = first->liveNodes, nodesMax = first->liveNodes;
    for (auto it = first; it != visits.end(); ++it) {
        heapMin = std::min(heapMin, it->heapKb);
        heapMax = std::max(heapMax, it->heapKb);
        rssMin = std::min(rssMin, it->rssKb);
        rssMax = std::max(rssMax, it->rssKb);
        nodesMin = std::min(nodesMin, it->liveNodes);
        nodesMax = std::max(nodesMax, it->liveNodes);
    }
    // The heap on the main screen just after each start of the application, from the second,
    // before any other screen was shown.
    std::vector<long> starts;
    // This goes over all visits, not just those from `first`, because a restart may come before
    // every screen was seen. Run 1 is left out: its heap also pays for what loads once per
    // process.
    for (const auto& v : visits)
        if (v.fresh && v.run >= 2) starts.push_back(v.heapKb);
    if (!starts.empty()) {
        std::printf(
            "monkey: %zu restarts after a quit; heap in use on the main screen after each: "
            "%ld kB at the first, %ld to %ld kB, %ld kB at the last\n",
            starts.size(), starts.front(), *std::min_element(starts.begin(), starts.end()),
            *std::max_element(starts.begin(), starts.end()), starts.back());
    }
    // A run's first eight returns, counted once all eight screens are seen, set its mark, so the
    // ninth gives the first comparison. With 0 comparisons the rise tells nothing.
    std::printf(
        "monkey: %d comparisons of the heap's floor on the main screen within a run (the lowest "
        "of 8 returns); it rose by at most %ld kB\n",
        r.heapFloorComparisons, r.heapFloorRiseKb);
    const auto& last = visits.back();
    // The count includes `first` itself: with 10 visits and `first` at index 3, it prints 7.
    std::printf(
        "monkey: %td returns to the main screen after all %d screens were seen "
        "(first at event %ld)\n",
        visits.end() - first, r.distinctScreens, first->event);
    std::printf("monkey:   live nodes %zu at the first, %zu to %zu after, %zu at the last\n",
                first->liveNodes, nodesMin, nodesMax, last.liveNodes);
    std::printf(
        "monkey:   heap in use %ld kB at the first, %ld to %ld kB after, %ld kB at the last\n",
        first->heapKb, heapMin, heapMax, last.heapKb);
    std::printf("monkey:   resident %ld kB at the first, %ld to %ld kB after, %ld kB at the last\n",
                first->rssKb, rssMin, rssMax, last.rssKb);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::fputs(monkey::kUsage, stdout);
        std::fputs(monkey::kGateUsage, stdout);
        return 0;
    }
    // The whole list is passed on, as the gate's own parser skips --gate and refuses options it
    // does not know, such as --events.
    if (std::find(args.begin(), args.end(), "--gate") != args.end()) return monkey::gateMain(args);
    monkey::Options options;
    std::string error;
    if (!monkey::parseOptions(args, options, error)) {
        std::fprintf(stderr, "bramble-monkey: %s\n%s", error.c_str(), monkey::kUsage);
        return kUsageError;
    }
    const monkey::Result r = monkey::run(options);
    // Tested before any figures are printed, since no event was sent.
    if (!r.setupError.empty()) {
        std::fprintf(stderr, "bramble-monkey: %s\n", r.setupError.c_str());
        return kUsageError;
    }
    std::printf(
        "monkey: seed %llu, %ld events, %.0f s of game time, %d screen switches over %d screens, "
        "peak memory %ld MB\n",
        static_cast<unsigned long long>(options.seed), r.events, r.gameSeconds, r.screensVisited,
        r.distinctScreens, r.peakRssKb / 1024);
    // Printed before the outcome is looked at, so that a failed run shows its memory figures too.
    printMemory(r);
    if (!r.ok) {
        std::fputs(r.report.c_str(), stderr);
        return 1;
    }
    // A closed window ends the run with status 1, so a script does not take a partial run for a
    // full one.
    if (r.stoppedEarly) {
        std::printf("monkey: stopped at event %ld of %ld (the window was closed)\n", r.events,
                    options.events);
        return 1;
    }
    std::puts("monkey: nothing found");
    return 0;
}
