#pragma once
// What the child has met and how long the child played: the grown-ups' corner draws it. The
// screens record a moment they already have with one call (recordProgress); each record is
// also a "progress" trace event. The journal is its own store file beside the game's store,
// kept only on the device, with the store's guarantees (see engine::KeyValueStore); a journal
// that cannot be read or written is one line, and the game plays on.

#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_constants.h"

namespace engine {
class KeyValueStore;
class Log;
}  // namespace engine

namespace progress {

/// The moments recorded, one mark per animal each.
enum class Moment {
    CardHeard,     // an animal card opened (its recordings play)
    PuzzleSolved,  // the last piece of a puzzle in place
    WordSpelt,     // a spelling word complete
    QuizRight,     // a quiz question answered right at the first try
    BalloonPopped  // a balloon of the chosen animal popped
};
inline constexpr std::size_t kMoments = 5;
inline constexpr std::array<Moment, kMoments> kAllMoments = {
    Moment::CardHeard, Moment::PuzzleSolved, Moment::WordSpelt, Moment::QuizRight,
    Moment::BalloonPopped};

/// The moment's name in the trace and in the journal's keys ("card", "puzzle", "spelling",
/// "quiz", "balloon").
std::string_view momentName(Moment m);

/// The days the corner's chart shows, today the last.
inline constexpr int kChartDays = 14;

/// Today's date on the device's calendar (local time). Tests give their own.
using Today = std::function<std::chrono::sys_days()>;
/// The device's calendar, asked once a minute at most (the play time asks every frame).
std::chrono::sys_days localToday();
/// The date on the device's calendar at `when`.
std::chrono::sys_days localDayAt(std::time_t when);

/// A calendar asked once a minute: every time zone's offset is whole minutes, so local
/// midnight falls on a whole minute of the system clock and the date found for a minute holds
/// for all of it. A clock set back or forward is asked again at once.
class MinuteCalendar {
  public:
    using Calendar = std::chrono::sys_days (*)(std::time_t);
    explicit MinuteCalendar(Calendar calendar) : calendar_(calendar) {}
    std::chrono::sys_days at(std::time_t when);

  private:
    Calendar calendar_;
    std::time_t from_ = 0, until_ = 0;  // the minute [from_, until_) `day_` holds for
    std::chrono::sys_days day_{};
};

/// The journal's file beside the store's: "<store's folder>/progress"; empty (memory only) for
/// a store kept in memory.
std::string journalPathBeside(const std::string& storePath);

class Journal {
  public:
    /// `path` empty: kept in memory only. Read at once; a file it must not replace is kept as it
    /// is and reported once (through `log`), and the journal then lives in memory.
    Journal(std::string path, engine::Log& log, Today today = localToday);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    /// Marks `animal` (1 to kAnimalCount) for `moment` and writes the file when the mark is new.
    void record(Moment moment, int animal);
    bool met(Moment moment, int animal) const;

    /// Counts `seconds` of play towards today; written down once a minute has gathered.
    void addPlayTime(double seconds);
    /// Writes down the whole seconds of play not written yet (at the end of a run).
    void keepPlayTime();
    /// Seconds played today (the minutes written down, and the part of a minute since).
    double secondsToday() const;
    /// Whole minutes played on each of the last `days` days, the oldest first, today last.
    std::vector<int> minutesPerDay(int days = kChartDays) const;

    /// Today, by the journal's calendar.
    std::chrono::sys_days today() const { return today_(); }
    /// Forgets every mark and every minute, on disk too.
    void reset();
    /// False when the file could not be read as a journal or the last write failed.
    bool healthy() const { return healthy_; }
    const std::string& path() const;

  private:
    int secondsOn(std::chrono::sys_days day) const;
    void forgetOldDays();
    void write();

    std::unique_ptr<engine::KeyValueStore> store_;
    Today today_;
    std::chrono::sys_days day_;  // the day `pending_` counts for
    double pending_ = 0;         // seconds of `day_` not written down yet
    bool healthy_ = true;
};

/// The journal the screens record into (null: none; only the trace gets the moments).
void setJournal(Journal* journal);
Journal* journal();

/// What a screen calls at its moment: a "progress" trace event ("what", "animal") and a mark in
/// the journal.
void recordProgress(Moment moment, int animal);

}  // namespace progress
