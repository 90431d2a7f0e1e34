/*
 * Looks a key up in a fixed table of English texts and fills its {name} marks with the values
 * given.
 */
#include "host/corner_text.h"

#include <map>

namespace host {

namespace {

// Built on the first call and then kept; the views point at string literals, so they stay valid.
const std::map<std::string_view, std::string_view>& englishTexts() {
    static const std::map<std::string_view, std::string_view> texts = {
        {"corner.title", "For grown-ups"},
        {"corner.language", "Language"},
        {"corner.sound", "Sound"},
        {"corner.mute", "Mute"},
        {"corner.window", "Window"},
        {"corner.fullscreen", "Full screen"},
        {"corner.kiosk", "Kiosk"},
        {"corner.play_time", "Play time a day"},
        {"corner.off", "Off"},
        {"corner.minutes", "{n} min"},
        {"corner.progress", "What your child has met"},
        {"corner.chart", "Minutes played on each of the last 14 days"},
        {"corner.reset", "Reset progress"},
        {"corner.reset_again", "Tap again to reset"},
        {"corner.reset_done", "Progress reset"},
        {"corner.about", "About"},
        {"corner.back", "Back"},
        {"corner.version", "Bramble Tots {version}"},
        {"corner.licences", "Licences of the pictures and sounds"},
        {"rest.title", "Time to rest"},
        {"rest.line", "The animals are asleep. See you tomorrow!"},
        {"rest.grown_up", "For grown-ups"},
    };
    return texts;
}

}  // namespace

std::string cornerText(
    std::string_view key,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    const auto& texts = englishTexts();
    const auto it = texts.find(key);
    // An unknown key comes back as its own text. The result is a copy, so filling in marks leaves
    // the table unchanged.
    std::string text(it == texts.end() ? key : it->second);
    for (const auto& [name, value] : values) {
        const std::string mark = "{" + std::string(name) + "}";
        // The search goes on behind the inserted value, so a value that contains its own mark
        // cannot loop for ever. "{n} min" with n = "30" becomes "30 min"; a mark without a value
        // stays as written.
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

}  // namespace host
