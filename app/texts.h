#pragma once
// The texts the game's own overlays show (the grown-up gate, the grown-ups' corner, the rest
// screen, the window's title, the browser page's messages), in the game's language.
//
// They live in "Texts.plist" files, a <dict> of dotted keys to strings: the base pack's
// (assets/Texts.plist, English, every key) and each language pack's
// (assets/lang/<code>/Texts.plist). Each folder of the engine's resource search path is asked
// in order, so a pack's text wins and a key the pack lacks falls back to English. A text may
// hold placeholders written {name}.
//
// Key families: gate.*, corner.*, rest.*, kiosk.*, ad.*, window.*, page.*, digit.0 .. digit.9
// (the digits as words) and language.name (the pack's language named in itself).

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

/// The name of the texts file in each pack folder.
inline constexpr const char* kTextsFile = "Texts.plist";

/// One placeholder's name (without braces) and the text put in its place.
using TextValue = std::pair<std::string_view, std::string_view>;

/// The text of `key` in the game's language (the current engine's search path), else in
/// English, else the key itself; a key found nowhere is reported once, as is a texts file that
/// cannot be read. Files are read again only when they change.
std::string uiText(std::string_view key);
/// The same, with each {name} of `values` filled in.
std::string uiText(std::string_view key, std::initializer_list<TextValue> values);

/// Puts each value in place of its {name} in `text`; placeholders not named stay as written.
std::string fillPlaceholders(std::string_view text, std::initializer_list<TextValue> values);
