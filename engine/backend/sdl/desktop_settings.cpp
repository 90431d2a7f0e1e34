#include "engine/sdl/desktop_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace engine::sdl {

namespace {

// The file holds a handful of short lines; anything bigger is not ours.
constexpr off_t kMaxBytes = 4096;
constexpr int kMaxCoordinate = 1 << 16;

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
    if (key == "daily_limit") return parseInt(value, 0, 24 * 60, d.dailyLimit);
    if (key == "language") {
        // A pack's code: a few ASCII letters.
        if (value.empty() || value.size() > 8) return false;
        for (char c : value)
            if (c < 'a' || c > 'z') return false;
        d.language = value;
        return true;
    }
    return false;
}

}  // namespace

std::string userFolder(const char* xdgVariable, const char* homeFallback) {
    std::filesystem::path base;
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
    return folder.empty() ? folder : folder + "/desktop.conf";
}

DesktopSettings loadDesktopSettings(const std::string& path, std::string& warning) {
    DesktopSettings d;
    warning.clear();
    if (path.empty()) return d;
    // Opened without blocking, so a FIFO in its place cannot stall the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            warning = "cannot read the settings " + path + ": " + std::strerror(errno);
        return d;
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        warning = "the settings " + path + " are not a regular file; using the defaults";
    } else if (st.st_size > kMaxBytes) {
        warning = "the settings " + path + " are " + std::to_string(st.st_size) +
                  " bytes, over the cap of " + std::to_string(kMaxBytes) + "; using the defaults";
    } else {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    std::string bad;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !apply(d, line.substr(0, eq), line.substr(eq + 1)))
            bad += (bad.empty() ? "" : ", ") + std::to_string(lineNumber);
    }
    if (!bad.empty() && warning.empty())
        warning =
            "the settings " + path + " have lines that cannot be read (" + bad + "); kept the rest";
    return d;
}

bool saveDesktopSettings(const std::string& path, const DesktopSettings& d, std::string& error) {
    if (path.empty()) return true;
    // Only a regular file of ours is ever replaced: never a device, a folder or a FIFO.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "the settings " + path + " are not a regular file; left as they are";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string text;
    if (d.placed) text += "x=" + std::to_string(d.x) + "\ny=" + std::to_string(d.y) + "\n";
    if (d.width > 0 && d.height > 0)
        text += "width=" + std::to_string(d.width) + "\nheight=" + std::to_string(d.height) + "\n";
    text += "volume=" + std::to_string(d.volume) + "\n";
    text += std::string("muted=") + (d.muted ? "true" : "false") + "\n";
    text += std::string("fullscreen=") + (d.fullscreen ? "true" : "false") + "\n";
    if (!d.language.empty()) text += "language=" + d.language + "\n";
    text += std::string("kiosk=") + (d.kiosk ? "true" : "false") + "\n";
    text += "daily_limit=" + std::to_string(d.dailyLimit) + "\n";

    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    auto fail = [&](int err) {
        error = "cannot write the settings " + path + ": " + std::strerror(err);
        ::unlink(temp.c_str());
        return false;
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(err);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    return true;
}

}  // namespace engine::sdl
