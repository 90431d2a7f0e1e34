#include "asset_check.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>

#include "asset_names.h"
#include "engine/property_list.h"
#include "text_format.h"

namespace asset_check {
namespace {

using engine::PlistValue;

// Leaf values are converted exactly as the game converts them.
int leafInt(const PlistValue* value) {
    return engine::plistInt(value);
}

// [SECTION] Layout figures the pack must fit (design units, y up)

constexpr double kWindowWidth = 768;
constexpr double kBoardX = 405, kBoardY = 443;   // centre of the puzzle board
constexpr double kTrayY = 67, kTrayScale = 0.4;  // tray pieces' centre line and scale
constexpr int kPuzzleLevels = kAnimals;
constexpr int kMinPieces = 4, kMaxPieces = 6;
constexpr int kSlots = 7;
constexpr double kMaxEffectSeconds = 0.5, kMaxRecordingSeconds = 2.5;
// Letter codes stay below the balloons' tags (9000000) once multiplied by 10 (the tiles' tags).
constexpr long long kLetterCodeLimit = 900000;

// Loudness, as sox `stats` measures it: RMS and peak levels in dB below full scale.
constexpr double kMaxPeakDb = -1.0;         // louder peaks clip once decoded and mixed
constexpr double kSilentDb = -45.0;         // a recording this quiet holds nothing to hear
constexpr double kRecordingSpreadDb = 3.0;  // every recording within this of their median
constexpr double kEffectBelowMinDb = 2.0;   // effects at least this far below the recordings,
constexpr double kEffectBelowMaxDb = 10.0;  // and no further than this
// A spoken name starts at once: at most this much silence before it, found as sox's
// `silence 1 0.005 -45d` finds it (the level over the last 20 ms above -45 dBFS for 5 ms).
constexpr double kMaxLeadSeconds = 0.15;
constexpr double kLeadThresholdDb = -45.0, kLeadAboveSeconds = 0.005, kLeadWindowSeconds = 0.02;

constexpr std::array<const char*, 17> kParticleKeys = {
    "maxParticles",      "duration",
    "particleLifespan",  "angle",
    "angleVariance",     "speed",
    "gravityx",          "gravityy",
    "startParticleSize", "finishParticleSize",
    "startColorRed",     "startColorGreen",
    "startColorBlue",    "startColorAlpha",
    "finishColorAlpha",  "emitterType",
    "textureFileName",
};

struct Size {
    int w = 0, h = 0;
};

/// The levels of a decoded sound, in dBFS, and the silence before it starts, in seconds.
struct Levels {
    double rms = 0, peak = 0, lead = 0;
};

double toDb(double amplitude) {
    return amplitude > 0 ? 20.0 * std::log10(amplitude) : -200.0;
}

// [SECTION] Decoders

// SDL_image for pictures; SDL_mixer on the dummy audio driver for sounds when it can open.
class Decoders {
  public:
    Decoders() {
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        sdl_ = SDL_Init(SDL_INIT_AUDIO) == 0;
        IMG_Init(IMG_INIT_PNG);
        if (sdl_ && (Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) &&
            Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024) == 0)
            audio_ = true;
    }
    ~Decoders() {
        if (audio_) Mix_CloseAudio();
        Mix_Quit();
        IMG_Quit();
        if (sdl_) SDL_Quit();
    }
    Decoders(const Decoders&) = delete;
    Decoders& operator=(const Decoders&) = delete;

    bool audio() const { return audio_; }

    /// The levels of a chunk decoded to the opened format; nullopt unless it is 16-bit.
    std::optional<Levels> levels(const Mix_Chunk& chunk) const {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS)
            return std::nullopt;
        const std::size_t count = chunk.alen / sizeof(Sint16);
        if (count == 0) return Levels{toDb(0), toDb(0)};
        const auto* samples = reinterpret_cast<const Sint16*>(chunk.abuf);
        double sum = 0;
        int peak = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int v = samples[i];
            sum += static_cast<double>(v) * v;
            peak = std::max(peak, v < 0 ? -v : v);
        }
        constexpr double kFull = 32768.0;
        return Levels{
            toDb(std::sqrt(sum / static_cast<double>(count)) / kFull), toDb(peak / kFull),
            leadingSilence(samples, count / static_cast<std::size_t>(channels), channels, rate)};
    }

    /// Seconds before the sound starts, as sox's `silence` effect trims them: the level is the
    /// RMS over the last 20 ms (the window starts silent), a frame counts as sound when any
    /// channel's level passes the threshold, and the sound starts at the first of 5 ms of
    /// frames that all count. A sound that never starts is all lead.
    static double leadingSilence(const Sint16* samples, std::size_t frames, int channels,
                                 int rate) {
        const auto window = static_cast<std::size_t>(rate * kLeadWindowSeconds) *
                            static_cast<std::size_t>(channels);
        const auto needed = static_cast<std::size_t>(std::lround(rate * kLeadAboveSeconds));
        const double threshold = 32768.0 * std::pow(10.0, kLeadThresholdDb / 20.0);
        std::vector<double> squares(window, 0.0);
        double sum = 0;
        std::size_t at = 0, run = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            bool above = false;
            for (int c = 0; c < channels; ++c) {
                const double v =
                    samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
                sum += v * v - squares[at];
                squares[at] = v * v;
                at = (at + 1) % window;
                above = above ||
                        std::sqrt(std::max(sum, 0.0) / static_cast<double>(window)) > threshold;
            }
            run = above ? run + 1 : 0;
            if (run >= needed) return static_cast<double>(f + 1 - run) / rate;
        }
        return static_cast<double>(frames) / rate;
    }

  private:
    bool sdl_ = false, audio_ = false;
};

std::vector<unsigned char> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isRecording(const std::string& name) {
    return name.rfind("sound_", 0) == 0;
}

// Checks the pack seen through a search path: each name is taken from the first folder that
// holds it, as the game finds it.
class Checker {
  public:
    explicit Checker(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

    std::vector<std::string> run() {
        for (const auto& folder : folders_)
            if (!std::filesystem::is_directory(folder)) {
                problem(folder.string() + ": not a folder");
                return problems_;
            }
        for (const std::string& name : expectedPictures()) picture(name);
        for (const std::string& name : expectedSounds()) sound(name);
        loudness();
        levelData();
        particles();
        balloonWidths();
        return problems_;
    }

  private:
    void problem(std::string line) { problems_.push_back(std::move(line)); }

    // The file `name` is found at, or an empty path when no folder holds it.
    std::filesystem::path resolve(const std::string& name) const {
        for (const auto& folder : folders_)
            if (std::filesystem::is_regular_file(folder / name)) return folder / name;
        return {};
    }
    bool exists(const std::string& name) const { return !resolve(name).empty(); }
    std::string path(const std::string& name) const { return resolve(name).string(); }

    // Decodes a picture once; its size, or nothing when it is missing or broken (reported once).
    const Size* picture(const std::string& name) {
        if (auto it = sizes_.find(name); it != sizes_.end()) return &it->second;
        if (auto it = bad_.find(name); it != bad_.end()) return nullptr;
        if (!exists(name)) {
            problem(name + ": missing");
            bad_.insert(name);
            return nullptr;
        }
        bad_.insert(name);
        SDL_Surface* surface = IMG_Load(path(name).c_str());
        if (!surface) {
            problem(name + ": not a readable picture (" + IMG_GetError() + ")");
            return nullptr;
        }
        Size size{surface->w, surface->h};
        SDL_FreeSurface(surface);
        bad_.erase(name);
        return &sizes_.emplace(name, size).first->second;
    }

    void sound(const std::string& name) {
        if (!exists(name)) {
            problem(name + ": missing");
            return;
        }
        const Mp3Info info = walkMp3Frames(readBytes(resolve(name)));
        if (!info.ok) {
            problem(name + ": not a readable MP3 (" + info.problem + ")");
            return;
        }
        if (decoders_.audio()) {
            Mix_Chunk* chunk = Mix_LoadWAV(path(name).c_str());
            if (!chunk) {
                problem(name + ": cannot be decoded (" + Mix_GetError() + ")");
                return;
            }
            if (std::optional<Levels> l = decoders_.levels(*chunk)) {
                l->lead += skippedLead(info, *chunk);
                (isRecording(name) ? recordings_ : effects_).emplace(name, *l);
            }
            Mix_FreeChunk(chunk);
        }
        const bool recording = isRecording(name);
        const double limit = recording ? kMaxRecordingSeconds : kMaxEffectSeconds;
        if (info.seconds >= limit)
            problem(format("%s: lasts %.2f s, the limit for %s is %.1f s", name.c_str(),
                           info.seconds, recording ? "a recording" : "an effect", limit));
    }

    // The start of the file that the decoder left out, in seconds: a gapless decoder (SDL_mixer's
    // minimp3) skips the tag frame and the codec's delay, which sox's decoder plays as silence,
    // and the silence before a name is measured as sox hears it.
    static double skippedLead(const Mp3Info& info, const Mix_Chunk& chunk) {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        if (!info.gaplessSkip || !Mix_QuerySpec(&rate, &format, &channels) ||
            rate != info.sampleRate)
            return 0;
        const std::size_t decoded =
            chunk.alen / sizeof(Sint16) / static_cast<std::size_t>(channels);
        const bool skipped = decoded + info.gaplessSkip <= info.samples;
        return skipped ? static_cast<double>(info.gaplessSkip) / rate : 0;
    }

    // [SECTION] Loudness and clipping

    // Every sound stays below the clipping ceiling; recordings share one loudness and effects
    // sit a few dB below them, so no sound startles and none is lost under another.
    void loudness() {
        for (const auto* group : {&recordings_, &effects_})
            for (const auto& [name, l] : *group)
                if (l.peak > kMaxPeakDb)
                    problem(format("%s: peaks at %.1f dBFS, above %.0f dBFS (it clips)",
                                   name.c_str(), l.peak, kMaxPeakDb));
        if (recordings_.empty()) return;
        std::vector<double> levels;
        for (const auto& [name, l] : recordings_) levels.push_back(l.rms);
        std::sort(levels.begin(), levels.end());
        const double median = levels[levels.size() / 2];
        for (const auto& [name, l] : recordings_)
            if (name.rfind("sound_1_", 0) == 0 && l.rms >= kSilentDb && l.lead > kMaxLeadSeconds)
                problem(format("%s: starts after %.2f s of silence, a name starts within %.2f s",
                               name.c_str(), l.lead, kMaxLeadSeconds));
        for (const auto& [name, l] : recordings_) {
            if (l.rms < kSilentDb)
                problem(format("%s: silent (RMS %.1f dBFS)", name.c_str(), l.rms));
            else if (std::abs(l.rms - median) > kRecordingSpreadDb)
                problem(
                    format("%s: RMS %.1f dBFS, the recordings' median is %.1f dBFS (allowed "
                           "%.0f dB either side)",
                           name.c_str(), l.rms, median, kRecordingSpreadDb));
        }
        for (const auto& [name, l] : effects_) {
            const double below = median - l.rms;
            if (below < kEffectBelowMinDb || below > kEffectBelowMaxDb)
                problem(
                    format("%s: RMS %.1f dBFS, an effect sits %.0f to %.0f dB below the "
                           "recordings' median of %.1f dBFS",
                           name.c_str(), l.rms, kEffectBelowMinDb, kEffectBelowMaxDb, median));
        }
    }

    // [SECTION] Level data

    void levelData() {
        const std::string file = "GetData.plist";
        std::string error;
        if (!exists(file)) {
            problem(file + ": missing");
            return;
        }
        const std::optional<PlistValue> root = engine::loadPropertyList(path(file), error);
        if (!root) {
            problem(file + ": " + error);
            return;
        }
        const PlistValue* image = root->find("Image");
        if (!image || !image->isDict()) {
            problem(file + ": no \"Image\" dictionary at the root");
            return;
        }
        for (int level = 1; level <= kPuzzleLevels; ++level) puzzleLevel(*image, level);
        const bool haveWords = readWords();
        for (int item = 1; item <= kSpellingItems; ++item) spellingItem(*image, item, haveWords);
    }

    // "Words.plist": the letter of each tile code ("alphabet", code k the k-th letter) and each
    // animal's word ("animal_%d"), the one its card shows and its voice says.
    bool readWords() {
        const std::string file = "Words.plist";
        if (!exists(file)) {
            problem(file + ": missing");
            return false;
        }
        std::string error;
        const std::optional<PlistValue> root = engine::loadPropertyList(path(file), error);
        if (!root || !root->isDict()) {
            problem(file + ": " + (root ? "the root is not a dictionary" : error));
            return false;
        }
        letters_.clear();
        if (const PlistValue* alphabet = root->find("alphabet"))
            for (std::size_t i = 0; i < alphabet->text().size();) {
                std::size_t n = 1;
                while (i + n < alphabet->text().size() &&
                       (static_cast<unsigned char>(alphabet->text()[i + n]) & 0xC0) == 0x80)
                    ++n;
                letters_.push_back(alphabet->text().substr(i, n));
                i += n;
            }
        if (letters_.empty()) problem(file + ": no \"alphabet\"");
        bool ok = !letters_.empty();
        for (int a = 1; a <= kAnimals; ++a) {
            const PlistValue* word = root->find(format("animal_%d", a));
            cards_[static_cast<std::size_t>(a)] = word ? word->text() : std::string();
            if (!word || word->text().empty()) {
                problem(format("%s: no word for animal %d (\"animal_%d\")", file.c_str(), a, a));
                ok = false;
            }
        }
        return ok;
    }

    void puzzleLevel(const PlistValue& image, int level) {
        const std::string where = format("GetData.plist: level_%d_main", level);
        const PlistValue* dict = image.find(format("level_%d_main", level));
        if (!dict || !dict->isDict()) {
            problem(where + ": missing");
            return;
        }
        const int n = static_cast<int>(dict->size());
        if (n < kMinPieces || n > kMaxPieces) {
            problem(format("%s: has %d pieces, a level needs %d to %d", where.c_str(), n,
                           kMinPieces, kMaxPieces));
            return;
        }
        const std::string boardName = format("Main_in_penal_%d.png", level);
        const Size* board = picture(boardName);
        if (const Size* done = picture(format("Main_in_penal-org_%d.png", level));
            board && done && (board->w != done->w || board->h != done->h))
            problem(format("Main_in_penal-org_%d.png: %dx%d, but the unsolved board is %dx%d",
                           level, done->w, done->h, board->w, board->h));
        int tallestPiece = 0;
        for (int p = 1; p <= n; ++p) {
            const PlistValue* piece = dict->find(std::to_string(p));
            if (!piece || !piece->isDict()) {
                problem(format("%s: piece %d missing (the pieces must be numbered 1 to %d)",
                               where.c_str(), p, n));
                continue;
            }
            const PlistValue* x = piece->find("X");
            const PlistValue* y = piece->find("Y");
            if (!x || !y || x->isDict() || x->isArray() || y->isDict() || y->isArray()) {
                problem(format("%s: piece %d has no X or Y", where.c_str(), p));
                continue;
            }
            const double px = static_cast<double>(leafInt(x));
            const double py = static_cast<double>(leafInt(y));
            if (board && (px < kBoardX - board->w / 2.0 || px > kBoardX + board->w / 2.0 ||
                          py < kBoardY - board->h / 2.0 || py > kBoardY + board->h / 2.0))
                problem(format("%s: piece %d at (%g, %g) lies off %s", where.c_str(), p, px, py,
                               boardName.c_str()));
            if (const Size* s = picture(piecePicture(level, p)))
                tallestPiece = std::max(tallestPiece, s->h);
        }
        // A board that reaches down over the tray takes the touches meant for the pieces.
        if (board && kBoardY - board->h / 2.0 <= kTrayY + kTrayScale * tallestPiece / 2.0)
            problem(format("%s: reaches down to the tray of pieces (bottom at y %g)",
                           boardName.c_str(), kBoardY - board->h / 2.0));
    }

    void spellingItem(const PlistValue& image, int item, bool haveWords) {
        const std::string where = format("GetData.plist: item_%d", item);
        const PlistValue* dict = image.find(format("item_%d", item));
        if (!dict || !dict->isDict()) {
            problem(where + ": missing");
            return;
        }
        for (int wordNumber = 1; wordNumber <= 2; ++wordNumber) {
            const std::string at = format("%s word %d", where.c_str(), wordNumber);
            const PlistValue* word = dict->find(std::to_string(wordNumber));
            if (!word || !word->isDict()) {
                problem(at + ": missing");
                continue;
            }
            int letters = 0;
            bool ended = false;
            std::string spelt;
            for (int slot = 1; slot <= kSlots; ++slot) {
                const PlistValue* value = word->find(std::to_string(slot));
                const long long code = leafInt(value);
                if (code < 1) {
                    ended = true;
                    continue;
                }
                if (ended)
                    problem(
                        format("%s: slot %d holds a letter after an empty slot", at.c_str(), slot));
                ++letters;
                // Every code needs its tile; the base pack's are 1 to 26, a language pack
                // adds its own.
                if (code >= kLetterCodeLimit)
                    problem(format("%s: slot %d holds letter code %lld, codes stay below %lld",
                                   at.c_str(), slot, code, kLetterCodeLimit));
                else
                    picture(format("splling_%lld.png", code));
                spelt += code <= static_cast<long long>(letters_.size())
                             ? letters_[static_cast<std::size_t>(code - 1)]
                             : "?";
            }
            for (const auto& [key, value] : word->entries()) {
                const long long slot = engine::parseDecimalInt(key);
                if (key != "animal" && (slot < 1 || slot > kSlots) && leafInt(&value) >= 1)
                    problem(format("%s: key \"%s\" holds a letter outside the %d slots", at.c_str(),
                                   key.c_str(), kSlots));
            }
            if (letters == 0) problem(at + ": has no letters");
            // The word spells its animal's card word: the item's own animal (2k - 1, 2k) or the
            // one its "animal" entry names.
            int animal = 2 * item - 2 + wordNumber;
            if (const PlistValue* named = word->find("animal")) {
                animal = leafInt(named);
                if (animal < 1 || animal > kAnimals) {
                    problem(
                        format("%s: names animal %d, not 1 to %d", at.c_str(), animal, kAnimals));
                    continue;
                }
            }
            const std::string& card = cards_[static_cast<std::size_t>(animal)];
            if (haveWords && letters > 0 && spelt != card)
                problem(format("%s: spells %s, but the card of animal %d says %s", at.c_str(),
                               spelt.c_str(), animal, card.c_str()));
        }
    }

    // [SECTION] Particles and balloons

    void particles() {
        const std::string file = "fruit.plist";
        if (!exists(file)) {
            problem(file + ": missing");
            return;
        }
        std::string error;
        const std::optional<PlistValue> root = engine::loadPropertyList(path(file), error);
        if (!root || !root->isDict()) {
            problem(file + ": " + (root ? "the root is not a dictionary" : error));
            return;
        }
        for (const char* key : kParticleKeys)
            if (!root->find(key)) problem(file + ": no \"" + key + "\"");
        if (const PlistValue* max = root->find("maxParticles"); max && leafInt(max) < 1)
            problem(file + ": maxParticles must be at least 1");
        if (const PlistValue* texture = root->find("textureFileName")) {
            if (texture->text().empty())
                problem(file + ": textureFileName is empty");
            else if (!exists(texture->text()))
                problem(file + ": textureFileName names \"" + texture->text() +
                        "\", which is missing");
            else
                picture(texture->text());
        }
    }

    // Balloons start at a random x modulo (window width - balloon width): they must be narrower.
    void balloonWidths() {
        for (const char* name :
             {"balloon1.png", "balloon2.png", "balloon3.png", "balloon4.png", "bollon_1.png"})
            if (const Size* s = picture(name); s && s->w >= kWindowWidth)
                problem(format("%s: %d px wide, a balloon must be narrower than the window (%g)",
                               name, s->w, kWindowWidth));
    }

    std::vector<std::filesystem::path> folders_;
    Decoders decoders_;
    std::vector<std::string> problems_;
    std::map<std::string, Size> sizes_;
    std::map<std::string, Levels> recordings_, effects_;
    std::set<std::string> bad_;
    std::vector<std::string> letters_;                                       // tile code k at k - 1
    std::array<std::string, static_cast<std::size_t>(kAnimals) + 1> cards_;  // animal a at a
};

// [SECTION] MPEG audio frames

// Bit rates in kbit/s of layer III by index, for MPEG-1 and for MPEG-2/2.5.
constexpr std::array<int, 16> kRateV1 = {0,   32,  40,  48,  56,  64,  80,  96,
                                         112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::array<int, 16> kRateV2 = {0,  8,  16, 24,  32,  40,  48,  56,
                                         64, 80, 96, 112, 128, 144, 160, 0};

struct FrameHeader {
    std::size_t length = 0;
    int samples = 0, sampleRate = 0;
};

// The layer III frame starting at `p`, if its header is valid.
std::optional<FrameHeader> frameAt(const std::vector<unsigned char>& b, std::size_t p) {
    if (p + 4 > b.size() || b[p] != 0xFF || (b[p + 1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (b[p + 1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (b[p + 1] >> 1) & 3;    // 1: layer III
    const int rateIndex = b[p + 2] >> 4;
    const int srIndex = (b[p + 2] >> 2) & 3;
    const int padding = (b[p + 2] >> 1) & 1;
    if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || srIndex == 3)
        return std::nullopt;
    constexpr int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    FrameHeader h;
    h.sampleRate = kRates[version][srIndex];
    const int kbps = version == 3 ? kRateV1[rateIndex] : kRateV2[rateIndex];
    h.samples = version == 3 ? 1152 : 576;
    h.length =
        static_cast<std::size_t>((version == 3 ? 144 : 72) * kbps * 1000 / h.sampleRate + padding);
    return h;
}

// The samples a gapless decoder skips when the frame at `p` is a Xing/Info tag frame (see
// Mp3Info::gaplessSkip), else 0.
std::size_t tagFrameSkip(const std::vector<unsigned char>& b, std::size_t p, const FrameHeader& h) {
    const bool mono = (b[p + 3] >> 6) == 3;
    const bool v1 = ((b[p + 1] >> 3) & 3) == 3;
    const std::size_t sideInfo = v1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::size_t tag = p + 4 + sideInfo;
    if (tag + 8 > p + h.length) return 0;
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(tag),
                         b.begin() + static_cast<std::ptrdiff_t>(tag + 4));
    if (id != "Xing" && id != "Info") return 0;
    std::size_t skip = static_cast<std::size_t>(h.samples);
    const unsigned flags = b[tag + 7];
    std::size_t lame = tag + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                       ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    // The LAME tag: encoder name (9 bytes), then 12 bytes, then the 12-bit delay.
    constexpr std::size_t kDecoderDelay = 529;
    if (lame + 24 <= p + h.length && b[lame] == 'L' && b[lame + 1] == 'A' && b[lame + 2] == 'M' &&
        b[lame + 3] == 'E')
        skip += ((std::size_t(b[lame + 21]) << 4) | (b[lame + 22] >> 4)) + kDecoderDelay;
    return skip;
}

}  // namespace

Mp3Info walkMp3Frames(const std::vector<unsigned char>& b) {
    Mp3Info info;
    std::size_t p = 0;
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        p = 10 + ((std::size_t(b[6] & 0x7F) << 21) | (std::size_t(b[7] & 0x7F) << 14) |
                  (std::size_t(b[8] & 0x7F) << 7) | std::size_t(b[9] & 0x7F));
    std::size_t end = b.size();
    if (end >= 128 && b[end - 128] == 'T' && b[end - 127] == 'A' && b[end - 126] == 'G') end -= 128;
    while (p < end && !frameAt(b, p)) ++p;  // skip leading junk up to the first frame
    if (p >= end) {
        info.problem = "no MPEG audio frame";
        return info;
    }
    while (p < end) {
        const std::optional<FrameHeader> h = frameAt(b, p);
        if (!h) {
            info.problem = format("broken frame at byte %zu", p);
            return info;
        }
        if (p + h->length > end) {
            info.problem =
                format("truncated: the last frame needs %zu more bytes", p + h->length - end);
            return info;
        }
        if (info.frames == 0) {
            info.sampleRate = h->sampleRate;
            info.gaplessSkip = tagFrameSkip(b, p, *h);
        }
        ++info.frames;
        info.samples += static_cast<std::size_t>(h->samples);
        info.seconds += static_cast<double>(h->samples) / h->sampleRate;
        p += h->length;
    }
    constexpr std::size_t kMinFrames = 3;
    if (info.frames < kMinFrames) {
        info.problem = format("only %zu frames", info.frames);
        return info;
    }
    info.ok = true;
    return info;
}

namespace {

// The puzzle places of a level data file per level, piece number → (X, Y); empty when the file
// cannot be read.
std::vector<std::map<std::string, std::pair<long long, long long>>> puzzlePlaces(
    const std::filesystem::path& file) {
    std::vector<std::map<std::string, std::pair<long long, long long>>> levels;
    std::string error;
    const std::optional<PlistValue> root = engine::loadPropertyList(file.string(), error);
    const PlistValue* image = root ? root->find("Image") : nullptr;
    if (!image) return levels;
    for (int level = 1; level <= kPuzzleLevels; ++level) {
        auto& places = levels.emplace_back();
        if (const PlistValue* dict = image->find(format("level_%d_main", level)))
            for (const auto& [key, piece] : dict->entries())
                places[key] = {leafInt(piece.find("X")), leafInt(piece.find("Y"))};
    }
    return levels;
}

// The keys of a Texts.plist; nullopt (and `error`) when it cannot be read as a dictionary.
std::optional<std::vector<std::string>> textKeys(const std::filesystem::path& file,
                                                 std::string& error) {
    const std::optional<PlistValue> root = engine::loadPropertyList(file.string(), error);
    if (!root) return std::nullopt;
    if (!root->isDict()) {
        error = "the root is not a dictionary";
        return std::nullopt;
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : root->entries())
        if (!value.text().empty()) keys.push_back(key);
    return keys;
}

// A pack shows every text of the base pack's English Texts.plist in its own language: its own
// Texts.plist holds each key, with a text.
void checkTexts(const std::filesystem::path& dir, const std::filesystem::path& pack,
                const std::string& prefix, std::vector<std::string>& problems) {
    const std::filesystem::path base = dir / "Texts.plist";
    if (!std::filesystem::is_regular_file(base)) return;
    std::string error;
    const std::optional<std::vector<std::string>> english = textKeys(base, error);
    if (!english) return;  // the base pack's own check names it
    const std::filesystem::path own = pack / "Texts.plist";
    if (!std::filesystem::is_regular_file(own)) {
        problems.push_back(prefix +
                           "Texts.plist: missing (every text of the base pack's is "
                           "needed in the pack's language)");
        return;
    }
    const std::optional<std::vector<std::string>> mine = textKeys(own, error);
    if (!mine) {
        problems.push_back(prefix + "Texts.plist: " + error);
        return;
    }
    const std::set<std::string> have(mine->begin(), mine->end());
    std::string missing;
    for (const std::string& key : *english)
        if (!have.count(key)) missing += (missing.empty() ? "" : ", ") + key;
    if (!missing.empty()) problems.push_back(prefix + "Texts.plist: no text for " + missing);
}

}  // namespace

std::vector<std::string> checkAssets(const std::filesystem::path& dir) {
    std::vector<std::string> problems = Checker({dir}).run();
    // Each language pack under lang/ is checked as the game sees it: its own files first, then
    // the base pack's.
    std::vector<std::filesystem::path> packs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "lang", ec))
        if (std::error_code dirEc; entry.is_directory(dirEc)) packs.push_back(entry.path());
    std::sort(packs.begin(), packs.end());
    const auto basePlaces = puzzlePlaces(dir / "GetData.plist");
    for (const auto& pack : packs) {
        const std::string prefix = "lang/" + pack.filename().string() + ": ";
        for (const std::string& line : Checker({pack, dir}).run())
            problems.push_back(prefix + line);
        checkTexts(dir, pack, prefix, problems);
        // A pack's own level data carries the base pack's puzzles: a pack left behind when the
        // base pack's pieces changed would put them in the wrong places.
        if (!std::filesystem::is_regular_file(pack / "GetData.plist")) continue;
        const auto places = puzzlePlaces(pack / "GetData.plist");
        for (std::size_t i = 0; i < places.size() && i < basePlaces.size(); ++i)
            if (places[i] != basePlaces[i])
                problems.push_back(prefix +
                                   format("GetData.plist: level_%zu_main: the pieces' places "
                                          "differ from the base pack's (regenerate the pack)",
                                          i + 1));
    }
    return problems;
}

int runAssetCheck(const std::filesystem::path& dir, std::ostream& out) {
    const std::vector<std::string> problems = checkAssets(dir);
    for (const std::string& line : problems) out << line << '\n';
    if (problems.empty()) {
        out << dir.string() << ": the asset pack is complete and consistent\n";
        return 0;
    }
    out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " in "
        << dir.string() << '\n';
    return 1;
}

}  // namespace asset_check
