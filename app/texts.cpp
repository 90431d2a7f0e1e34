#include "app/texts.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/property_list.h"
#include "engine/resources.h"

namespace {

/// One folder's texts file as last read, with what its file looked like then.
struct TextsFile {
    std::string path;
    bool looked = false;  // read (or found missing) at least once
    bool exists = false;
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
    std::optional<engine::PlistValue> dict;  // null: missing or unreadable
};

void report(const std::string& line) {
    engine::engine().log().errorOnce("texts: " + line);
}

// Reads `file` again when the file on disk is not the one read last time (a different pack, or
// a file that changed).
void refresh(TextsFile& file) {
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(file.path, ec);
    const auto written = exists ? std::filesystem::last_write_time(file.path, ec)
                                : std::filesystem::file_time_type{};
    const std::uintmax_t size = exists ? std::filesystem::file_size(file.path, ec) : 0;
    if (file.looked && exists == file.exists && written == file.written && size == file.size)
        return;
    file.looked = true;
    file.exists = exists;
    file.written = written;
    file.size = size;
    file.dict.reset();
    if (!exists) return;
    std::string error;
    auto root = engine::loadPropertyList(file.path, error);
    if (!root) {
        report(error);
        return;
    }
    if (!root->isDict()) {
        report("\"" + file.path + "\" is not a dictionary of texts");
        return;
    }
    file.dict = std::move(*root);
}

// The texts files of the current search path, in its order; kept between calls.
std::vector<TextsFile>& filesInForce() {
    static std::vector<TextsFile> files;
    const auto& folders = engine::engine().resources().searchPaths();
    std::vector<std::string> paths;
    for (const std::string& folder : folders)
        paths.push_back((std::filesystem::path(folder) / kTextsFile).string());
    bool same = paths.size() == files.size();
    for (std::size_t i = 0; same && i < paths.size(); ++i) same = paths[i] == files[i].path;
    if (!same) {
        files.clear();
        for (std::string& p : paths) {
            TextsFile f;
            f.path = std::move(p);
            files.push_back(std::move(f));
        }
    }
    for (TextsFile& f : files) refresh(f);
    return files;
}

}  // namespace

std::string uiText(std::string_view key) {
    if (!engine::Engine::hasCurrent()) return std::string(key);
    for (const TextsFile& file : filesInForce()) {
        if (!file.dict) continue;
        const engine::PlistValue* value = file.dict->find(key);
        if (!value) continue;
        if (value->type() != engine::PlistValue::Type::String) {
            report("\"" + std::string(key) + "\" in \"" + file.path + "\" is not a string");
            continue;
        }
        return value->text();
    }
    report("no text for \"" + std::string(key) + "\"; showing the key");
    return std::string(key);
}

std::string uiText(std::string_view key, std::initializer_list<TextValue> values) {
    return fillPlaceholders(uiText(key), values);
}

std::string fillPlaceholders(std::string_view text, std::initializer_list<TextValue> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text, i, open - i);
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const TextValue* hit = nullptr;
        for (const TextValue& v : values)
            if (v.first == name) hit = &v;
        if (hit) {
            out.append(hit->second);
            i = close + 1;
        } else {
            // Not one of ours: keep the brace and look for the next placeholder after it.
            out.push_back('{');
            i = open + 1;
        }
    }
    out.append(text.substr(i));
    return out;
}
