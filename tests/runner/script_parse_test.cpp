// Parsing scripts of timed input: good lines, a table of bad ones, and the timeline of steps.

#include <gtest/gtest.h>

#include "engine/script.h"

using engine::TouchPhase;
using engine::script::Command;
using engine::script::parse;
using engine::script::Script;
using engine::script::Step;
using engine::script::Timeline;

namespace {

// Every step of a timeline, in the order it hands them out.
std::vector<Step> takeAll(Timeline& timeline) {
    std::vector<Step> steps;
    // Far more steps than any script here has: a timeline that never ends fails, not hangs.
    constexpr std::size_t kMostSteps = 10000;
    while (!timeline.done() && steps.size() < kMostSteps) steps.push_back(timeline.take());
    // False here means the loop stopped at the cap. The check is not fatal, so the caller still
    // receives the steps gathered so far.
    EXPECT_TRUE(timeline.done()) << "the timeline still has steps after " << kMostSteps;
    return steps;
}

TEST(ScriptParse, ReadsEveryCommandWithItsArguments) {
    // The layout varies on purpose: a trailing comment, a CRLF ending, a leading tab and a last
    // line without a newline must all parse like plain lines.
    const char* text =
        "# a tour\n"
        "\n"
        "at 0.5 tap 380 455   # the play button\n"
        "at 1 down 10 20\r\n"
        "at 1.25 move -5 1030.5\n"
        "at 1.5 up 0 0\n"
        "at 1.5 cancel 1 2\n"
        "\tat 2 drag 100 200 300 400 0.5\n"
        "at 3 key\n"
        "at 3 background\n"
        "at 3.5 foreground\n"
        "at 4 store AllowApplovin true\n"
        "at 4 store rectads false\n"
        "at 5 shot main/first.png\n"
        "at 5 dump tree.json\n"
        "at 6 quit";  // no newline at the end
    std::string error;
    auto script = parse(text, error);
    ASSERT_TRUE(script) << error;
    const auto& l = script->lines;
    // Sixteen lines give fourteen entries: the comment and the blank line yield nothing but still
    // count towards the numbering. So the first entry has number 3 and the last has number 16.
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[0].number, 3);
    EXPECT_EQ(l[0].command, Command::Tap);
    EXPECT_DOUBLE_EQ(l[0].time, 0.5);
    EXPECT_EQ(l[0].from, engine::Vec2(380, 455));
    EXPECT_EQ(l[1].command, Command::Down);
    // Places a little off the screen are accepted, as a finger may slide over the edge; only far
    // ones such as 1e9 are refused, in the table of bad lines below.
    EXPECT_EQ(l[2].from, engine::Vec2(-5, 1030.5f));
    EXPECT_EQ(l[4].command, Command::Cancel);
    EXPECT_EQ(l[5].command, Command::Drag);
    EXPECT_EQ(l[5].to, engine::Vec2(300, 400));
    EXPECT_DOUBLE_EQ(l[5].seconds, 0.5);
    EXPECT_EQ(l[6].command, Command::Key);
    EXPECT_EQ(l[7].command, Command::Background);
    EXPECT_EQ(l[8].command, Command::Foreground);
    EXPECT_EQ(l[9].name, "AllowApplovin");
    EXPECT_TRUE(l[9].value);
    EXPECT_FALSE(l[10].value);
    EXPECT_EQ(l[11].name, "main/first.png");
    EXPECT_EQ(l[12].command, Command::Dump);
    EXPECT_EQ(l[13].command, Command::Quit);
    EXPECT_EQ(l[13].number, 16);
}

TEST(ScriptParse, EmptyAndCommentOnlyScriptsAreFine) {
    std::string error;
    for (const char* text : {"", "\n\n", "# nothing\n   # at all\n"}) {
        auto script = parse(text, error);
        // A script with nothing to do is still a result, so callers can tell it from a failed
        // parse, which gives none.
        ASSERT_TRUE(script) << error;
        EXPECT_TRUE(script->lines.empty());
    }
}

TEST(ScriptParse, ABadLineIsReportedWithItsNumberAndNothingIsKept) {
    struct Case {
        const char* line;
        // A fragment of the message, so the wording around it may change without breaking the
        // case.
        const char* says;
    };
    const Case cases[] = {
        {"tap 1 2", "expected 'at TIME COMMAND"},
        {"at", "missing the time"},
        {"at x tap 1 2", "the time 'x' is not a number"},
        {"at -1 tap 1 2", "outside 0..3600"},
        {"at 99999 quit", "outside 0..3600"},
        {"at nan quit", "not a number"},
        {"at inf quit", "not a number"},
        {"at 0x10 quit", "not a number"},
        {"at 1", "missing the command"},
        {"at 1 jump", "unknown command 'jump'"},
        {"at 1 TAP 1 2", "unknown command 'TAP'"},
        {"at 1 tap 1", "too few arguments for 'tap'"},
        {"at 1 tap 1 2 3", "too many arguments for 'tap'"},
        {"at 1 tap one 2", "argument 'one' of 'tap' is not a number"},
        {"at 1 tap 1e9 2", "too far outside the screen"},
        {"at 1 drag 1 2 3 4", "too few arguments for 'drag'"},
        {"at 1 drag 1 2 3 4 0", "must be above 0"},
        {"at 1 drag 1 2 3 4 -1", "must be above 0"},
        {"at 1 drag 1 2 3 4 61", "at most 60"},
        {"at 1 key now", "too many arguments for 'key'"},
        {"at 1 store rectads", "too few arguments for 'store'"},
        {"at 1 store rectads yes", "must be true or false"},
        {"at 1 store rect=ads true", "may hold only letters"},
        {"at 1 shot picture.jpg", "must end in .png"},
        {"at 1 shot .png", "must end in .png"},
        {"at 1 dump tree.txt", "must end in .json"},
        {"at 1 quit now", "too many arguments for 'quit'"},
        // Bytes of a binary file are shown escaped, never raw.
        {"\x89PNG\x1b[2J\xff", "found '\\x89PNG\\x1b[2J\\xff'"},
        {"at 1 \xc3\xa9", "unknown command '\\xc3\\xa9'"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The bad line is always the third, after a good line and a comment. The reported number 3
        // thus shows that comments are counted, and the good lines around it show that one error
        // discards the whole script.
        const std::string text =
            std::string("at 0 tap 1 2\n# fine so far\n") + c.line + "\nat 9 quit\n";
        EXPECT_FALSE(parse(text, error)) << c.line;
        // Only a match at position 0 counts, so the message must open with the place of the error.
        EXPECT_EQ(error.rfind("script:3: ", 0), 0u) << c.line << " -> " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(ScriptParse, TimesMayRepeatButNeverGoBackwards) {
    std::string error;
    // Two commands share time 1, which is allowed: only a time smaller than the one before it is
    // an error.
    EXPECT_TRUE(parse("at 1 tap 1 2\nat 1 shot a.png\nat 2 quit\n", error)) << error;
    EXPECT_FALSE(parse("at 2 tap 1 2\nat 1.5 quit\n", error));
    // The whole message is compared: it names both lines and prints both times with three
    // decimals, so 1.5 reads as 1.500.
    EXPECT_EQ(error, "script:2: the time 1.500 is earlier than line 1's 2.000");
}

TEST(ScriptParse, AMissingFileSaysWhich) {
    std::string error;
    EXPECT_FALSE(engine::script::load("/no/such/dir/tour.script", error));
    EXPECT_NE(error.find("cannot read \"/no/such/dir/tour.script\""), std::string::npos) << error;
    // A folder reads as nothing: it must not pass for an empty script.
    error.clear();
    // The source folder serves as a path that surely exists but is not a file. The error was
    // cleared first, so the text checked next can come only from this call.
    EXPECT_FALSE(engine::script::load(BT_SOURCE_DIR, error));
    EXPECT_NE(error.find(std::string(BT_SOURCE_DIR) + "\" is not a regular file"),
              std::string::npos)
        << error;
}

TEST(ScriptTimeline, TapsAndDragsBecomeTouchesOnTheFrameClock) {
    std::string error;
    // At 60 frames a second the drag of 0.1 s spans 6 frames, which fixes the number of moves
    // expected below.
    auto script = parse("at 1 tap 10 20\nat 2 drag 0 0 60 30 0.1\nat 3 shot a.png\n", error);
    ASSERT_TRUE(script) << error;
    const double frame = 1.0 / 60;
    Timeline timeline(*script, frame);
    // The shot at 3 is the latest step; the drag is over at 2.1.
    EXPECT_NEAR(timeline.lastTime(), 3, 1e-12);
    auto steps = takeAll(timeline);
    // tap: began, ended; drag over 6 frames: began, 6 moves, ended; shot.
    ASSERT_EQ(steps.size(), 2u + 8u + 1u);
    EXPECT_EQ(steps[0].touch.phase, TouchPhase::Began);
    // A tap has no length in the script: its end is placed 0.05 s after its beginning, at the same
    // spot.
    EXPECT_DOUBLE_EQ(steps[1].time, 1.05);
    EXPECT_EQ(steps[1].touch.phase, TouchPhase::Ended);
    EXPECT_EQ(steps[1].touch.location, engine::Vec2(10, 20));
    EXPECT_EQ(steps[2].touch.phase, TouchPhase::Began);
    EXPECT_DOUBLE_EQ(steps[2].time, 2);
    // After k of 6 frames the finger is k/6 of the way to (60, 30), which is (10k, 5k). For k = 3
    // that is (30, 15) at time 2.05.
    for (int k = 1; k <= 6; ++k) {
        const auto& s = steps[2 + k];
        EXPECT_EQ(s.touch.phase, TouchPhase::Moved);
        EXPECT_NEAR(s.time, 2 + k * frame, 1e-12);
        EXPECT_NEAR(s.touch.location.x, 10.0 * k, 1e-4);
        EXPECT_NEAR(s.touch.location.y, 5.0 * k, 1e-4);
    }
    // The sixth move has already reached the target; the end repeats that place as a step of its
    // own. Its index is 9: two for the tap, one for the drag's beginning, six moves.
    EXPECT_EQ(steps[9].touch.phase, TouchPhase::Ended);
    EXPECT_EQ(steps[9].touch.location, engine::Vec2(60, 30));
    EXPECT_FALSE(steps[10].isTouch);
    EXPECT_EQ(steps[10].line->command, Command::Shot);
    // Also holds for the shot, whose touch is left at its default, so the id alone does not tell a
    // touch from a command; isTouch does.
    for (const auto& s : steps) EXPECT_EQ(s.touch.id, 0);
}

TEST(ScriptTimeline, StepsAtTheSameMomentKeepTheirLineOrder) {
    std::string error;
    // The tap's end (1.05) falls after the shot written below it at 1.02.
    auto script = parse("at 1 tap 1 1\nat 1.02 shot a.png\nat 1.05 dump b.json\n", error);
    ASSERT_TRUE(script) << error;
    Timeline timeline(*script, 1.0 / 60);
    auto steps = takeAll(timeline);
    ASSERT_EQ(steps.size(), 4u);
    // Sorted by time first: the shot at 1.02 overtakes the tap's end at 1.05. The dump is also at
    // 1.05, and there the lower line number wins, so the tap ends before it.
    EXPECT_EQ(steps[1].line->command, Command::Shot);
    EXPECT_EQ(steps[2].touch.phase, TouchPhase::Ended);
    EXPECT_EQ(steps[3].line->command, Command::Dump);
}

TEST(ScriptTimeline, OverlappingDragsInterleaveFrameByFrameInLineOrder) {
    // Two drags under way together and a tap in the middle of them: each frame gives the first
    // drag's move, then the second's; the tap's touches fall between them in line order.
    std::string error;
    auto script =
        parse("at 1 drag 0 0 30 0 0.75\nat 1 drag 0 10 30 10 0.75\nat 1.5 tap 5 5\n", error);
    ASSERT_TRUE(script) << error;
    // A frame of 0.25 is exact in binary, so both drags reach equal times and only the line order
    // decides between them. Each drag has 0.75 / 0.25 = 3 moves, the last at 1.75.
    Timeline timeline(*script, 0.25);
    EXPECT_DOUBLE_EQ(timeline.lastTime(), 1.75);
    const auto steps = takeAll(timeline);
    // Each step is reduced to its script line and phase, enough to see whose turn it was.
    std::vector<std::pair<int, TouchPhase>> got;
    for (const Step& s : steps) got.emplace_back(s.line->number, s.touch.phase);
    using P = TouchPhase;
    // On a shared moment everything due from one line comes out before the next line's steps: at
    // 1.75 the first drag moves and ends before the second makes its last move.
    const std::vector<std::pair<int, TouchPhase>> expected = {
        {1, P::Began}, {2, P::Began},                                // 1
        {1, P::Moved}, {2, P::Moved},                                // 1.25
        {1, P::Moved}, {2, P::Moved}, {3, P::Began},                 // 1.5, the tap too
        {3, P::Ended},                                               // 1.55
        {1, P::Moved}, {1, P::Ended}, {2, P::Moved}, {2, P::Ended},  // 1.75
    };
    EXPECT_EQ(got, expected);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].time, steps[i].time);
}

TEST(ScriptTimeline, ALongDragIsLaidOutAsItPlaysNotAllAtOnce) {
    // Ten thousand minute-long drags on a fine clock: billions of moves if laid out up front.
    std::string text;
    // Each drag lasts 60 / 0.0001 = 600000 frames, so all of them together would make 6 billion
    // moves. The test can finish only if moves are worked out when they are taken.
    for (int i = 0; i < 10000; ++i) text += "at 0 drag 0 0 100 100 60\n";
    text += "at 0.5 key\n";
    std::string error;
    auto script = parse(text, error);
    ASSERT_TRUE(script) << error;
    Timeline timeline(*script, 1e-4);
    // The key at 0.5 is written last but is not the latest: the last time comes from the ends of
    // the drags.
    EXPECT_NEAR(timeline.lastTime(), 60, 1e-9);
    // All the drags begin at time 0, so every beginning comes out, in line order, before any move.
    // ASSERT stops at the first wrong step instead of reporting thousands.
    for (int line = 1; line <= 10000; ++line) {
        const Step s = timeline.take();
        ASSERT_EQ(s.line->number, line);
        ASSERT_EQ(s.touch.phase, TouchPhase::Began);
    }
    const Step first = timeline.take();
    EXPECT_EQ(first.line->number, 1);
    EXPECT_EQ(first.touch.phase, TouchPhase::Moved);
    EXPECT_NEAR(first.time, 1e-4, 1e-12);
    // One frame covers 1/600000 of the 100 units, about 0.000167, so the tolerance has to be far
    // smaller than that.
    EXPECT_NEAR(first.touch.location.x, 100.0 / 600000, 1e-6);
}

}  // namespace
