#include "layout_check.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file_reader.h"
#include "text_format.h"

namespace asset_check {
namespace {

// [SECTION] What the screens hold (design units: 768 x 1024, origin bottom-left, y up)

constexpr double kWindowW = 768, kWindowH = 1024;
constexpr double kTolerance = 2;  // px: overlaps, cuts and offsets up to this pass
constexpr int kOpaque = 128;      // alpha from which a pixel counts as shown
constexpr std::size_t kMaxDumpBytes = std::size_t{16} << 20;  // a dump of the whole game is ~100 KB
constexpr int kMaxDepth = 256;                                // nesting a dump may have

// Pictures a child touches; a prefix ends in '_' or '-'. `screen` limits one to a screen class.
struct Control {
    std::string_view picture, screen;
};
constexpr std::array<Control, 18> kControls = {{
    {"paly button.png", ""},
    {"video.png", ""},
    {"moreapps.png", ""},
    {"Setting_1.png", ""},
    {"Setting_2.png", ""},
    {"Setting_3.png", ""},
    {"level_", "Level_Screen"},
    {"exit_yes.png", ""},
    {"exit_no.png", ""},
    {"exit_more.png", ""},
    {"card_paly button.png", ""},
    {"next button.png", ""},
    {"back button.png", ""},
    {"spalling_sound_btn.png", ""},
    {"spalling_sound_btn1.png", ""},
    {"splling_", ""},
    {"main_text_", "Puzzle"},
    {"play_item_", "Quiz_area"},
}};

// Pictures that fly in and out through the window's edge by design, with what hangs on them.
constexpr std::array<std::string_view, 2> kFlyingPrefixes = {"balloon", "bollon_"};

// The label of a mode button lies right of its icon disc: from this fraction of its width.
constexpr double kModeLabelFrom = 150.0 / 460.0;

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // left, bottom, right, top
    double cx() const { return (x0 + x1) / 2; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// How far two rectangles overlap along the narrower direction (0 when apart).
double overlap(const Rect& a, const Rect& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0 && h > 0 ? std::min(w, h) : 0;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool named(std::string_view picture, std::string_view pattern) {
    const char last = pattern.back();
    return last == '_' || last == '-' ? startsWith(picture, pattern) : picture == pattern;
}

// The deepest nesting of objects and arrays in `text` (strings skipped), to refuse a file
// before a recursive reader could overflow the stack on it.
int nesting(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// [SECTION] Pictures: the part of each that shows

// The shown part of each picture as fractions of its size (x from the left, y from the bottom).
class OpaqueBounds {
  public:
    // Pictures are found in the first of `folders` that holds them.
    explicit OpaqueBounds(std::vector<std::filesystem::path> folders)
        : folders_(std::move(folders)) {}

    struct Part {
        Rect shown;           // fractions of the picture
        double w = 0, h = 0;  // the picture's own size in pixels
    };

    std::optional<Part> of(const std::string& name) {
        if (auto it = cache_.find(name); it != cache_.end()) return it->second;
        return cache_.emplace(name, measure(name)).first->second;
    }

    // A picture's pixels as RGBA bytes, rows from the top.
    struct Pixels {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        const std::uint8_t* at(int x, int y) const {
            return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                          static_cast<std::size_t>(x)) *
                         4];
        }
    };
    const Pixels* pixels(const std::string& name) {
        if (auto it = pixels_.find(name); it != pixels_.end())
            return it->second ? &*it->second : nullptr;
        std::optional<Pixels> p;
        if (SDL_Surface* s = load(name)) {
            p = Pixels{s->w, s->h, {}};
            p->rgba.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4);
            for (int y = 0; y < s->h; ++y)
                std::copy_n(static_cast<const Uint8*>(s->pixels) + y * s->pitch, s->w * 4,
                            p->rgba.begin() + static_cast<std::ptrdiff_t>(y) * s->w * 4);
            SDL_FreeSurface(s);
        }
        const auto& kept = pixels_.emplace(name, std::move(p)).first->second;
        return kept ? &*kept : nullptr;
    }

  private:
    // The picture as RGBA32, or null; the caller frees it.
    SDL_Surface* load(const std::string& name) const {
        std::filesystem::path file;
        for (const auto& folder : folders_)
            if (std::error_code ec; std::filesystem::is_regular_file(folder / name, ec)) {
                file = folder / name;
                break;
            }
        if (file.empty()) return nullptr;
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        if (!loaded) return nullptr;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return s;
    }

    std::optional<Part> measure(const std::string& name) const {
        SDL_Surface* s = load(name);
        if (!s) return std::nullopt;
        int left = s->w, right = -1, top = s->h, bottom = -1;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x)
                if (row[x * 4 + 3] >= kOpaque) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        }
        const double w = s->w, h = s->h;
        SDL_FreeSurface(s);
        if (right < 0) return Part{Rect{}, w, h};
        return Part{Rect{left / w, (h - 1 - bottom) / h, (right + 1) / w, (h - top) / h}, w, h};
    }

    std::vector<std::filesystem::path> folders_;
    std::map<std::string, std::optional<Part>> cache_;
    std::map<std::string, std::optional<Pixels>> pixels_;
};

// [SECTION] Scenes: the pictures of a dump in drawing order

struct Shown {
    std::string picture;
    std::string screen;    // class of the nearest layer above it
    Rect box;              // the picture's whole rectangle
    Rect seen;             // the part that shows
    double settledCx = 0;  // the centre of that part once the picture is at its own size
    int id = 0, parent = -1;
    bool flying = false;  // a balloon or something hanging on one
};

// A text label: its box, and how many pictures were drawn before it (those it stands on).
struct ShownLabel {
    std::string text;
    Rect box;
    std::size_t over = 0;
};

class Scene {
  public:
    Scene(const nlohmann::json& root, OpaqueBounds& bounds) : bounds_(bounds) {
        walk(root, "", -1, false);
    }
    const std::vector<Shown>& pictures() const { return pictures_; }
    const std::vector<ShownLabel>& labels() const { return labels_; }

  private:
    // Children with z below 0 are drawn before their parent, the others after, each in z order.
    void walk(const nlohmann::json& node, std::string screen, int parent, bool flying) {
        if (!node.value("visible", true) || node.value("opacity", 255) == 0) return;
        if (const std::string cls = node.value("class", std::string()); !cls.empty()) screen = cls;
        std::vector<const nlohmann::json*> children;
        if (const auto it = node.find("children"); it != node.end() && it->is_array())
            for (const auto& child : *it) children.push_back(&child);
        std::stable_sort(children.begin(), children.end(), [](const auto* a, const auto* b) {
            return a->value("z", 0) < b->value("z", 0);
        });
        auto child = children.begin();
        for (; child != children.end() && (*child)->value("z", 0) < 0; ++child)
            walk(**child, screen, parent, flying);
        int self = parent;
        if (node.value("kind", std::string()) == "label") {
            const auto box = node.find("box");
            const std::string text = node.value("text", std::string());
            if (!text.empty() && box != node.end() && box->is_array() && box->size() == 4) {
                const double x = (*box)[0], y = (*box)[1], w = (*box)[2], h = (*box)[3];
                labels_.push_back({text, {x, y, x + w, y + h}, pictures_.size()});
            }
        }
        if (node.value("kind", std::string()) == "picture") {
            const std::string picture = node.value("picture", std::string());
            flying =
                flying || std::any_of(kFlyingPrefixes.begin(), kFlyingPrefixes.end(),
                                      [&](std::string_view p) { return startsWith(picture, p); });
            if (const std::optional<Shown> s = place(node, picture, screen, parent, flying)) {
                pictures_.push_back(*s);
                self = s->id;
            }
        }
        for (; child != children.end(); ++child) walk(**child, screen, self, flying);
    }

    std::optional<Shown> place(const nlohmann::json& node, const std::string& picture,
                               const std::string& screen, int parent, bool flying) {
        const auto box = node.find("box");
        if (box == node.end() || !box->is_array() || box->size() != 4) return std::nullopt;
        if (node.value("rotation", 0.0) != 0.0) return std::nullopt;  // turning: no fixed place
        const double x = (*box)[0], y = (*box)[1], w = (*box)[2], h = (*box)[3];
        const std::optional<OpaqueBounds::Part> found = bounds_.of(picture);
        if (!found || found->shown.empty() || w <= 0 || h <= 0) return std::nullopt;
        const Rect* part = &found->shown;
        Shown s;
        s.picture = picture;
        s.screen = screen;
        s.box = {x, y, x + w, y + h};
        s.seen = {x + part->x0 * w, y + part->y0 * h, x + part->x1 * w, y + part->y1 * h};
        // Pictures grow into place; where they settle counts for the centre lines.
        s.settledCx = x + w / 2 + (part->cx() - 0.5) * found->w;
        s.id = static_cast<int>(pictures_.size());
        s.parent = parent;
        s.flying = flying;
        return s;
    }

    OpaqueBounds& bounds_;
    std::vector<Shown> pictures_;
    std::vector<ShownLabel> labels_;
};

bool isControl(const Shown& s) {
    return std::any_of(kControls.begin(), kControls.end(), [&](const Control& c) {
        return named(s.picture, c.picture) && (c.screen.empty() || c.screen == s.screen);
    });
}

bool sameBox(const Rect& a, const Rect& b) {
    return std::abs(a.x0 - b.x0) < 0.5 && std::abs(a.y0 - b.y0) < 0.5 &&
           std::abs(a.x1 - b.x1) < 0.5 && std::abs(a.y1 - b.y1) < 0.5;
}

bool fillsWindow(const Shown& s) {
    return s.seen.x0 <= 0 && s.seen.y0 <= 0 && s.seen.x1 >= kWindowW && s.seen.y1 >= kWindowH;
}

bool inWindow(const Rect& r) {
    return r.x1 > 0 && r.x0 < kWindowW && r.y1 > 0 && r.y0 < kWindowH;
}

// [SECTION] The checks

class LayoutChecker {
  public:
    LayoutChecker(const std::string& dump, const Scene& scene, OpaqueBounds& bounds,
                  std::vector<std::string>& problems)
        : dump_(dump), scene_(scene), bounds_(bounds), problems_(problems) {
        // An open exit popup hides the screen behind its veil: only the popup counts then.
        for (const Shown& s : scene.pictures())
            if (s.screen == "ExitPopoupView") modal_ = true;
    }

    void run() {
        // What lies under the last picture that fills the window is out of sight (pieces wait
        // there), and an open exit popup hides the screen behind its veil.
        std::vector<const Shown*> shown;
        for (const Shown& s : scene_.pictures()) {
            if (fillsWindow(s)) shown.clear();
            if (inWindow(s.seen) && (!modal_ || s.screen == "ExitPopoupView")) shown.push_back(&s);
        }
        for (const Shown* s : shown) edges(*s);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!isControl(*shown[i])) continue;
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                covered(*shown[i], *shown[j]);
                if (isControl(*shown[j])) touchAreas(*shown[i], *shown[j]);
            }
        }
        lockBadges(shown);
        centreLines(shown);
        if (!modal_)
            for (const ShownLabel& label : scene_.labels()) plate(label);
    }

  private:
    void problem(const std::string& line) { problems_.push_back(dump_ + ": " + line); }

    void edges(const Shown& s) {
        if (s.flying) return;
        // Backdrops at least as large as the window are meant to reach past it.
        if (s.box.x1 - s.box.x0 >= kWindowW && s.box.y1 - s.box.y0 >= kWindowH) return;
        const double cut =
            std::max({-s.seen.x0, s.seen.x1 - kWindowW, -s.seen.y0, s.seen.y1 - kWindowH});
        if (cut > kTolerance)
            problem(format("%s cut by the window's edge by %.0f px", s.picture.c_str(), cut));
    }

    // Whether `over` is part of `control`: drawn on it, or its shade (the same picture at the
    // same place, darkened) or something drawn on the shade.
    bool partOf(const Shown& over, const Shown& control) const {
        for (int at = over.id; at >= 0;
             at = scene_.pictures()[static_cast<std::size_t>(at)].parent) {
            const Shown& a = scene_.pictures()[static_cast<std::size_t>(at)];
            if (at == control.id) return true;
            if (a.picture == control.picture && std::abs(a.box.cx() - control.box.cx()) < 0.5 &&
                std::abs((a.box.y0 + a.box.y1) - (control.box.y0 + control.box.y1)) < 1)
                return true;
        }
        return false;
    }

    void covered(const Shown& control, const Shown& over) {
        if (over.flying && control.flying) return;
        if (partOf(over, control)) return;
        if (sameBox(control.box, over.box)) return;  // a folded panel: its buttons stacked
        const double by = overlap(control.seen, over.seen);
        if (by > kTolerance)
            problem(format("%s covered by %s (%.0f px)", control.picture.c_str(),
                           over.picture.c_str(), by));
    }

    // A touch hits a control anywhere in its whole box, shown or not: two controls whose
    // boxes overlap make a tap there ambiguous, whatever their pixels show.
    void touchAreas(const Shown& a, const Shown& b) {
        if (a.flying || b.flying) return;  // balloons rise through everything
        if (partOf(a, b) || partOf(b, a) || sameBox(a.box, b.box)) return;
        const double by = overlap(a.box, b.box);
        if (by > kTolerance)
            problem(format("the touch areas of %s and %s overlap (%.0f px)", a.picture.c_str(),
                           b.picture.c_str(), by));
    }

    // A label written on a plate painted in the picture under it: the plate (the run of the
    // colour under the label's centre) must lie inside the window, or the text is read off a
    // plate cut in two. A label on a backdrop that runs the window's width or height has no plate.
    void plate(const ShownLabel& label) {
        const double px = label.box.cx(), py = (label.box.y0 + label.box.y1) / 2;
        const auto& pictures = scene_.pictures();
        for (std::size_t k = label.over; k-- > 0;) {
            const Shown& under = pictures[k];
            if (under.flying || px < under.box.x0 || px >= under.box.x1 || py < under.box.y0 ||
                py >= under.box.y1)
                continue;
            const OpaqueBounds::Pixels* p = bounds_.pixels(under.picture);
            if (!p) continue;
            const double sx = p->w / (under.box.x1 - under.box.x0);
            const double sy = p->h / (under.box.y1 - under.box.y0);
            const int u = std::clamp(static_cast<int>((px - under.box.x0) * sx), 0, p->w - 1);
            const int v = std::clamp(static_cast<int>((under.box.y1 - py) * sy), 0, p->h - 1);
            if (p->at(u, v)[3] < kOpaque) continue;  // not this picture: one drawn before it
            const Rect run = colourRun(*p, u, v);
            const Rect shown{under.box.x0 + run.x0 / sx, under.box.y1 - run.y1 / sy,
                             under.box.x0 + run.x1 / sx, under.box.y1 - run.y0 / sy};
            if (shown.x1 - shown.x0 >= kWindowW || shown.y1 - shown.y0 >= kWindowH) return;
            const double cut =
                std::max({-shown.x0, shown.x1 - kWindowW, -shown.y0, shown.y1 - kWindowH});
            if (cut > -1)
                problem(format("label '%s': its plate in %s is cut by the window's edge",
                               label.text.c_str(), under.picture.c_str()));
            return;
        }
    }

    // The pixels 4-connected to (u, v) of its colour (each channel within a few levels): their
    // bounds in the picture's pixels, x from the left and y from the top.
    static Rect colourRun(const OpaqueBounds::Pixels& p, int u, int v) {
        constexpr int kNear = 12;
        const std::uint8_t* seed = p.at(u, v);
        const std::array<int, 3> c{seed[0], seed[1], seed[2]};
        std::vector<bool> seen(static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h));
        std::vector<std::pair<int, int>> todo{{u, v}};
        seen[static_cast<std::size_t>(v) * static_cast<std::size_t>(p.w) +
             static_cast<std::size_t>(u)] = true;
        Rect r{double(u), double(v), double(u + 1), double(v + 1)};
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            r = {std::min(r.x0, double(x)), std::min(r.y0, double(y)),
                 std::max(r.x1, double(x + 1)), std::max(r.y1, double(y + 1))};
            const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= p.w || ny >= p.h) continue;
                const std::size_t i = static_cast<std::size_t>(ny) * static_cast<std::size_t>(p.w) +
                                      static_cast<std::size_t>(nx);
                if (seen[i]) continue;
                const std::uint8_t* q = p.at(nx, ny);
                if (q[3] < kOpaque || std::abs(q[0] - c[0]) > kNear ||
                    std::abs(q[1] - c[1]) > kNear || std::abs(q[2] - c[2]) > kNear)
                    continue;
                seen[i] = true;
                todo.push_back({nx, ny});
            }
        }
        return r;
    }

    void lockBadges(const std::vector<const Shown*>& shown) {
        for (const Shown* s : shown) {
            if (s->picture != "LS_Video.png" || s->parent < 0) continue;
            const Shown& mode = scene_.pictures()[static_cast<std::size_t>(s->parent)];
            Rect label = mode.seen;
            label.x0 += (label.x1 - label.x0) * kModeLabelFrom;
            const double by = overlap(s->seen, label);
            if (by > kTolerance)
                problem(format("%s over the label of %s (%.0f px)", s->picture.c_str(),
                               mode.picture.c_str(), by));
        }
    }

    // Mode buttons on the board's centre line; the exit popup's title, middle button and row
    // on the window's.
    void centreLines(const std::vector<const Shown*>& shown) {
        const Shown* board = nullptr;
        for (const Shown* s : shown)
            if (s->picture == "levle_board.png") board = s;
        Rect row{kWindowW, 0, 0, 0};
        bool anyRow = false;
        for (const Shown* s : shown) {
            if (board && startsWith(s->picture, "level_") && s->screen == "Level_Screen" &&
                s->parent == -1)
                offCentre(*s, s->settledCx, board->settledCx, board->picture);
            if (s->picture == "exit_title_3_2.png" || s->picture == "exit_more.png")
                offCentre(*s, s->settledCx, kWindowW / 2, "the window");
            if (s->picture == "exit_yes.png" || s->picture == "exit_more.png" ||
                s->picture == "exit_no.png") {
                row.x0 = std::min(row.x0, s->seen.x0);
                row.x1 = std::max(row.x1, s->seen.x1);
                anyRow = true;
            }
        }
        if (anyRow && std::abs(row.cx() - kWindowW / 2) > kTolerance)
            problem(format("the exit buttons' row is %.0f px off the window's centre line",
                           row.cx() - kWindowW / 2));
    }

    void offCentre(const Shown& s, double at, double centre, const std::string& of) {
        if (std::abs(at - centre) > kTolerance)
            problem(format("%s %.0f px off the centre line of %s", s.picture.c_str(), at - centre,
                           of.c_str()));
    }

    std::string dump_;
    const Scene& scene_;
    OpaqueBounds& bounds_;
    std::vector<std::string>& problems_;
    bool modal_ = false;
};

}  // namespace

std::vector<std::string> checkLayout(const std::filesystem::path& dumps,
                                     const std::filesystem::path& assets, const std::string& pack) {
    std::vector<std::string> problems;
    std::error_code ec;
    if (!std::filesystem::is_directory(dumps, ec)) return {dumps.string() + ": not a folder"};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dumps, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) return {dumps.string() + ": holds no scene dump (*.json)"};
    const bool sdl = SDL_Init(0) == 0;
    std::vector<std::filesystem::path> folders = {assets};
    if (!pack.empty()) {
        const std::filesystem::path packDir = assets / "lang" / pack;
        if (!std::filesystem::is_directory(packDir, ec))
            return {packDir.string() + ": not a folder"};
        folders.insert(folders.begin(), packDir);
    }
    OpaqueBounds bounds(std::move(folders));
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        engine::FileRead read = engine::readBoundedFile(file.string(), kMaxDumpBytes);
        if (read.status == engine::FileRead::Status::TooLarge) {
            problems.push_back(name + ": larger than any scene dump");
            continue;
        }
        if (!read.ok()) {
            problems.push_back(read.error);
            continue;
        }
        const std::string text = std::move(read.bytes);
        if (nesting(text) > kMaxDepth) {
            problems.push_back(name + ": nested deeper than any scene dump");
            continue;
        }
        std::vector<std::string> found;
        try {
            const nlohmann::json root = nlohmann::json::parse(text);
            if (!root.is_object()) throw std::invalid_argument("not an object");
            const Scene scene(root, bounds);
            LayoutChecker(name, scene, bounds, found).run();
        } catch (const std::exception&) {  // malformed JSON or a field of the wrong type
            problems.push_back(name + ": not a scene dump");
            continue;
        }
        // A shade repeats its button's findings: each line once.
        for (const std::string& line : found)
            if (std::find(problems.begin(), problems.end(), line) == problems.end())
                problems.push_back(line);
    }
    if (sdl) SDL_Quit();
    return problems;
}

int runLayoutCheck(const std::filesystem::path& dumps, const std::filesystem::path& assets,
                   std::ostream& out, const std::string& pack) {
    const std::vector<std::string> problems = checkLayout(dumps, assets, pack);
    for (const std::string& line : problems) out << line << '\n';
    if (problems.empty()) {
        out << dumps.string() << ": every control in sight and in reach\n";
        return 0;
    }
    out << problems.size() << (problems.size() == 1 ? " layout problem" : " layout problems")
        << " in " << dumps.string() << '\n';
    return 1;
}

}  // namespace asset_check
