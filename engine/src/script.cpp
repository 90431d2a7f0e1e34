/*
 * Reads a text script of timed commands and plays it back as a sequence of steps in time order.
 * load takes the file's bytes, under a size cap, to parse, which checks them line by line and
 * gives up at the first error. Timeline then owns the parsed script: it keeps the lines under way
 * in a heap, one cursor a line, and each take hands out the earliest step and moves that cursor
 * on. A tap or drag spans several steps, so steps of overlapping lines come out interleaved. A
 * step points at its line inside the timeline, so that pointer must not outlive it.
 */
#include "engine/script.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <sstream>

#include "engine/file_reader.h"
#include "engine/log.h"
#include "engine/number_text.h"

namespace engine::script {

namespace {

// One row of the grammar. parseLine derives the word count from it, and adds the second word of
// store (true or false) itself, as hasName stands for one word only.
struct CommandInfo {
    const char* word;
    Command command;
    std::size_t numbers;  // numeric arguments after the word
    bool hasName;         // one more word (store key, file)
};

// Every command with the arguments it takes.
constexpr CommandInfo kCommands[] = {
    {"tap", Command::Tap, 2, false},
    {"down", Command::Down, 2, false},
    {"move", Command::Move, 2, false},
    {"up", Command::Up, 2, false},
    {"cancel", Command::Cancel, 2, false},
    {"drag", Command::Drag, 5, false},
    {"key", Command::Key, 0, false},
    {"background", Command::Background, 0, false},
    {"foreground", Command::Foreground, 0, false},
    {"store", Command::Store, 0, true},
    {"shot", Command::Shot, 0, true},
    {"dump", Command::Dump, 0, true},
    {"quit", Command::Quit, 0, false},
};

const CommandInfo* findCommand(std::string_view word) {
    for (const auto& info : kCommands)
        if (word == info.word) return &info;
    return nullptr;
}

// The words are views into the caller's text and copy nothing; parseLine makes strings of the ones
// it keeps.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of a line leave start at its end, which must not count as an empty
        // word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A plain decimal number ("2", "0.5", "-12.25", "1e2"); no "inf", "nan" or hex.
std::optional<double> parseNumber(std::string_view word) {
    if (word.empty()) return std::nullopt;
    // This limits the characters only; whether their order makes a number is left to parseDouble.
    for (char c : word)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return std::nullopt;
    if (word.front() == '+') word.remove_prefix(1);
    const std::optional<double> value = number_text::parseDouble(word);
    // An overflow such as "1e999" is refused here whether it comes back as nothing or as an
    // infinity, so callers compare finite values only.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool isKeyChar(char c) {
    // The cast matters: isalnum is undefined for the negative values a plain char may hold.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool endsWith(std::string_view s, std::string_view suffix) {
    // The strict comparison refuses a bare ".png", which names no file, and keeps the subtraction
    // from wrapping on shorter words.
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A word of the script as an error line shows it, never echoed raw.
std::string quoted(std::string_view word) {
    return quotedText(word);
}

std::string formatSeconds(double t) {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed << t;
    return s.str();
}

// Parses one line that holds a command; returns an error text or empty.
std::string parseLine(const std::vector<std::string_view>& words, Line& out) {
    // Needs at least one word; parse skips blank lines before calling. On an error `out` may be
    // half filled, and parse drops it.
    if (words[0] != "at") return "expected 'at TIME COMMAND ...', found " + quoted(words[0]);
    if (words.size() < 2) return "missing the time after 'at'";
    auto time = parseNumber(words[1]);
    if (!time) return "the time " + quoted(words[1]) + " is not a number";
    if (*time < 0 || *time > kMaxTime)
        return "the time " + quoted(words[1]) + " is outside 0.." +
               std::to_string(static_cast<int>(kMaxTime)) + " seconds";
    out.time = *time;
    if (words.size() < 3) return "missing the command after the time";
    const CommandInfo* info = findCommand(words[2]);
    if (!info) return "unknown command " + quoted(words[2]);
    out.command = info->command;

    const std::size_t expected =
        3 + info->numbers + (info->hasName ? (info->command == Command::Store ? 2 : 1) : 0);
    std::string usage = std::string(info->word);
    if (words.size() < expected) return "too few arguments for '" + usage + "'";
    if (words.size() > expected) return "too many arguments for '" + usage + "'";

    // Sized for drag, the command with the most numbers; a table row with more needs a larger
    // array.
    double numbers[5] = {};
    for (std::size_t i = 0; i < info->numbers; ++i) {
        auto n = parseNumber(words[3 + i]);
        if (!n) return "argument " + quoted(words[3 + i]) + " of '" + usage + "' is not a number";
        numbers[i] = *n;
    }
    if (info->numbers >= 2) {
        // A drag's fifth number is its duration, which has limits of its own further down.
        const std::size_t points = info->command == Command::Drag ? 4 : 2;
        for (std::size_t i = 0; i < points; ++i)
            if (std::fabs(numbers[i]) > kMaxCoordinate)
                return "coordinate " + quoted(words[3 + i]) + " is too far outside the screen";
        out.from = {static_cast<float>(numbers[0]), static_cast<float>(numbers[1])};
        if (info->command == Command::Drag) {
            out.to = {static_cast<float>(numbers[2]), static_cast<float>(numbers[3])};
            out.seconds = numbers[4];
            if (out.seconds <= 0 || out.seconds > kMaxDragSeconds)
                return "the drag's duration " + quoted(words[7]) + " must be above 0 and at most " +
                       std::to_string(static_cast<int>(kMaxDragSeconds)) + " seconds";
        }
    }
    switch (info->command) {
        case Command::Store: {
            std::string_view key = words[3];
            // all_of accepts an empty range, but splitWords yields no empty words, so a key has at
            // least one character.
            if (!std::all_of(key.begin(), key.end(), isKeyChar))
                return "store key " + quoted(key) + " may hold only letters, digits, '_', '-', '.'";
            if (words[4] != "true" && words[4] != "false")
                return "store value " + quoted(words[4]) + " must be true or false";
            out.name = std::string(key);
            out.value = words[4] == "true";
            break;
        }
        case Command::Shot:
            if (!endsWith(words[3], ".png"))
                return "shot file " + quoted(words[3]) + " must end in .png";
            out.name = std::string(words[3]);
            break;
        case Command::Dump:
            if (!endsWith(words[3], ".json"))
                return "dump file " + quoted(words[3]) + " must end in .json";
            out.name = std::string(words[3]);
            break;
        default:
            break;
    }
    return {};
}

}  // namespace

const char* commandName(Command command) {
    for (const auto& info : kCommands)
        if (info.command == command) return info.word;
    // Reached only by a value that has no row in kCommands.
    return "?";
}

std::optional<Script> parse(std::string_view text, std::string& error) {
    Script script;
    int number = 0;
    double previous = 0;
    int previousLine = 0;
    std::size_t pos = 0;
    // pos may equal the size: empty text, or what follows a final newline, is read as one more
    // blank line.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        // Cut before the other checks, so a '\r' or NUL byte in a comment goes with it. It also
        // means that no word can hold a '#'.
        if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        // splitWords parts words at spaces and tabs only, so with Windows line ends the last word
        // would otherwise be "true\r" and match nothing.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.find('\0') != std::string_view::npos) {
            error = "script:" + std::to_string(number) + ": the line holds a NUL byte";
            return std::nullopt;
        }
        auto words = splitWords(raw);
        // Blank and comment lines are skipped after being counted, so error lines give the numbers
        // an editor shows.
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        Line line;
        line.number = number;
        if (std::string what = parseLine(words, line); !what.empty()) {
            error = "script:" + std::to_string(number) + ": " + what;
            return std::nullopt;
        }
        // Equal times are allowed and play in file order. The first line passes against 0, since
        // parseLine refuses negative times.
        if (line.time < previous) {
            error = "script:" + std::to_string(number) + ": the time " + formatSeconds(line.time) +
                    " is earlier than line " + std::to_string(previousLine) + "'s " +
                    formatSeconds(previous);
            return std::nullopt;
        }
        previous = line.time;
        previousLine = number;
        script.lines.push_back(std::move(line));
        if (end == text.size()) break;
    }
    return script;
}

std::optional<Script> load(const std::string& path, std::string& error) {
    // Bounded: a FIFO, a device or a huge file is refused before it is read.
    FileRead file = readBoundedFile(path, kDataFileCap);
    if (!file.ok()) {
        error = "script: " + file.error;
        return std::nullopt;
    }
    return parse(file.bytes, error);
}

// [SECTION] Timeline

namespace {
// Heap order: true when `a` comes after `b` (the earliest step, then the earliest line, on top).
template <typename C>
bool after(const C& a, const C& b) {
    // The standard heap keeps its largest element on top, hence the reversed sense. With equal
    // times, index 3 is taken before index 5.
    return a.time > b.time || (a.time == b.time && a.index > b.index);
}

// The moves of a drag: one a frame, at least one.
std::int64_t dragMoves(const Line& line, double frame) {
    // A drag of 0.5 seconds at 60 frames a second gives 30 moves; one of 0.001 seconds rounds to 0
    // and gets 1.
    const double n = frame > 0 ? std::round(line.seconds / frame) : 1;
    if (!(n >= 1)) return 1;
    // Capped before the cast, as converting a double beyond the integer's range is undefined.
    return n < 1e15 ? static_cast<std::int64_t>(n) : std::int64_t(1e15);
}
}  // namespace

Timeline::Timeline(Script script, double frame) : script_(std::move(script)), frame_(frame) {
    order_.resize(script_.lines.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    // Sorts indices, not lines, so a cursor's index still tells the place in the script; stable,
    // so lines of equal time keep their order.
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return script_.lines[a].time < script_.lines[b].time;
    });
    // The last line need not end last: a drag from 1 s that takes 5 s outlasts a tap at 2 s.
    for (const Line& line : script_.lines)
        lastTime_ = std::max(lastTime_, timeOf(line, stepsOf(line) - 1));
    activate();
}

std::int64_t Timeline::stepsOf(const Line& line) const {
    switch (line.command) {
        case Command::Tap:
            return 2;
        case Command::Drag:
            // One touch down, the moves, and one touch up.
            return dragMoves(line, frame_) + 2;
        default:
            return 1;
    }
}

double Timeline::timeOf(const Line& line, std::int64_t step) const {
    switch (line.command) {
        case Command::Tap:
            return step == 0 ? line.time : line.time + kTapSeconds;
        case Command::Drag:
            // The clamp gives the release the time of the last move. From 2 s, with a duration of
            // 1 and a frame of 0.5, the steps fall at 2, 2.5, 3 and 3.
            return line.time +
                   static_cast<double>(std::min(step, dragMoves(line, frame_))) * frame_;
        default:
            return line.time;
    }
}

// Puts under way every line that starts no later than the earliest step under way, so the top
// of the heap is always the next step of the whole script.
void Timeline::activate() {
    auto later = [](const Cursor& a, const Cursor& b) { return after(a, b); };
    while (nextLine_ < order_.size()) {
        const std::size_t index = order_[nextLine_];
        const double start = script_.lines[index].time;
        // A line starting at the very time of the top step goes in too, so that the index decides
        // between them.
        if (!active_.empty() && start > active_.front().time) break;
        active_.push_back(Cursor{start, index, 0});
        std::push_heap(active_.begin(), active_.end(), later);
        ++nextLine_;
    }
}

double Timeline::nextTime() const {
    // Callers check done() first: an empty heap has no front.
    assert(!done() && "nextTime of a finished timeline");
    return active_.front().time;
}

Step Timeline::take() {
    assert(!done() && "take from a finished timeline");
    auto later = [](const Cursor& a, const Cursor& b) { return after(a, b); };
    // Moves the earliest cursor to the back without removing it, so it can be advanced in place
    // and pushed again.
    std::pop_heap(active_.begin(), active_.end(), later);
    Cursor& c = active_.back();
    const Line& line = script_.lines[c.index];
    Step s;
    s.time = c.time;
    s.line = &line;
    auto touch = [&](TouchPhase phase, Vec2 p) {
        s.isTouch = true;
        s.touch = TouchEvent{phase, 0, p};
    };
    switch (line.command) {
        case Command::Tap:
            touch(c.step == 0 ? TouchPhase::Began : TouchPhase::Ended, line.from);
            break;
        case Command::Down:
            touch(TouchPhase::Began, line.from);
            break;
        case Command::Move:
            touch(TouchPhase::Moved, line.from);
            break;
        case Command::Up:
            touch(TouchPhase::Ended, line.from);
            break;
        case Command::Cancel:
            touch(TouchPhase::Cancelled, line.from);
            break;
        case Command::Drag: {
            const std::int64_t n = dragMoves(line, frame_);
            if (c.step == 0) {
                touch(TouchPhase::Began, line.from);
            } else if (c.step <= n) {
                // With 4 moves from x 0 to x 100, step 1 gives 0.25 and x 25. The last move uses
                // the end point itself, so rounding cannot miss it.
                const float f = static_cast<float>(c.step) / static_cast<float>(n);
                touch(TouchPhase::Moved,
                      c.step == n ? line.to : line.from + (line.to - line.from) * f);
            } else {
                touch(TouchPhase::Ended, line.to);
            }
            break;
        }
        default:
            break;
    }
    if (++c.step < stepsOf(line)) {
        // The new time must be set before push_heap, which places the cursor by it.
        c.time = timeOf(line, c.step);
        std::push_heap(active_.begin(), active_.end(), later);
    } else {
        active_.pop_back();
    }
    // The top may now be later than before, letting more lines start. This comes last because
    // adding to active_ can reallocate it and leave `c` dangling.
    activate();
    return s;
}

}  // namespace engine::script
