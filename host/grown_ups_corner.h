#pragma once
// The grown-ups' corner: what the more-apps buttons open, behind the grown-up gate. A host
// overlay in the game's art: the language, the sound, the window (desktop only), a daily play
// time limit, the child's progress as a picture (the 18 animals with a mark for each mode met,
// and the minutes played on each of the last days) with a reset asked twice, and the version
// and licences of the art and sounds.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/input.h"

namespace engine {
class Engine;
class Node;
class Renderer;
}  // namespace engine

namespace progress {
class Journal;
}

namespace host {

/// What the corner changes, as it stands. Whoever owns the host makes each change take effect
/// and keeps it for the next start.
struct CornerSettings {
    std::string language = "en";  // a pack's code
    int volume = 100;             // 0 to 100
    bool muted = false;
    bool fullscreen = false;
    bool kiosk = false;
    int dailyLimit = 0;  // minutes of play a day; 0: no limit
    bool operator==(const CornerSettings&) const = default;
};

/// The daily limits offered, in minutes (0: none).
inline constexpr std::array<int, 5> kDailyLimits = {0, 15, 30, 45, 60};

/// Where the corner's controls are, in design units (768 x 1024, origin bottom-left), for
/// scripted runs and tests.
namespace corner_layout {
inline constexpr engine::Vec2 kClose{708, 978};
inline constexpr float kLanguageY = 888, kLanguageX0 = 99, kLanguageStep = 114,
                       kLanguageRowStep = 50;
inline constexpr int kLanguageColumns = 6;
inline constexpr float kSoundY = 774;
inline constexpr engine::Vec2 kMute{222, kSoundY};
inline constexpr float kSliderX0 = 320, kSliderX1 = 640;
inline constexpr float kWindowY = 708;
inline constexpr engine::Vec2 kFullscreen{300, kWindowY}, kKiosk{520, kWindowY};
inline constexpr float kLimitY = 642, kLimitX0 = 300, kLimitStep = 96;
inline constexpr engine::Vec2 kReset{220, 44}, kAbout{548, 44};
inline constexpr engine::Vec2 kAboutBack{384, 60};
/// The language button of the i-th pack (0: the first in the list), six to a row.
constexpr engine::Vec2 language(int i) {
    return {kLanguageX0 + kLanguageStep * static_cast<float>(i % kLanguageColumns),
            kLanguageY - kLanguageRowStep * static_cast<float>(i / kLanguageColumns)};
}
/// The slider at `volume` (0 to 100).
constexpr engine::Vec2 volume(int v) {
    return {kSliderX0 + (kSliderX1 - kSliderX0) * static_cast<float>(v) / 100.0f, kSoundY};
}
/// The button of kDailyLimits[i].
constexpr engine::Vec2 limit(int i) {
    return {kLimitX0 + kLimitStep * static_cast<float>(i), kLimitY};
}
}  // namespace corner_layout

class GrownUpsCorner {
  public:
    struct Options {
        std::vector<std::string> languages = {"en"};  // the packs' codes, in the order shown
        /// A pack's language named in that language ("Español"); empty: the code.
        std::function<std::string(const std::string& code)> languageName;
        bool window = false;  // full screen and kiosk are offered (a desktop window)
        std::string version;
        std::string licences;  // the text of the assets' licences
    };

    GrownUpsCorner(engine::Engine& engine, Options options);
    ~GrownUpsCorner();

    /// Opens the corner over the game with the settings as they are now. `changed` runs with the
    /// new settings after each change the grown-up makes; a new language closes the corner (the
    /// game goes back to its main screen in that language). `journal` (may be null) is drawn as
    /// the progress picture and is what the reset clears. Traced as "corner" "shown".
    void open(const CornerSettings& settings, progress::Journal* journal,
              std::function<void(const CornerSettings&)> changed);
    /// Closes it (traced as "corner" "closed").
    void close();
    bool isOpen() const;
    const CornerSettings& settings() const;

    /// Takes every input event while open (the game behind gets none). The back key closes it.
    bool input(const engine::InputEvent& event);
    /// Draws the corner over the game (within the renderer's frame).
    void draw(engine::Renderer& renderer);
    /// The corner's tree while open (for scene dumps), else null.
    const engine::Node* tree() const;

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
};

/// The licences text as a parent reads it: the Markdown file with its marks (#, *, `) taken
/// out.
std::string plainLicences(const std::string& markdown);

}  // namespace host
