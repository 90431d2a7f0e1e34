/*
 * Turns a window run's remembered state into key=value text and back. Loading starts from the
 * defaults and lets apply() overwrite one field for each line it can read, so a bad line leaves
 * its field alone. Saving rebuilds the whole text from the struct and hands it to a writer that
 * replaces the file. An empty path, which userFolder() gives without a usable base folder, makes
 * loading return the defaults and saving succeed without writing.
 */
#include "engine/sdl/desktop_settings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/file_reader.h"
#include "engine/file_writer.h"

namespace engine::sdl {

namespace {

// The file holds a handful of short lines; anything bigger is not ours.
constexpr std::size_t kMaxBytes = 4096;
constexpr int kMaxCoordinate = 1 << 16;

// The whole of s must be one number: std::from_chars takes a leading minus but no plus or space,
// and "80px" fails because end stops before the last character. On failure out keeps its old
// value, which is how a default survives a bad line.
bool parseInt(std::string_view s, int lo, int hi, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parseBool(std::string_view s, bool& out) {
    if (s != "true" && s != "false") return false;
    out = s == "true";
    return true;
}

bool apply(DesktopSettings& d, std::string_view key, std::string_view value) {
    // The assignment runs only once the number is accepted, and its value, true, becomes the
    // result.
    if (key == "x")
        return parseInt(value, -kMaxCoordinate, kMaxCoordinate, d.x) && (d.placed = true);
    if (key == "y")
        return parseInt(value, -kMaxCoordinate, kMaxCoordinate, d.y) && (d.placed = true);
    if (key == "width") return parseInt(value, 64, 8192, d.width);
    if (key == "height") return parseInt(value, 64, 8192, d.height);
    if (key == "volume") return parseInt(value, 0, 100, d.volume);
    if (key == "muted") return parseBool(value, d.muted);
    if (key == "fullscreen") return parseBool(value, d.fullscreen);
    if (key == "kiosk") return parseBool(value, d.kiosk);
    // The upper bound is the minutes in a day: 1440 is accepted, 1441 refused.
    if (key == "daily_limit") return parseInt(value, 0, 24 * 60, d.dailyLimit);
    if (key == "language") {
        // A pack's code: a few ASCII letters.
        if (value.empty() || value.size() > 8) return false;
        // Capitals, digits and hyphens are refused too, so "pt-br" fails and the language stays as
        // it was.
        for (char c : value)
            if (c < 'a' || c > 'z') return false;
        d.language = value;
        return true;
    }
    // An unknown key counts as an unreadable line, so the loader names it in the warning.
    return false;
}

}  // namespace

std::string userFolder(const char* xdgVariable, const char* homeFallback) {
    std::filesystem::path base;
    // An unset, empty or relative value falls through to HOME, which need only be non-empty.
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / homeFallback;
    else
        return {};
    return (base / "bramble-tots").string();
}

std::string defaultDesktopSettingsPath() {
    const std::string folder = userFolder("XDG_CONFIG_HOME", ".config");
    // An empty folder is passed on as it is; adding the file name would give "/desktop.conf" at
    // the root.
    return folder.empty() ? folder : folder + "/desktop.conf";
}

DesktopSettings loadDesktopSettings(const std::string& path, std::string& warning) {
    DesktopSettings d;
    warning.clear();
    if (path.empty()) return d;
    // Without blocking, so a FIFO in its place cannot stall the start.
    const FileRead r = readBoundedFile(path, kMaxBytes);
    if (r.status == FileRead::Status::Missing) return d;
    if (!r.ok()) {
        warning = "the settings: " + r.error + "; using the defaults";
        return d;
    }
    // Each line, key and value below is a view into these bytes, so r must outlive the loop;
    // apply() copies the language out of its view.
    const std::string& text = r.bytes;
    std::string bad;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        // When the last line has no newline, this steps past the size and ends the loop: for
        // "a=1\nb=2" (7 bytes) at goes 0, 4, 8.
        at = end + 1;
        // Counted before blank lines and comments are skipped, so the reported numbers match those
        // in an editor.
        ++lineNumber;
        // Stripped before the blank check, so an empty line with a Windows ending still counts as
        // blank.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Nothing is trimmed around the first '=': "volume = 50" gives the key "volume " and is
        // refused. A repeated key takes its last accepted value.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !apply(d, line.substr(0, eq), line.substr(eq + 1)))
            bad += (bad.empty() ? "" : ", ") + std::to_string(lineNumber);
    }
    if (!bad.empty())
        warning =
            "the settings " + path + " have lines that cannot be read (" + bad + "); kept the rest";
    return d;
}

bool saveDesktopSettings(const std::string& path, const DesktopSettings& d, std::string& error) {
    if (path.empty()) return true;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::error_code ec;
        // The error_code form reports failure without throwing; a folder that already exists is
        // not an error.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot write the settings " + path + ": cannot make the folder " +
                    target.parent_path().string() + " (" + ec.message() + ")";
            return false;
        }
    }
    std::string text;
    // Left out until the window has a place, because reading back even x=0 would set placed.
    if (d.placed) text += "x=" + std::to_string(d.x) + "\ny=" + std::to_string(d.y) + "\n";
    // An unset size is left out: apply() refuses 0, so writing it would cause a warning at the
    // next start. An empty language is left out below for the same reason.
    if (d.width > 0 && d.height > 0)
        text += "width=" + std::to_string(d.width) + "\nheight=" + std::to_string(d.height) + "\n";
    text += "volume=" + std::to_string(d.volume) + "\n";
    text += std::string("muted=") + (d.muted ? "true" : "false") + "\n";
    text += std::string("fullscreen=") + (d.fullscreen ? "true" : "false") + "\n";
    if (!d.language.empty()) text += "language=" + d.language + "\n";
    text += std::string("kiosk=") + (d.kiosk ? "true" : "false") + "\n";
    text += "daily_limit=" + std::to_string(d.dailyLimit) + "\n";

    // The store's checked writer: a fresh temporary file that follows no link, synced, renamed
    // over the settings, the folder synced. Only a regular file of ours is ever replaced.
    removeStaleTemporaries(path);
    std::string why;
    if (!replaceFile(path, text, why)) {
        error = "cannot write the settings " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace engine::sdl
