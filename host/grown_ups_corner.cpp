/*
 * Draws a settings overlay over the game and turns touches on it into changes of one settings
 * struct. Each build lays out the current page as a fresh node tree, together with a list of
 * button boxes and their actions, and touches are tested against that list and the slider's area.
 * A change edits the settings, is traced and reported through the caller's callback, and then the
 * whole page is built again, so what is shown follows from the state alone. The corner counts as
 * open exactly while the tree exists. A separate function turns Markdown licence text into plain
 * text.
 */
#include "host/grown_ups_corner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>

#include "app/game_constants.h"
#include "app/names.h"
#include "app/progress_journal.h"
#include "app/texts.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/trace.h"

namespace host {

namespace {

namespace L = corner_layout;

constexpr const char* kFont = "DejaVu Sans";
constexpr engine::Color3B kInk{84, 48, 18};
constexpr engine::Color3B kGrey{160, 160, 160};
constexpr std::uint8_t kUnchosen = 110;  // opacity of an option not chosen
constexpr std::uint8_t kUnmet = 60;      // opacity of a mark not met yet
// The board of a button, scaled to the button's size.
constexpr const char* kButtonPicture = "main_board.png";
// The size buttons, the slider's track and the chart's bars divide by to get their scale, so it
// has to match the picture: a button 110 wide is drawn at 110 / 632, about 0.17.
constexpr engine::Size kButtonPictureSize{632, 212};
constexpr float kButtonHeight = 54;

// The mode each mark stands for: its colour and the mode chooser's button picture, which the
// legend shows beside it.
struct MarkStyle {
    progress::Moment moment;
    engine::Color3B color;
    int modeButton;  // level_<n>.png
};
// The order here is the order from left to right in both the legend and the stars under each
// animal, which is how a parent matches the two. A moment left without a row would still compile,
// as a zero-filled entry.
constexpr std::array<MarkStyle, progress::kMoments> kMarks = {{
    {progress::Moment::CardHeard, {40, 120, 230}, 1},
    {progress::Moment::PuzzleSolved, {245, 135, 20}, 2},
    {progress::Moment::WordSpelt, {40, 170, 70}, 3},
    {progress::Moment::BalloonPopped, {230, 70, 150}, 4},
    {progress::Moment::QuizRight, {145, 75, 205}, 5},
}};
constexpr const char* kMarkPicture = "fruit_particle.png";  // a star, 32 x 32

// The animals' grid: six columns, three rows.
constexpr int kColumns = 6;
constexpr float kGridX0 = 99, kGridStep = 114, kGridY0 = 478, kGridRowStep = 90;
// The chart: one bar a day, the minutes above it and the day of the month below.
constexpr float kChartX0 = 60, kChartStep = 49, kChartBase = 118, kChartHeight = 64;
// Keeps a quiet week from looking busy: if the best day has 5 minutes, its bar is 5 / 15 of the
// full height, about 21 of 64 units. It also keeps the division by the tallest day away from zero.
constexpr int kChartFloor = 15;  // minutes of the tallest bar at least

enum class Page { Main, About };

// What a touch can hit. The box is kept apart from the sprite drawn for it, so both have to come
// from the same centre and size.
struct Button {
    engine::Rect box;
    std::function<void()> action;
};

// Turns a centre and a size into a rectangle given by its lower left corner: centre (222, 774) and
// size 110 x 54 give x 167 to 277 and y 747 to 801.
engine::Rect boxAround(engine::Vec2 c, engine::Size s) {
    return {c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
}

}  // namespace

// All the state behind GrownUpsCorner. The button actions capture its address, so it must stay
// where it is while they exist.
struct GrownUpsCorner::Detail {
    Detail(engine::Engine& e, Options o) : engine(e), options(std::move(o)) {}

    // Held by reference, so the engine must outlive the corner.
    engine::Engine& engine;
    Options options;
    CornerSettings settings;
    // Not owned and may be null. It is read at each build of the main page and not just on
    // opening, so it must stay alive while the corner is open.
    progress::Journal* journal = nullptr;
    std::function<void(const CornerSettings&)> changed;
    std::unique_ptr<engine::Node> overlay;  // null while closed
    std::vector<Button> buttons;
    Page page = Page::Main;
    // True between the first and the second tap on the reset; the second tap clears the progress
    // only while this holds.
    bool resetAsked = false;
    bool resetDone = false;
    std::optional<int> pressed;  // the touch on a button
    // Index in `buttons` of the button the finger went down on; it means something only while
    // `pressed` is set.
    int pressedButton = -1;
    int resetButton = -1;        // the reset's index in `buttons`
    std::optional<int> sliding;  // the touch on the volume slider

    void trace(std::vector<std::pair<std::string, engine::TraceValue>> fields) {
        engine.trace().emit("corner", std::move(fields));
    }

    // [SECTION] Pieces

    engine::Label* label(engine::Node& parent, const std::string& text, engine::Vec2 at, float size,
                         engine::HAlign align = engine::HAlign::Center, engine::Size box = {}) {
        // An empty `box` is the default; callers that align text to the left pass a box, since the
        // alignment works within it.
        auto l = engine::Label::create(text, kFont, size, box, align, engine::VAlign::Center);
        l->setPosition(at);
        l->setColor(kInk);
        return parent.add(std::move(l), 2);
    }

    // Hands the sprite to its parent and returns a plain pointer for setting colour or opacity.
    // The pointer is good only until the next rebuild replaces the tree.
    engine::Sprite* picture(engine::Node& parent, const std::string& file, engine::Vec2 at,
                            float sx, float sy) {
        auto s = engine::Sprite::create(file);
        s->setPosition(at);
        s->setScale(sx, sy);
        return parent.add(std::move(s), 1);
    }

    // Draws a button and records its touch box in one step. The box is in the coordinates touches
    // arrive in, so `parent` has to be the unmoved root. The order of calls sets each button's
    // index.
    void button(engine::Node& parent, engine::Vec2 at, float width, const std::string& text,
                bool chosen, std::function<void()> action, float textSize = 21,
                float height = kButtonHeight) {
        engine::Sprite* board =
            picture(parent, kButtonPicture, at, width / kButtonPictureSize.width,
                    height / kButtonPictureSize.height);
        board->setOpacity(chosen ? 255 : kUnchosen);
        label(parent, text, at, textSize);
        buttons.push_back({boxAround(at, {width, height}), std::move(action)});
    }

    // A row's name, at the left edge of the board.
    void heading(engine::Node& parent, const std::string& key, float y) {
        // The box is 160 wide and centred on x = 124, so the left-aligned text starts at 44.
        label(parent, uiText(key), {44 + 80, y}, 20, engine::HAlign::Left, {160, 50});
    }

    // [SECTION] The main page

    void buildMain(engine::Node& root) {
        // Language: every pack, each named in its own language.
        label(root, uiText("corner.language"), {384, 930}, 22);
        for (std::size_t i = 0; i < options.languages.size(); ++i) {
            // Copied, because the action below runs long after this loop has ended.
            const std::string code = options.languages[i];
            std::string name = options.languageName ? options.languageName(code) : "";
            if (name.empty()) name = code;
            button(
                root, L::language(static_cast<int>(i)), 108, name, code == settings.language,
                [this, code] { chooseLanguage(code); }, 17, 44);
        }

        // Sound: mute, and the volume on a slider.
        heading(root, "corner.sound", L::kSoundY);
        button(root, L::kMute, 110, uiText("corner.mute"), settings.muted, [this] {
            settings.muted = !settings.muted;
            apply("muted", settings.muted);
        });
        // The track is the button board squeezed to 320 x 14. It is dimmed while muted, but the
        // slider still works then: it changes the volume and leaves the mute on.
        picture(root, kButtonPicture, {(L::kSliderX0 + L::kSliderX1) / 2, L::kSoundY},
                (L::kSliderX1 - L::kSliderX0) / kButtonPictureSize.width,
                14 / kButtonPictureSize.height)
            ->setOpacity(settings.muted ? kUnchosen : 255);
        picture(root, "spalling_box.png", L::volume(settings.volume), 0.42f, 0.42f);
        label(root, std::to_string(settings.volume), {700, L::kSoundY}, 24);

        // The window, on a desktop only.
        if (options.window) {
            heading(root, "corner.window", L::kWindowY);
            button(root, L::kFullscreen, 200, uiText("corner.fullscreen"), settings.fullscreen,
                   [this] {
                       settings.fullscreen = !settings.fullscreen;
                       apply("fullscreen", settings.fullscreen);
                   });
            button(root, L::kKiosk, 200, uiText("corner.kiosk"), settings.kiosk, [this] {
                settings.kiosk = !settings.kiosk;
                apply("kiosk", settings.kiosk);
            });
        }

        // Play time a day.
        heading(root, "corner.play_time", L::kLimitY);
        for (std::size_t i = 0; i < kDailyLimits.size(); ++i) {
            const int minutes = kDailyLimits[i];
            const std::string text =
                minutes == 0 ? uiText("corner.off")
                             : uiText("corner.minutes", {{"n", std::to_string(minutes)}});
            // A stored limit that is not among those offered leaves every one of these buttons
            // dimmed; it stays in force until one is tapped.
            button(root, L::limit(static_cast<int>(i)), 90, text, settings.dailyLimit == minutes,
                   [this, minutes] {
                       settings.dailyLimit = minutes;
                       apply("daily_limit", static_cast<long long>(minutes));
                   });
        }

        buildProgress(root);

        // Must be read just before the reset's button is added, as that is the index it will get.
        // The number varies: with one language and no window the close key, language, mute and
        // five limits come first, giving 8; with the window row it is 10.
        resetButton = static_cast<int>(buttons.size());
        button(root, L::kReset, 300,
               uiText(resetDone    ? "corner.reset_done"
                      : resetAsked ? "corner.reset_again"
                                   : "corner.reset"),
               resetAsked, [this] { askReset(); });
        button(root, L::kAbout, 300, uiText("corner.about"), false, [this] {
            page = Page::About;
            rebuild();
        });
    }

    // The progress picture: a legend of the five modes, the animals with a star for each mode
    // met, and the minutes of the last days as bars.
    void buildProgress(engine::Node& root) {
        label(root, uiText("corner.progress"), {384, 590}, 22);
        for (std::size_t m = 0; m < kMarks.size(); ++m) {
            const float x = 94 + 144 * static_cast<float>(m);
            picture(root, kMarkPicture, {x - 52, 550}, 0.8f, 0.8f)->setColor(kMarks[m].color);
            picture(root, numberedName("level_%d.png", kMarks[m].modeButton), {x + 14, 550}, 0.22f,
                    0.22f);
        }
        for (int k = 1; k <= kAnimalCount; ++k) {
            // Animals count from 1, cells from 0: animal 8 gives column 1, row 1, so its centre is
            // (99 + 114, 478 - 90) = (213, 388).
            const int col = (k - 1) % kColumns, row = (k - 1) / kColumns;
            const engine::Vec2 at{kGridX0 + kGridStep * static_cast<float>(col),
                                  kGridY0 - kGridRowStep * static_cast<float>(row)};
            picture(root, numberedName("play_item_%d.png", k), {at.x, at.y + 12}, 0.25f, 0.25f);
            for (std::size_t m = 0; m < kMarks.size(); ++m) {
                // Without a journal no mark is met, and all the stars are drawn grey and faint.
                const bool met = journal && journal->met(kMarks[m].moment, k);
                engine::Sprite* star =
                    picture(root, kMarkPicture, {at.x - 40 + 20 * static_cast<float>(m), at.y - 34},
                            0.55f, 0.55f);
                star->setColor(met ? kMarks[m].color : kGrey);
                star->setOpacity(met ? 255 : kUnmet);
            }
        }

        // One entry a day, oldest first and today last; the loop below reads exactly kChartDays of
        // them.
        const std::vector<int> minutes = journal ? journal->minutesPerDay(progress::kChartDays)
                                                 : std::vector<int>(progress::kChartDays, 0);
        const int tallest =
            std::max(kChartFloor, *std::max_element(minutes.begin(), minutes.end()));
        // The journal's own day is used when there is one, so the dates under the bars agree with
        // its minutes. The fallback is the current day in UTC.
        const std::chrono::sys_days today =
            journal ? journal->today()
                    : std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
        label(root, uiText("corner.chart"), {384, 222}, 18);
        for (int i = 0; i < progress::kChartDays; ++i) {
            const float x = kChartX0 + kChartStep * static_cast<float>(i);
            const float h = kChartHeight *
                            static_cast<float>(minutes[static_cast<std::size_t>(i)]) /
                            static_cast<float>(tallest);
            const bool isToday = i == progress::kChartDays - 1;
            // The sprite is placed by its centre, so half the height is added to keep every bar
            // standing on the base line. A day without play still gets a sliver 3 units high, but
            // no number above it.
            engine::Sprite* bar = picture(
                root, kButtonPicture, {x, kChartBase + std::max(h, 3.0f) / 2},
                34 / kButtonPictureSize.width, std::max(h, 3.0f) / kButtonPictureSize.height);
            bar->setOpacity(isToday ? 255 : 200);
            if (minutes[static_cast<std::size_t>(i)] > 0)
                label(root, std::to_string(minutes[static_cast<std::size_t>(i)]),
                      {x, kChartBase + h + 14}, 16);
            // Counts back from today: the last bar subtracts 0 days and the first kChartDays - 1.
            // Going through sys_days gets the ends of months right.
            const std::chrono::year_month_day day{today -
                                                  std::chrono::days{progress::kChartDays - 1 - i}};
            label(root, std::to_string(static_cast<unsigned>(day.day())), {x, kChartBase - 16}, 15);
        }
    }

    // [SECTION] The about page

    void buildAbout(engine::Node& root) {
        label(root, uiText("corner.about"), {384, 912}, 30);
        label(root, "Bramble Tots " + options.version, {384, 862}, 24);
        label(root, uiText("corner.licences"), {384, 816}, 20);
        // The text is drawn as given, in a box from x 44 to 724 and y 90 to 790, which ends above
        // the back button.
        label(root, options.licences, {384, 440}, 13, engine::HAlign::Left, {680, 700});
        button(root, L::kAboutBack, 240, uiText("corner.back"), false, [this] {
            page = Page::Main;
            rebuild();
        });
    }

    // [SECTION] Changes

    void apply(const char* what, engine::TraceValue value) {
        // Changing a setting withdraws a reset asked for and takes away the note that one was
        // done.
        resetAsked = resetDone = false;
        trace({{"changed", std::string(what)}, {"value", std::move(value)}});
        if (changed) changed(settings);
        // The callback may have closed the corner; rebuilding then would open it again.
        if (overlay) rebuild();
    }

    void chooseLanguage(const std::string& code) {
        // Tapping the language already in use must not close the corner or send the game back to
        // its main screen.
        if (code == settings.language) return;
        settings.language = code;
        // The callback and the settings are copied and the corner closed before the call, so the
        // callback finds it closed and may open it again, which overwrites both members.
        auto then = changed;
        const CornerSettings now = settings;
        trace({{"changed", std::string("language")}, {"value", code}});
        close();
        // The game goes back to its main screen in the new language.
        if (then) then(now);
    }

    void askReset() {
        if (!resetAsked) {
            resetAsked = true;
            // The button's text looks at resetDone first, so it has to be cleared for the request
            // for a second tap to show.
            resetDone = false;
        } else {
            if (journal) journal->reset();
            trace({{"changed", std::string("progress")}, {"value", std::string("reset")}});
            resetAsked = false;
            resetDone = true;
        }
        rebuild();
    }

    void setVolumeAt(float x) {
        // The track's 320 units cover 100 steps, 3.2 units each: x = 400 gives 0.25 and so volume
        // 25. Positions past either end are held at 0 or 100.
        const float f = (x - L::kSliderX0) / (L::kSliderX1 - L::kSliderX0);
        const int v = static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 100));
        // A drag sends many moves that round to the same step. Without this each would be traced,
        // reported and followed by a rebuild.
        if (v == settings.volume) return;
        settings.volume = v;
        apply("volume", static_cast<long long>(v));
    }

    bool onSlider(engine::Vec2 p) const {
        // The touch area reaches 24 units past each end of the track and 30 above and below it, so
        // the ends are easy to grab. It starts at x = 296, clear of the mute button, which ends at
        // 277.
        return page == Page::Main && p.x >= L::kSliderX0 - 24 && p.x <= L::kSliderX1 + 24 &&
               std::abs(p.y - L::kSoundY) <= 30;
    }

    // [SECTION] Building and closing

    void rebuild() {
        // The old boxes and actions go with the old tree. `pressed` and `sliding` are left alone
        // on purpose: dragging the slider rebuilds the page at each step, and the drag has to
        // carry on.
        buttons.clear();
        overlay = engine::Node::create();
        engine::Node& root = *overlay;
        picture(root, "play_bg_ipad.png", {kDesignWidth / 2, kDesignHeight / 2}, 1, 1);
        picture(root, "levle_board.png", {kDesignWidth / 2, kDesignHeight / 2 + 2}, 1.24f, 1.035f);
        label(root, uiText("gate.title"), {384, 976}, 32);
        picture(root, "Close_btn.png", L::kClose, 1.1f, 1.1f);
        // Added first on both pages, so the close key has index 0 on each.
        buttons.push_back({boxAround(L::kClose, {76, 76}), [this] { close(); }});
        if (page == Page::Main)
            buildMain(root);
        else
            buildAbout(root);
    }

    void close() {
        // A second call does nothing, so each opening is traced as closed just once.
        if (!overlay) return;
        overlay.reset();
        buttons.clear();
        pressed.reset();
        sliding.reset();
        trace({{"state", std::string("closed")}});
    }

    void touch(const engine::TouchEvent& t) {
        using engine::TouchPhase;
        switch (t.phase) {
            case TouchPhase::Began:
                // One finger at a time: while one holds a button or the slider, others that go
                // down are ignored.
                if (pressed || sliding) return;
                if (onSlider(t.location)) {
                    sliding = t.id;
                    setVolumeAt(t.location.x);
                    return;
                }
                for (std::size_t i = 0; i < buttons.size(); ++i) {
                    if (buttons[i].box.containsPoint(t.location)) {
                        pressed = t.id;
                        pressedButton = static_cast<int>(i);
                        return;
                    }
                }
                return;
            case TouchPhase::Moved:
                // An empty optional equals no id, so this is false when nothing is sliding. The
                // finger may leave the slider's area and still drive it, as only x counts.
                if (sliding == t.id) setVolumeAt(t.location.x);
                return;
            case TouchPhase::Ended:
            case TouchPhase::Cancelled:
                if (sliding == t.id) {
                    sliding.reset();
                    return;
                }
                if (pressed != t.id) return;
                pressed.reset();
                // The button acts only if the finger lifts inside the box it went down on. Moves
                // are not watched, so sliding off and back again still counts.
                if (pressedButton < 0 ||
                    static_cast<std::size_t>(pressedButton) >= buttons.size() ||
                    !buttons[static_cast<std::size_t>(pressedButton)].box.containsPoint(t.location))
                    return;
                // The action may rebuild the buttons or close the corner: take it out first. Any
                // other button than the reset takes back a reset that was asked for.
                const std::function<void()> action =
                    buttons[static_cast<std::size_t>(pressedButton)].action;
                if (pressedButton != resetButton) resetAsked = false;
                action();
                return;
        }
    }
};

GrownUpsCorner::GrownUpsCorner(engine::Engine& engine, Options options)
    : d_(std::make_unique<Detail>(engine, std::move(options))) {}

// Defined here, where Detail is a complete type; the unique_ptr could not delete it from the
// header.
GrownUpsCorner::~GrownUpsCorner() = default;

void GrownUpsCorner::open(const CornerSettings& settings, progress::Journal* journal,
                          std::function<void(const CornerSettings&)> changed) {
    // Opening while open is ignored altogether: the new settings, journal and callback are
    // dropped.
    if (d_->overlay) return;
    d_->settings = settings;
    d_->journal = journal;
    d_->changed = std::move(changed);
    d_->page = Page::Main;
    d_->resetAsked = d_->resetDone = false;
    d_->rebuild();
    d_->trace({{"state", std::string("shown")}});
}

void GrownUpsCorner::close() {
    d_->close();
}

bool GrownUpsCorner::isOpen() const {
    return d_->overlay != nullptr;
}

const CornerSettings& GrownUpsCorner::settings() const {
    // Still readable after closing, with the values as they were last changed.
    return d_->settings;
}

bool GrownUpsCorner::input(const engine::InputEvent& event) {
    if (!d_->overlay) return false;
    if (const auto* touch = std::get_if<engine::TouchEvent>(&event)) {
        d_->touch(*touch);
    } else if (std::holds_alternative<engine::KeyReleasedEvent>(event)) {
        // The back key: from the about page back to the main page, else out of the corner.
        if (d_->page == Page::About) {
            d_->page = Page::Main;
            d_->rebuild();
        } else {
            d_->close();
        }
    }
    // Also true for the event that has just closed the corner, so the game does not react to the
    // same release or key.
    return true;
}

void GrownUpsCorner::draw(engine::Renderer& renderer) {
    if (!d_->overlay) return;
    d_->engine.drawTree(*d_->overlay, renderer);
}

const engine::Node* GrownUpsCorner::tree() const {
    return d_->overlay.get();
}

// Reads the Markdown line by line. Headings get a blank line before them, bullets a line each, and
// wrapped lines are joined again so the label can wrap them to its own width. For example "# Art",
// "Made by", "us", "* **One**" become "Art", "Made by us", "• One".
std::string plainLicences(const std::string& markdown) {
    auto stripMarks = [](std::string_view line) {
        std::string out;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Backquotes go, and so do asterisks in pairs; a single asterisk inside a line is
            // kept, as it may belong to the text.
            if (line[i] == '`') continue;
            if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '*') {
                ++i;
                continue;
            }
            out += line[i];
        }
        return out;
    };
    std::string out;
    bool paragraph = false;  // a line of text is open
    std::size_t at = 0;
    while (at < markdown.size()) {
        std::size_t end = markdown.find('\n', at);
        // The last line may lack a line break. `at` then becomes size + 1, which ends the loop.
        if (end == std::string::npos) end = markdown.size();
        std::string_view line(markdown.data() + at, end - at);
        at = end + 1;
        const std::size_t first = line.find_first_not_of(' ');
        // A blank line writes nothing itself; it only makes the next text start on a new line.
        if (first == std::string_view::npos) {
            paragraph = false;
            continue;
        }
        line.remove_prefix(first);
        if (line.front() == '#') {
            // For a line of nothing but # marks the search returns npos. The min turns that into
            // the line's length, as removing more than there is would be undefined; in the substr
            // below it avoids an exception.
            line.remove_prefix(std::min(line.find_first_not_of('#'), line.size()));
            if (!out.empty()) out += "\n\n";
            out += stripMarks(line.substr(std::min(line.find_first_not_of(' '), line.size())));
            paragraph = false;
            continue;
        }
        // The space is required, so a line that opens with bold text ("**Note**") is taken as text
        // and not as a bullet.
        if (line.size() > 1 && line[0] == '*' && line[1] == ' ') {
            out += "\n\u2022 " + stripMarks(line.substr(2));
        } else {
            out += (paragraph ? " " : (out.empty() ? "" : "\n")) + stripMarks(line);
        }
        // Set after a bullet too, so the wrapped second line of a bullet is joined to it with a
        // space.
        paragraph = true;
    }
    return out;
}

}  // namespace host
