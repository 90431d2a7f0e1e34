// The progress journal: marks and minutes kept beside the store, the days the chart shows, the
// trace of each moment, and a journal file that cannot be read or written.

#include "app/progress_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/log.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono;
using progress::Journal;
using progress::Moment;

constexpr sys_days kChristmas = sys_days{year{2026} / December / 25};

struct JournalTest : ::testing::Test {
    JournalTest() { log.setCapture(&errors); }
    std::string path() const { return dir.file("progress"); }
    progress::Today clock() {
        return [this] { return day; };
    }
    fixture::TempDir dir;
    std::vector<std::string> errors;
    engine::Log log;
    sys_days day = kChristmas;
};

TEST_F(JournalTest, MarksAreKeptPerAnimalAndModeAndReadBackByTheNextGame) {
    {
        Journal j(path(), log, clock());
        j.record(Moment::CardHeard, 3);
        j.record(Moment::QuizRight, 18);
        j.record(Moment::BalloonPopped, 0);   // not an animal
        j.record(Moment::BalloonPopped, 19);  // nor this
        EXPECT_TRUE(j.met(Moment::CardHeard, 3));
        EXPECT_FALSE(j.met(Moment::PuzzleSolved, 3));
    }
    Journal again(path(), log, clock());
    int marks = 0;
    for (Moment m : progress::kAllMoments)
        for (int k = 1; k <= kAnimalCount; ++k) marks += again.met(m, k);
    EXPECT_EQ(marks, 2);
    EXPECT_TRUE(again.met(Moment::CardHeard, 3));
    EXPECT_TRUE(again.met(Moment::QuizRight, 18));
    EXPECT_TRUE(again.healthy());
    EXPECT_TRUE(errors.empty());
}

TEST_F(JournalTest, MinutesAreCountedPerDayAndTheChartShowsTheLastFourteen) {
    Journal j(path(), log, clock());
    j.addPlayTime(59.5);
    EXPECT_EQ(j.minutesPerDay().back(), 0) << "a minute is written once it is whole";
    EXPECT_DOUBLE_EQ(j.secondsToday(), 59.5);
    j.addPlayTime(0.5);
    EXPECT_EQ(j.minutesPerDay().back(), 1);
    j.addPlayTime(150);  // two more minutes and a half
    EXPECT_EQ(j.minutesPerDay().back(), 3);

    day += days{1};
    EXPECT_EQ(j.secondsToday(), 0) << "a new day starts from nothing";
    j.addPlayTime(61);
    const std::vector<int> chart = j.minutesPerDay();
    ASSERT_EQ(chart.size(), 14u);
    EXPECT_EQ(chart[13], 1);
    EXPECT_EQ(chart[12], 3);
    day -= days{1};
    EXPECT_DOUBLE_EQ(Journal(path(), log, clock()).secondsToday(), 210)
        << "the half minute played before midnight went to its day, on disk";
    day += days{1};

    // Thirteen days later Christmas is the first day of the chart; a day later it is gone, from
    // the file as well.
    day = kChristmas + days{13};
    EXPECT_EQ(Journal(path(), log, clock()).minutesPerDay().front(), 3);
    day = kChristmas + days{14};
    Journal later(path(), log, clock());
    EXPECT_EQ(later.minutesPerDay().front(), 1);
    EXPECT_EQ(bt_test::readFile(path()).find("2026-12-25"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JournalTest, TheNextGameOfTheDayCountsOnAndTwoGamesKeepEachOthersMarks) {
    Journal a(path(), log, clock());
    a.addPlayTime(120);
    Journal b(path(), log, clock());
    EXPECT_DOUBLE_EQ(b.secondsToday(), 120);
    b.addPlayTime(60);
    b.record(Moment::WordSpelt, 5);
    a.record(Moment::CardHeard, 6);
    Journal after(path(), log, clock());
    EXPECT_EQ(after.minutesPerDay().back(), 3);
    EXPECT_TRUE(after.met(Moment::WordSpelt, 5));
    EXPECT_TRUE(after.met(Moment::CardHeard, 6));
}

TEST_F(JournalTest, ThePartOfAMinuteAtTheEndOfARunIsKeptWhenAsked) {
    {
        Journal j(path(), log, clock());
        j.addPlayTime(50.7);
        EXPECT_EQ(Journal(path(), log, clock()).secondsToday(), 0) << "not written yet";
        j.keepPlayTime();
    }
    Journal next(path(), log, clock());
    EXPECT_DOUBLE_EQ(next.secondsToday(), 50);
    next.addPlayTime(10.5);
    EXPECT_EQ(next.minutesPerDay().back(), 1) << "the next run counts on from it";
}

TEST_F(JournalTest, ResetForgetsEveryMarkAndMinuteOnDiskToo) {
    Journal j(path(), log, clock());
    j.record(Moment::PuzzleSolved, 7);
    j.addPlayTime(125);
    j.reset();
    EXPECT_FALSE(j.met(Moment::PuzzleSolved, 7));
    EXPECT_EQ(j.secondsToday(), 0);
    Journal again(path(), log, clock());
    EXPECT_FALSE(again.met(Moment::PuzzleSolved, 7));
    EXPECT_EQ(again.minutesPerDay().back(), 0);
}

// A journal that cannot be used is one line; the game goes on with what it has in memory, and
// the file as found is never lost: a foreign file is kept aside and the journal starts afresh,
// a folder in its place is left alone and nothing is written.
TEST_F(JournalTest, AJournalItCannotUseIsOneLineAndTheFileAsFoundIsKept) {
    struct Case {
        const char* name;
        const char* bytes;  // null: a folder in the journal's place
        bool written;       // the journal is written afresh beside the kept copy
    };
    const Case cases[] = {
        {"foreign file", "not a journal\ncard.1=true\n", true},
        {"folder", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir here;
        const std::string file = here.file("progress");
        if (c.bytes)
            here.write("progress", c.bytes);
        else
            ::mkdir(file.c_str(), 0755);
        std::vector<std::string> lines;
        log.setCapture(&lines);
        Journal j(file, log, clock());
        j.record(Moment::CardHeard, 1);
        j.addPlayTime(180);
        EXPECT_EQ(j.healthy(), c.written);
        EXPECT_TRUE(j.met(Moment::CardHeard, 1)) << "kept in memory";
        EXPECT_EQ(j.minutesPerDay().back(), 3);
        EXPECT_EQ(lines.size(), 1u);
        if (c.bytes) {
            EXPECT_EQ(bt_test::readFile(here.file("progress.corrupt")), c.bytes);
            EXPECT_TRUE(Journal(file, log, clock()).met(Moment::CardHeard, 1));
        }
    }
}

TEST_F(JournalTest, ATornJournalKeepsWhatItCanReadAndACopyOfTheFileAsFound) {
    const std::string torn = "bramble-tots-store 1\ncard.2=true\nquiz.4=tr";
    dir.write("progress", torn);
    Journal j(path(), log, clock());
    EXPECT_TRUE(j.met(Moment::CardHeard, 2));
    j.record(Moment::CardHeard, 9);
    EXPECT_EQ(bt_test::readFile(dir.file("progress.corrupt")), torn);
    EXPECT_TRUE(Journal(path(), log, clock()).met(Moment::CardHeard, 9));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(JournalTest, AWriteThatFailsIsOneLineAndTheGameGoesOn) {
    dir.write("file", "x");
    Journal j(dir.file("file") + "/progress", log, clock());  // its folder is a file
    for (int k = 1; k <= 3; ++k) j.record(Moment::CardHeard, k);
    EXPECT_FALSE(j.healthy());
    EXPECT_TRUE(j.met(Moment::CardHeard, 3));
    EXPECT_EQ(errors.size(), 1u);
}

// A calendar for MinuteCalendar: UTC moved by `offsetSeconds` (Nepal's 5:45, Newfoundland's
// −3:30), counting how often it is asked.
std::time_t offsetSeconds = 0;
int asked = 0;
sys_days shiftedDay(std::time_t when) {
    ++asked;
    return floor<days>(sys_seconds{seconds{when + offsetSeconds}});
}

TEST(MinuteCalendar, TurnsAtLocalMidnightToTheSecondAndAsksOnceAMinute) {
    for (const std::time_t offset :
         {std::time_t{0}, std::time_t{5 * 3600 + 45 * 60}, std::time_t{-(3 * 3600 + 30 * 60)}}) {
        SCOPED_TRACE(offset);
        offsetSeconds = offset;
        asked = 0;
        progress::MinuteCalendar calendar(shiftedDay);
        // Local midnight starting Christmas Day, on the system clock.
        const std::time_t midnight = sys_seconds{kChristmas}.time_since_epoch().count() - offset;
        EXPECT_EQ(calendar.at(midnight - 61), kChristmas - days{1});
        EXPECT_EQ(calendar.at(midnight - 1), kChristmas - days{1});
        EXPECT_EQ(calendar.at(midnight), kChristmas);
        for (std::time_t t = midnight; t < midnight + 60; ++t)
            EXPECT_EQ(calendar.at(t), kChristmas);
        EXPECT_EQ(asked, 3);  // three minutes
        // A clock set back to the day before, and forward again, is asked at once.
        EXPECT_EQ(calendar.at(midnight - 30), kChristmas - days{1});
        EXPECT_EQ(calendar.at(midnight + 30), kChristmas);
        EXPECT_EQ(asked, 5);
    }
}

TEST(MinuteCalendar, TheDevicesCalendarGivesTheDateOfTheLocalClock) {
    const std::time_t before = std::time(nullptr);
    const sys_days today = progress::localToday();
    const std::time_t after = std::time(nullptr);
    // Both answers are of the same minute unless it turned in between.
    if (before / 60 == after / 60) {
        EXPECT_EQ(today, progress::localDayAt(before));
    }
}

TEST(JournalPath, LiesBesideTheStore) {
    EXPECT_EQ(progress::journalPathBeside("/data/bramble-tots/store"),
              "/data/bramble-tots/progress");
    EXPECT_EQ(progress::journalPathBeside("store"), "progress");
    EXPECT_EQ(progress::journalPathBeside(""), "");
}

TEST(RecordProgress, IsATraceEventAndAMarkInTheInstalledJournal) {
    engine::headless::Harness h;
    progress::recordProgress(Moment::PuzzleSolved, 4);  // no journal: the trace alone
    Journal j("", h.engine().log());
    progress::setJournal(&j);
    progress::recordProgress(Moment::BalloonPopped, 11);
    progress::setJournal(nullptr);
    const auto events = h.events("progress");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].get("what"), "puzzle");
    EXPECT_EQ(events[0].get("animal"), "4");
    EXPECT_EQ(events[1].get("what"), "balloon");
    EXPECT_TRUE(j.met(Moment::BalloonPopped, 11));
    EXPECT_FALSE(j.met(Moment::PuzzleSolved, 4));
}

}  // namespace
