#include "games/parts/level_data.h"

#include <string>
#include <string_view>

#include "app/game_constants.h"
#include "app/names.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/property_list.h"
#include "engine/resources.h"

namespace level_data {
namespace {

void reportError(const std::string& line) {
    engine::engine().log().error(line);
}

/// The start of every line about a part of the file: it names the file.
std::string inFile() {
    return std::string("level data: \"") + kFileName + "\": ";
}

/// The file's "Image" dictionary, read afresh; nullopt (reported) when the file cannot be found
/// or parsed, or has no "Image" dictionary.
std::optional<engine::PlistValue> readImageDictionary() {
    auto path = engine::engine().resources().find(kFileName);
    if (!path) {
        reportError(std::string("level data: \"") + kFileName + "\" not found");
        return std::nullopt;
    }
    std::string error;
    auto root = engine::loadPropertyList(*path, error);
    if (!root) {
        reportError(std::string("level data: \"") + kFileName + "\" cannot be read: " + error);
        return std::nullopt;
    }
    const engine::PlistValue* image = root->find("Image");
    if (!image || !image->isDict()) {
        reportError(std::string("level data: \"") + kFileName + "\" has no \"Image\" dictionary");
        return std::nullopt;
    }
    return *image;
}

/// The dictionary `key` inside the "Image" dictionary; null (reported) when absent.
const engine::PlistValue* findEntry(const engine::PlistValue& image, const std::string& key) {
    const engine::PlistValue* entry = image.find(key);
    if (!entry || !entry->isDict()) {
        reportError(std::string("level data: \"") + kFileName + "\" has no \"" + key +
                    "\" dictionary under \"Image\"");
        return nullptr;
    }
    return entry;
}

/// A leaf by the decimal rule, on its text: <true/> and <false/> hold no digits and read 0. A
/// dictionary or an array where a number belongs reads 0 as well, but is reported: it is a
/// damaged file, not a choice of value.
int readLeaf(const engine::PlistValue* entry, std::string_view key, const std::string& where) {
    const engine::PlistValue* value = entry ? entry->find(key) : nullptr;
    if (!value) return 0;
    if (value->isDict() || value->isArray()) {
        reportError(inFile() + where + " has " + (value->isDict() ? "a dictionary" : "an array") +
                    " as \"" + std::string(key) + "\" where a number belongs; read as 0");
        return 0;
    }
    return engine::parseDecimalInt(value->text());
}

}  // namespace

std::optional<PuzzleLevel> readPuzzleLevel(int level, float scaleX, float scaleY) {
    auto image = readImageDictionary();
    if (!image) return std::nullopt;
    const std::string levelKey = numberedName("level_%d_main", level);
    const engine::PlistValue* levelDict = findEntry(*image, levelKey);
    if (!levelDict) return std::nullopt;

    const int count = static_cast<int>(levelDict->size());
    if (count > kMaxPieces) {
        reportError(inFile() + "\"" + levelKey + "\" has " + std::to_string(count) +
                    " pieces, more than " + std::to_string(kMaxPieces) + "; level not built");
        return std::nullopt;
    }

    // An empty level is readable but leaves nothing to play: say so once.
    if (count == 0) reportError(inFile() + "\"" + levelKey + "\" has no pieces");

    PuzzleLevel result;
    result.pieceCount = count;
    result.targets.reserve(count);
    // Pieces by number, 1..n, whatever order the file lists them in.
    for (int p = 1; p <= count; ++p) {
        const engine::PlistValue* piece = levelDict->find(std::to_string(p));
        if (!piece || !piece->isDict()) {
            reportError(inFile() + "\"" + levelKey + "\" has no piece entry \"" +
                        std::to_string(p) + "\"");
            result.targets.emplace_back(std::nullopt);
            continue;
        }
        const std::string where = "\"" + levelKey + "\" piece \"" + std::to_string(p) + "\"";
        const float x = static_cast<float>(readLeaf(piece, "X", where));
        const float y = static_cast<float>(readLeaf(piece, "Y", where));
        result.targets.emplace_back(engine::Vec2{x * scaleX, y * scaleY});
    }
    return result;
}

std::optional<SpellingItem> readSpellingItem(int item) {
    auto image = readImageDictionary();
    if (!image) return std::nullopt;
    const std::string itemKey = numberedName("item_%d", item);
    const engine::PlistValue* itemDict = findEntry(*image, itemKey);
    if (!itemDict) return std::nullopt;

    auto word = [&](const char* key) -> const engine::PlistValue* {
        const engine::PlistValue* w = itemDict->find(key);
        if (!w || !w->isDict()) {
            reportError(inFile() + "\"" + itemKey + "\" has no word entry \"" + key + "\"");
            return nullptr;
        }
        return w;
    };
    const engine::PlistValue* upper = word("1");
    const engine::PlistValue* lower = word("2");

    SpellingItem result;
    for (int i = 1; i <= kSlotsPerWord; ++i) {
        const std::string slot = std::to_string(i);
        result.upper[i - 1] = readLeaf(upper, slot, "\"" + itemKey + "\" word \"1\"");
        result.lower[i - 1] = readLeaf(lower, slot, "\"" + itemKey + "\" word \"2\"");
    }
    auto animal = [&](const engine::PlistValue* w, const char* key) {
        const std::string where = "\"" + itemKey + "\" word \"" + key + "\"";
        if (!w || !w->find("animal")) return 0;
        const int a = readLeaf(w, "animal", where);
        if (a >= 1 && a <= kAnimalCount) return a;
        reportError(inFile() + where + " names animal " + std::to_string(a) + ", not 1 to " +
                    std::to_string(kAnimalCount));
        return 0;
    };
    result.upperAnimal = animal(upper, "1");
    result.lowerAnimal = animal(lower, "2");
    return result;
}

}  // namespace level_data
