#include "tools/monkey/gate_monkey.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string_view>

#include "engine/headless/harness.h"
#include "host/grown_up_gate.h"
#include "tools/monkey/parse_number.h"

namespace monkey {

const char* const kGateUsage =
    "  --gate                hammer only the grown-up gate, then time a reading grown-up:\n"
    "    --seed N            the random stream (default 1)\n"
    "    --openings N        gates the child opens, at least 1 (default 100000)\n"
    "    --readers N         passes timed for the reading grown-up, at least 1 (default 1000)\n";

namespace {

using engine::TouchPhase;
using engine::Vec2;

// [SECTION] The child

// A child's input on the gate, one gesture at a time; each event takes a moment of virtual
// time, so that the gate's shut minute counts.
class Child {
  public:
    Child(host::GrownUpGate& gate, std::uint64_t seed) : gate_(gate), random_(seed) {}

    long events = 0;
    double seconds = 0;
    std::string finding;

    // One gesture; returns when it is done (the gate may have closed during it).
    void gesture() {
        switch (pick(6)) {
            case 0:
            case 1:
                tap(aimed());
                break;
            case 2:
                hold();
                break;
            case 3:
                drag();
                break;
            case 4:
                fingers();
                break;
            default:
                hammer();
                break;
        }
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    double between(double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random_);
    }

    // Half the child's touches land anywhere on the screen; the other half on something drawn
    // there (a key or "Not now"), as a child goes for what it sees.
    Vec2 aimed() {
        if (pick(2) == 0)
            return {static_cast<float>(between(0, 768)), static_cast<float>(between(0, 1024))};
        const int target = pick(11);
        Vec2 p = host::GrownUpGate::kNotNowPlace;
        if (target < 10) {
            const auto key = gate_.keyPlace(target);
            if (key) p = *key;
        }
        // Somewhere on it, not only its centre.
        return {p.x + static_cast<float>(between(-50, 50)),
                p.y + static_cast<float>(between(-40, 40))};
    }

    void wait(double s) {
        seconds += s;
        gate_.update(s);
    }

    // Sends a touch the way the desktop host would; a touch that began on the gate must never
    // reach the game.
    void send(TouchPhase phase, int id, Vec2 p) {
        ++events;
        if (phase == TouchPhase::Began && gate_.isOpen()) onGate_.insert(id);
        const bool taken = gate_.input(engine::TouchEvent{phase, id, p});
        if (!taken && onGate_.count(id) && finding.empty())
            finding = "a touch that began on the gate reached the game (event " +
                      std::to_string(events) + ")";
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) onGate_.erase(id);
        wait(between(0.02, 0.12));
    }

    void tap(Vec2 p) {
        send(TouchPhase::Began, 0, p);
        send(TouchPhase::Ended, 0, p);
    }

    void hold() {
        const Vec2 p = aimed();
        send(TouchPhase::Began, 0, p);
        wait(between(0.3, 3.0));
        send(pick(8) == 0 ? TouchPhase::Cancelled : TouchPhase::Ended, 0, p);
    }

    void drag() {
        const Vec2 from = aimed(), to = aimed();
        send(TouchPhase::Began, 0, from);
        const int steps = 2 + pick(8);
        for (int i = 1; i <= steps; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            send(TouchPhase::Moved, 0,
                 {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        send(TouchPhase::Ended, 0, to);
    }

    // Two to five fingers come down, then lift in another order.
    void fingers() {
        const int n = 2 + pick(4);
        std::vector<std::pair<int, Vec2>> down;
        for (int i = 0; i < n; ++i) {
            down.emplace_back(i + 1, aimed());
            send(TouchPhase::Began, i + 1, down.back().second);
        }
        std::shuffle(down.begin(), down.end(), random_);
        for (const auto& [id, p] : down) send(TouchPhase::Ended, id, p);
    }

    // One spot, again and again.
    void hammer() {
        const Vec2 p = aimed();
        const int n = 3 + pick(6);
        for (int i = 0; i < n; ++i) tap(p);
    }

    host::GrownUpGate& gate_;
    std::mt19937_64 random_;
    std::set<int> onGate_;
};

// [SECTION] The reading grown-up

// How long a grown-up takes, drawn from the ranges of plain reading and tapping: reading the
// ask line at 200 to 300 words a minute, then for each digit finding its key among ten
// shuffled ones (0.4 to 0.9 s) and moving a finger to it (Fitts' law for a 116-unit key about
// 250 units away: 0.2 + 0.1 × log2(250 / 116 + 1) s, give or take 0.1 s), and the press itself
// (0.08 to 0.15 s).
struct Reader {
    std::mt19937_64 random;
    double between(double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random);
    }

    double read(int words) { return words * between(60.0 / 300, 60.0 / 200); }
    double findAndReach() {
        return between(0.4, 0.9) + 0.2 + 0.1 * std::log2(250.0 / 116 + 1) + between(-0.1, 0.1);
    }
    double press() { return between(0.08, 0.15); }
};

// The 95% upper bound of a rate seen `k` times in `n` (Wilson's score interval).
double upperBound(long k, long n) {
    const double z = 1.96, p = static_cast<double>(k) / static_cast<double>(n);
    const double nn = static_cast<double>(n);
    const double centre = p + z * z / (2 * nn);
    const double spread = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn));
    return (centre + spread) / (1 + z * z / nn);
}

}  // namespace

bool parseGateOptions(const std::vector<std::string>& args, GateOptions& options,
                      std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--gate") continue;
        if (arg != "--seed" && arg != "--openings" && arg != "--readers") {
            error = "--gate: unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        const bool ok = arg == "--seed" ? parseNumber(v, options.seed)
                        : arg == "--openings"
                            ? parseNumber(v, options.openings) && options.openings >= 1
                            : parseNumber(v, options.readers) && options.readers >= 1;
        if (!ok) {
            error = arg + " needs a whole number" + (arg == "--seed" ? " from 0" : " from 1") +
                    ", not '" + v + "'";
            return false;
        }
    }
    return true;
}

GateResult runGate(const GateOptions& options) {
    GateResult r;
    engine::headless::HarnessOptions ho;
    ho.seed = options.seed;
    engine::headless::Harness h(ho);
    host::GrownUpGate gate(h.engine());

    // The child: opens the gate, hammers it until it closes, opens it again. While it is shut
    // the child waits out the minute (its taps open nothing).
    long passes = 0;
    Child child(gate, options.seed * 2 + 1);
    while (r.openings < options.openings && child.finding.empty()) {
        if (gate.isShut()) {
            ++r.shut;
            while (gate.isShut()) {
                gate.update(1.0);
                child.seconds += 1.0;
            }
        }
        gate.open("link", "", [&passes] { ++passes; });
        ++r.openings;
        // A gate no gesture closes (taps between the keys only) is sent away after a while.
        for (int g = 0; g < 200 && gate.isOpen(); ++g) child.gesture();
        if (gate.isOpen()) (void)gate.input(engine::KeyReleasedEvent{});
        h.clearTrace();
        child.seconds += 0.5;  // the more-apps tap that opens it again
        gate.update(0.5);
    }
    r.passes = passes;
    r.events = child.events;
    r.childSeconds = child.seconds;
    r.passUpperBound = upperBound(r.passes, r.openings);
    if (!child.finding.empty()) {
        r.ok = false;
        r.report = "gate monkey: " + child.finding + "\n";
        return r;
    }

    // The reading grown-up, on a gate that is not shut.
    gate.update(host::GrownUpGate::kShutSeconds + 1);
    Reader reader{std::mt19937_64(options.seed * 2 + 2)};
    for (long i = 0; i < options.readers; ++i) {
        bool passed = false;
        gate.open("link", "", [&passed] { passed = true; });
        // "Tap seven, two, nine, four": five words.
        double t = reader.read(1 + host::GrownUpGate::kDigitsAsked);
        const std::string digits = gate.digits();
        for (const char d : digits) {
            const auto key = gate.keyPlace(d - '0');
            if (!key) break;
            t += reader.findAndReach();
            (void)gate.input(engine::TouchEvent{TouchPhase::Began, 0, *key});
            t += reader.press();
            (void)gate.input(engine::TouchEvent{TouchPhase::Ended, 0, *key});
        }
        h.clearTrace();
        if (!passed) {
            r.ok = false;
            r.report = "gate monkey: the grown-up tapped " + digits + " and did not pass\n";
            return r;
        }
        r.readerSeconds.push_back(t);
    }
    std::sort(r.readerSeconds.begin(), r.readerSeconds.end());
    return r;
}

int gateMain(const std::vector<std::string>& args) {
    GateOptions options;
    std::string error;
    if (!parseGateOptions(args, options, error)) {
        std::fprintf(stderr, "bramble-monkey: %s\n%s", error.c_str(), kGateUsage);
        return 2;
    }
    const GateResult r = runGate(options);
    const double hours = r.childSeconds / 3600;
    std::printf(
        "gate monkey: seed %llu, %ld openings, %ld events in %.0f h of a child's time, %ld "
        "passes (%.2g per opening; at most %.2g at 95%%)\n",
        static_cast<unsigned long long>(options.seed), r.openings, r.events, hours, r.passes,
        static_cast<double>(r.passes) / static_cast<double>(std::max(1L, r.openings)),
        r.passUpperBound);
    std::printf("gate monkey: shut for a minute %ld times; %.1f openings and %.3g passes an hour\n",
                r.shut, static_cast<double>(r.openings) / std::max(hours, 1e-9),
                static_cast<double>(r.passes) / std::max(hours, 1e-9));
    if (!r.readerSeconds.empty()) {
        const auto& s = r.readerSeconds;
        std::printf("gate monkey: a reading grown-up passes in %.1f s (median; %.1f to %.1f s)\n",
                    s[s.size() / 2], s.front(), s.back());
    }
    if (!r.ok) {
        std::fputs(r.report.c_str(), stderr);
        return 1;
    }
    std::puts("gate monkey: nothing found");
    return 0;
}

}  // namespace monkey
