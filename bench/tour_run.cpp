// Whole runs of the game binary, as a player's machine starts it.
//
// - BM_ProcessToFirstShot: a new process of bramble-tots, headless, whose script takes a
//   screenshot of the very first frame and quits: process start, dynamic loading, SDL, the
//   engine, the launch, one frame, the PNG written, the exit. An upper bound of the start-up
//   figure measured in process by bench_frame_cost (BM_StartToFirstFrame).
// - BM_TourPeakMemory: the full scripted tour (tools/tour/tour.script, seed 7: every mode, the
//   overlays and both celebrations) with its screenshots; peak_MB is the process's peak
//   resident set size (goal: under 150 MB with the bundled assets).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kBinary = std::string(BT_BINARY_DIR) + "/app/bramble-tots";
const std::string kTour = std::string(BT_SOURCE_DIR) + "/tools/tour/tour.script";

struct Run {
    int status = -1;
    double peakMb = 0;
};

// Runs the game with `args`, its output thrown away; the peak resident set size from wait4.
Run runGame(const std::vector<std::string>& args) {
    std::vector<std::string> all{kBinary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, kBinary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

std::string tempDir(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

void BM_ProcessToFirstShot(benchmark::State& state) {
    const std::string dir = tempDir("bt_bench_first_shot");
    const std::string script = dir + "/first.script";
    std::ofstream(script) << "at 0 shot first.png\nat 0 quit\n";
    Run run;
    for (auto _ : state) {
        run = runGame({"--headless", "--script", script, "--seed", "7", "--shots", dir, "--store",
                       dir + "/store"});
        if (run.status != 0) state.SkipWithError("the game binary failed (is it built?)");
    }
    state.counters["peak_MB"] = run.peakMb;
}
BENCHMARK(BM_ProcessToFirstShot)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_TourPeakMemory(benchmark::State& state) {
    const std::string dir = tempDir("bt_bench_tour");
    Run run;
    for (auto _ : state) {
        std::filesystem::remove(dir + "/store");
        run = runGame({"--headless", "--script", kTour, "--seed", "7", "--trace",
                       dir + "/trace.jsonl", "--shots", dir, "--store", dir + "/store"});
        if (run.status != 0) state.SkipWithError("the tour failed (is the game binary built?)");
    }
    state.counters["peak_MB"] = run.peakMb;
    state.counters["limit_MB"] = 150;
}
BENCHMARK(BM_TourPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
