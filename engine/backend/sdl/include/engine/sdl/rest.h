#pragma once
// When a window nobody touches rests, and how often it then steps: one rule for the desktop's
// loop (desktop_loop.cpp) and the browser's (web_loop.cpp). Every step takes the time that
// passed, so the screens' timers and actions keep their timings while resting; only how often
// they are looked at changes.

namespace engine::sdl {

struct RestRule {
    /// A child looks away for a few seconds and back; five seconds without a touch, a click or
    /// a key is longer than any pause within play (a card's recording, a celebration), so a
    /// playing child never sees the lower rate, and the screen at rest has nothing left to
    /// answer.
    static constexpr double kQuietSpell = 5.0;
    /// Three frames of a 60 Hz display (20 steps a second) keep the main screen's pulse and bob
    /// smooth enough for a screen nobody watches closely, for a third of the frames.
    static constexpr double kRestStep = 0.05;
    /// Half a minute without input, nobody is playing: the window was left open (a parent's
    /// laptop, a tablet put down). It then steps every six frames of a 60 Hz display, ten steps
    /// a second, which still shows the screen alive to whoever comes back.
    static constexpr double kLongQuiet = 30.0;
    static constexpr double kLongRestStep = 0.1;

    double quietSpell = kQuietSpell;  // seconds without input before resting; 0: never rests
    double restStep = kRestStep;      // seconds from step to step while resting
    double longQuiet = kLongQuiet;    // seconds without input before the long rest
    double longRestStep = kLongRestStep;

    /// Seconds from step to step after `quiet` seconds without input; 0: every frame.
    double paceAfter(double quiet) const {
        if (quietSpell <= 0 || quiet < quietSpell) return 0;
        return quiet >= longQuiet ? longRestStep : restStep;
    }
};

}  // namespace engine::sdl
