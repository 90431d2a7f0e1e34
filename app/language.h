#pragma once
// Which language the game speaks: a language pack is a folder of pictures, sounds and data
// under <assets>/lang/<code>/ that is searched before the base pack, so every name the game
// asks for comes from the pack when the pack has it and from the base pack otherwise.

#include <string>
#include <string_view>
#include <vector>

namespace language {

/// The base pack's language: no pack folder, the search path is the assets folder alone.
inline constexpr std::string_view kBase = "en";

/// The language code of a locale or language tag: "es_ES.UTF-8" -> "es", "pt-BR" -> "pt",
/// "DE" -> "de". Empty for "C", "POSIX", an empty text or anything that does not start with
/// two or three ASCII letters followed by nothing, '_', '-', '.' or '@'.
std::string codeOf(std::string_view localeOrTag);

/// The language of the desktop's locale: the first of LC_ALL, LC_MESSAGES and LANG that is set
/// and not empty decides (the order in which the C library looks). Null pointers count as unset.
std::string fromLocale(const char* lcAll, const char* lcMessages, const char* lang);

/// The language of a browser (navigator.language, e.g. "fr-CA"), for the web build.
std::string fromBrowser(std::string_view navigatorLanguage);

/// The folders to search for `code` under `assets`, and the code in force.
struct Choice {
    std::string code;                      // the pack's code, or kBase
    std::vector<std::string> searchPaths;  // [assets/lang/<code>, assets] or [assets]
    std::string note;                      // one line when a wanted language has no pack
};

/// The search path for `wanted` (a code as given to --lang or found by fromLocale). The base
/// language, an empty code or a code with no pack folder give the assets folder alone; a code
/// that was asked for (`asked`) but has no pack also gives `note`, the one line to show.
Choice choose(const std::string& assets, std::string_view wanted, bool asked);

/// The codes of the packs under `assets`, sorted (without the base language).
std::vector<std::string> packs(const std::string& assets);

}  // namespace language
