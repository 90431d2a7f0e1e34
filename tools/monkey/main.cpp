// bramble-monkey: plays the whole game headless with a seeded stream of random input.
//   bramble-monkey [--seed N] [--events N] [--tour-every N] [--stuck-seconds S] [--assets DIR]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/monkey/monkey.h"

int main(int argc, char** argv) {
    monkey::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--events" && hasValue) {
            options.events = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--tour-every" && hasValue) {
            options.tourEvery = std::atoi(argv[++i]);
        } else if (arg == "--stuck-seconds" && hasValue) {
            options.stuckSeconds = std::strtod(argv[++i], nullptr);
        } else if (arg == "--assets" && hasValue) {
            options.assets = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: bramble-monkey [--seed N] [--events N] [--tour-every N] "
                         "[--stuck-seconds S] [--assets DIR]\n");
            return 2;
        }
    }
    const monkey::Result r = monkey::run(options);
    std::printf(
        "monkey: seed %llu, %ld events, %.0f s of game time, %d screen switches over %d screens, "
        "peak memory %ld MB\n",
        static_cast<unsigned long long>(options.seed), r.events, r.gameSeconds, r.screensVisited,
        r.distinctScreens, r.peakRssKb / 1024);
    if (!r.ok) {
        std::fputs(r.report.c_str(), stderr);
        return 1;
    }
    std::puts("monkey: nothing found");
    return 0;
}
