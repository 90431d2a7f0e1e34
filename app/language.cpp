/*
 * Turns a locale or language tag into a short code and the code into an ordered list of folders to
 * search. The three ways in, a given code, a locale and a browser's tag, share codeOf, so they
 * follow the same rules. Trouble with a pack never stops the game: choose falls back to the assets
 * folder alone.
 */
#include "app/language.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/log.h"

namespace language {

namespace {

bool isAsciiLetter(char c) {
    // Compares plain ranges, so the C locale has no say in what counts as a letter.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::filesystem::path packFolder(const std::string& assets, const std::string& code) {
    return std::filesystem::path(assets) / "lang" / code;
}

}  // namespace

std::string codeOf(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && isAsciiLetter(s[n])) ++n;
    if (n < 2 || n > 3) return {};
    if (n < s.size() && s[n] != '_' && s[n] != '-' && s[n] != '.' && s[n] != '@') return {};
    std::string code;
    for (std::size_t i = 0; i < n; ++i) code += lower(s[i]);
    // "C" is one letter and never gets here; "POSIX" is five.
    return code;
}

std::string fromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first variable with text decides even if it yields no code: LC_ALL=C hides LANG=es_ES
    // and gives an empty result.
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v) return codeOf(v);
    return {};
}

std::string fromBrowser(std::string_view navigatorLanguage) {
    return codeOf(navigatorLanguage);
}

Choice choose(const std::string& assets, std::string_view wanted, bool asked) {
    Choice c{std::string(kBase), {assets}, {}};
    const std::string code = codeOf(wanted);
    // Text that gives no code, such as "klingon", goes on from here so that it can still earn a
    // note.
    if (code.empty() && wanted.empty()) return c;
    if (code == kBase) return c;
    std::error_code ec;
    if (!code.empty() && std::filesystem::is_directory(packFolder(assets, code), ec)) {
        c.code = code;
        c.searchPaths = {packFolder(assets, code).string(), assets};
        return c;
    }
    if (asked) {
        std::string known;
        for (const std::string& p : packs(assets)) known += " " + p;
        c.note = "no language pack " + engine::quotedText(wanted) +
                 "; playing in English (packs: en" + known + ")";
    }
    return c;
}

std::vector<std::string> packs(const std::string& assets) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(assets) / "lang", ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code dirEc;
        // The folder name must be its own code: "es" is listed, while "ES" and "es-MX" are not,
        // because choose looks for the lower-case short form.
        if (entry.is_directory(dirEc) && codeOf(name) == name) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace language
