/*
 * Reads puzzle targets and spelling slots out of one property list file. Each public reader loads
 * that file afresh through readImageDictionary, builds a numbered key and looks it up with
 * findEntry, so no state is kept between calls. When the file or the requested entry is missing,
 * the reader logs an error and returns nullopt. A missing piece or word inside a found entry is
 * also logged, but its place is kept in the result.
 */
#include "games/level_data.h"

#include <string>

#include "app/names.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/property_list.h"
#include "engine/resources.h"

namespace level_data {
namespace {

void reportError(const std::string& line) { engine::engine().log().error(line); }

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
    // Returned by value because `image` points into `root`, which is destroyed when this function
    // ends.
    return *image;
}

/// The dictionary `key` inside the "Image" dictionary; null (reported) when absent.
const engine::PlistValue* findEntry(const engine::PlistValue& image, const std::string& key) {
    // The returned pointer leads into `image`, so the caller must keep its dictionary alive while
    // using the entry.
    const engine::PlistValue* entry = image.find(key);
    if (!entry || !entry->isDict()) {
        reportError(std::string("level data: \"") + kFileName + "\" has no \"" + key +
                    "\" dictionary under \"Image\"");
        return nullptr;
    }
    return entry;
}

}  // namespace

std::optional<PuzzleLevel> readPuzzleLevel(int level, float scaleX, float scaleY) {
    auto image = readImageDictionary();
    if (!image) return std::nullopt;
    const std::string levelKey = numberedName("level_%d_main", level);
    const engine::PlistValue* levelDict = findEntry(*image, levelKey);
    if (!levelDict) return std::nullopt;

    // Every key in the dictionary counts, and pieces are then looked up as "1" to the count. With
    // keys "1", "2" and "4" the count is 3, so "3" is reported missing and "4" is not read.
    const int count = static_cast<int>(levelDict->size());
    // Too many pieces reject the whole level instead of cutting it short; exactly kMaxPieces is
    // still accepted.
    if (count > kMaxPieces) {
        reportError("level data: \"" + levelKey + "\" has " + std::to_string(count) +
                    " pieces, more than " + std::to_string(kMaxPieces) + "; level not built");
        return std::nullopt;
    }

    // An empty level is readable but leaves nothing to play: say so once.
    if (count == 0) reportError("level data: \"" + levelKey + "\" has no pieces");

    PuzzleLevel result;
    result.pieceCount = count;
    result.targets.reserve(count);
    // Pieces by number, 1..n, whatever order the file lists them in.
    for (int p = 1; p <= count; ++p) {
        const engine::PlistValue* piece = levelDict->find(std::to_string(p));
        if (!piece || !piece->isDict()) {
            reportError("level data: \"" + levelKey + "\" has no piece entry \"" +
                        std::to_string(p) + "\"");
            // The empty slot keeps piece p at index p - 1 and the number of targets equal to
            // pieceCount.
            result.targets.emplace_back(std::nullopt);
            continue;
        }
        // Coordinates are read as whole numbers and scaled afterwards: an X of 100 with scaleX 1.5
        // gives 150.
        const float x = static_cast<float>(engine::plistInt(piece->find("X")));
        const float y = static_cast<float>(engine::plistInt(piece->find("Y")));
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

    // A null result here does not end the read, so one missing word still leaves the other usable.
    auto word = [&](const char* key) -> const engine::PlistValue* {
        const engine::PlistValue* w = itemDict->find(key);
        if (!w || !w->isDict()) {
            reportError("level data: \"" + itemKey + "\" has no word entry \"" + key + "\"");
            return nullptr;
        }
        return w;
    };
    const engine::PlistValue* upper = word("1");
    const engine::PlistValue* lower = word("2");

    SpellingItem result;
    for (int i = 1; i <= kSlotsPerWord; ++i) {
        const std::string slot = std::to_string(i);
        // Slot "1" lands at index 0. A missing word fills its slots with 0, so an item lacking
        // both words still returns a result, not nullopt.
        result.upper[i - 1] = upper ? engine::plistInt(upper->find(slot)) : 0;
        result.lower[i - 1] = lower ? engine::plistInt(lower->find(slot)) : 0;
    }
    return result;
}

}  // namespace level_data
