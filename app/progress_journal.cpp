/*
 * Stores what was met and the seconds played as flags whose keys hold the data, and sends each
 * moment to the trace as well. A moment goes through recordProgress to the registered journal,
 * which writes a mark the first time it comes. Play time gathers in pending_ for the day in day_,
 * and keepPlayTime turns its whole seconds into that day's key. Readers walk the sorted keys by
 * day prefix and add pending_ for today. Marks need setJournal to be called first.
 */
#include "app/progress_journal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/engine.h"
#include "engine/key_value_store.h"
#include "engine/trace.h"

namespace progress {

namespace {

// The journal's keys: "card.7" for a mark, and "played.2026-12-25.1030" for 1030 seconds of play
// on that day (one key a day, so the journal stays a few dozen keys long; the store holds flags
// only, so the number is part of the key). Two games writing one day at once leave a key each,
// and the larger count is the day's.
constexpr std::string_view kPlayed = "played.";
constexpr int kMinute = 60;

Journal* g_journal = nullptr;

std::string dateText(std::chrono::sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string dayPrefix(std::chrono::sys_days day) {
    // The closing dot belongs to the prefix, so what follows it in a key is just the digits of the
    // count.
    return std::string(kPlayed) + dateText(day) + ".";
}

// The day of a "played.YYYY-MM-DD.N" key; false for any other key.
bool dayOfKey(const std::string& key, std::chrono::sys_days& day) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (key.compare(0, kPlayed.size(), kPlayed) != 0 ||
        std::sscanf(key.c_str() + kPlayed.size(), "%4d-%2u-%2u.", &y, &m, &d) != 3)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m},
                                          std::chrono::day{d}};
    // Rejects dates such as 2026-02-30, which the conversion to sys_days would turn into March 2.
    if (!ymd.ok()) return false;
    day = std::chrono::sys_days{ymd};
    return true;
}

std::string markKey(Moment moment, int animal) {
    return std::string(momentName(moment)) + "." + std::to_string(animal);
}

}  // namespace

// These names are part of the stored keys: after a change here, marks saved under the old name are
// no longer found.
std::string_view momentName(Moment m) {
    switch (m) {
        case Moment::CardHeard:
            return "card";
        case Moment::PuzzleSolved:
            return "puzzle";
        case Moment::WordSpelt:
            return "spelling";
        case Moment::QuizRight:
            return "quiz";
        case Moment::BalloonPopped:
            return "balloon";
    }
    return "";
}

std::chrono::sys_days localDayAt(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    const std::chrono::year_month_day ymd{
        std::chrono::year{local.tm_year + 1900},
        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return std::chrono::sys_days{ymd};
}

std::chrono::sys_days MinuteCalendar::at(std::time_t when) {
    // At the start both bounds are 0, an empty range, so the first call always asks the calendar.
    if (when < from_ || when >= until_) {
        constexpr std::time_t kMinuteSeconds = 60;
        std::time_t into = when % kMinuteSeconds;
        // The remainder is negative before 1970: for -5 it becomes 55, and the minute starts at
        // -60.
        if (into < 0) into += kMinuteSeconds;
        from_ = when - into;
        until_ = from_ + kMinuteSeconds;
        day_ = calendar_(when);
    }
    return day_;
}

std::chrono::sys_days localToday() {
    // One calendar per thread, so the cached minute needs no lock.
    thread_local MinuteCalendar calendar(localDayAt);
    return calendar.at(std::time(nullptr));
}

std::string journalPathBeside(const std::string& storePath) {
    // Without this check an empty path would give "progress", a file in the working directory.
    if (storePath.empty()) return {};
    return (std::filesystem::path(storePath).parent_path() / "progress").string();
}

// [SECTION] The journal

Journal::Journal(std::string path, engine::Log& log, Today today)
    : today_(today ? std::move(today) : Today(localToday)) {
    // The journal's writes are not the game's store events: no trace of its own.
    store_ = std::make_unique<engine::KeyValueStore>(std::move(path), log);
    healthy_ = store_->saving();
    // Must be set before forgetOldDays, which counts back from day_.
    day_ = today_();
    forgetOldDays();
}

Journal::~Journal() {
    // Another journal registered since then stays registered.
    if (g_journal == this) g_journal = nullptr;
}

const std::string& Journal::path() const {
    return store_->path();
}

void Journal::write() {
    if (!store_->saving()) return;  // reported once, when it was read
    healthy_ = store_->flush();
}

void Journal::record(Moment moment, int animal) {
    // A mark already there returns early, so a repeated moment costs no file write.
    if (animal < 1 || animal > kAnimalCount || met(moment, animal)) return;
    store_->setBool(markKey(moment, animal), true);
    write();
}

bool Journal::met(Moment moment, int animal) const {
    return store_->getBool(markKey(moment, animal));
}

int Journal::secondsOn(std::chrono::sys_days day) const {
    const std::string prefix = dayPrefix(day);
    int n = 0;
    const auto& values = store_->values();
    for (auto it = values.lower_bound(prefix);
         it != values.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        int played = 0;
        const std::string_view digits = std::string_view(it->first).substr(prefix.size());
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), played);
        // The counts are compared as numbers because the keys sort as text, where "970" comes
        // after "1030". A key with anything but a number after the prefix is passed over.
        if (it->second && ec == std::errc() && end == digits.data() + digits.size())
            n = std::max(n, played);
    }
    return n;
}

void Journal::forgetOldDays() {
    // Today counts as one of the days: with 14 days and today 2026-12-25, the first day kept is
    // 2026-12-12.
    const std::chrono::sys_days first = day_ - std::chrono::days{kChartDays - 1};
    std::vector<std::string> old;
    for (const auto& [key, value] : store_->values()) {
        std::chrono::sys_days day{};
        if (dayOfKey(key, day) && day < first) old.push_back(key);
    }
    // Erased after the walk, so that the map does not change under the loop.
    for (const std::string& key : old) store_->erase(key);
    if (!old.empty()) write();
}

void Journal::addPlayTime(double seconds) {
    if (seconds <= 0) return;
    const std::chrono::sys_days now = today_();
    if (now != day_) {
        // A new day: what was played of the old one goes to the old one.
        keepPlayTime();
        // keepPlayTime writes to day_, so the date moves on after that call. The fraction of a
        // second left over is dropped.
        day_ = now;
        pending_ = 0;
        forgetOldDays();
    }
    pending_ += seconds;
    if (pending_ >= kMinute) keepPlayTime();
}

void Journal::keepPlayTime() {
    const double whole = std::floor(pending_);
    if (whole < 1) return;
    // With 60.4 seconds pending and 1030 written, 0.4 stays pending and the new count is 1090.
    pending_ -= whole;
    // Read before the old keys are erased below; afterwards the sum would start from 0.
    const int total = secondsOn(day_) + static_cast<int>(whole);
    // The day's count replaces the one before it.
    const std::string prefix = dayPrefix(day_);
    std::vector<std::string> old;
    const auto& values = store_->values();
    for (auto it = values.lower_bound(prefix);
         it != values.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        old.push_back(it->first);
    for (const std::string& key : old) store_->erase(key);
    store_->setBool(prefix + std::to_string(total), true);
    write();
}

double Journal::secondsToday() const {
    const std::chrono::sys_days now = today_();
    // Past midnight, until addPlayTime runs again, pending_ still belongs to the day before and is
    // left out.
    return secondsOn(now) + (now == day_ ? pending_ : 0);
}

std::vector<int> Journal::minutesPerDay(int days) const {
    const std::chrono::sys_days now = today_();
    std::vector<int> out;
    for (int i = days - 1; i >= 1; --i)
        out.push_back(secondsOn(now - std::chrono::days{i}) / kMinute);
    // Today is added apart from the loop to include the pending seconds. Part minutes are cut off:
    // 1030 seconds give 17.
    if (days > 0) out.push_back(static_cast<int>(secondsToday()) / kMinute);
    return out;
}

void Journal::reset() {
    std::vector<std::string> keys;
    for (const auto& entry : store_->values()) keys.push_back(entry.first);
    for (const std::string& key : keys) store_->erase(key);
    // Otherwise the seconds from before the reset would be written at the next keepPlayTime.
    pending_ = 0;
    write();
}

// [SECTION] The screens' call

void setJournal(Journal* journal) {
    // The journal is not owned here; the caller keeps it alive while it is registered.
    g_journal = journal;
}

Journal* journal() {
    return g_journal;
}

void recordProgress(Moment moment, int animal) {
    // Emitted for repeated moments too, and when no journal is registered.
    engine::engine().trace().emit("progress", {{"what", std::string(momentName(moment))},
                                               {"animal", static_cast<long long>(animal)}});
    if (g_journal) g_journal->record(moment, animal);
}

}  // namespace progress
