#pragma once
// What a desktop window run keeps for the next start: the window's size, place and full screen,
// the sound's volume and mute, and what a grown-up chose for the game (its language, kiosk mode,
// a daily play time). One small "key=value" file under the user's config
// folder.

#include <string>

namespace engine::sdl {

struct DesktopSettings {
    bool placed = false;  // x and y hold the window's last place
    int x = 0, y = 0;     // window position, in desktop points
    int width = 0;        // window size in points; 0: fit the desktop
    int height = 0;
    int volume = 100;  // 0 to 100, of every sound
    bool muted = false;
    bool fullscreen = false;
    std::string language;  // a language pack's code; empty: from the locale
    bool kiosk = false;
    int dailyLimit = 0;  // minutes of play a day; 0: no limit
};

/// The game's folder under one of the user's base folders: $XDG_VAR/bramble-tots when that is
/// set to an absolute path, else ~/HOME_FALLBACK/bramble-tots ("XDG_DATA_HOME", ".local/share"
/// for data; "XDG_CONFIG_HOME", ".config" for settings). Empty when there is no home folder.
std::string userFolder(const char* xdgVariable, const char* homeFallback);

/// $XDG_CONFIG_HOME/bramble-tots/desktop.conf, or ~/.config/bramble-tots/desktop.conf; empty
/// when there is no home folder.
std::string defaultDesktopSettingsPath();

/// Reads the settings file. A missing file gives the defaults silently; one that is not a
/// regular file, too big or unreadable gives the defaults with `warning` set; lines it cannot
/// read are skipped, named in `warning`, and the rest kept.
DesktopSettings loadDesktopSettings(const std::string& path, std::string& warning);

/// Writes the settings whole through the checked writer (engine/file_writer.h: a fresh
/// temporary file that follows no link, synced, renamed into place, the folder synced), making
/// the folder and clearing temporary files that dead runs left. False with `error` set when any
/// part of the write fails, or the folder cannot be made (its own reason).
[[nodiscard]] bool saveDesktopSettings(const std::string& path, const DesktopSettings& settings,
                                       std::string& error);

}  // namespace engine::sdl
