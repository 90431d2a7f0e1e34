/*
 * Turns a resource name into the path of a regular file, trying the folders in order, so that a
 * file in an earlier folder hides one of the same name in a later one.
 */
#include "engine/resources.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace {
bool isFile(const std::filesystem::path& p) {
    // With the error code, a lookup that fails counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Names must stay inside the folders: no ".." part.
bool staysInside(const std::string& name) {
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return false;
    return true;
}
}  // namespace

std::optional<std::string> ResourcePath::find(const std::string& name) const {
    if (name.empty() || name.find('\0') != std::string::npos || !staysInside(name))
        return std::nullopt;
    const std::filesystem::path p(name);
    if (p.is_absolute()) return isFile(p) ? std::optional<std::string>(name) : std::nullopt;
    for (const auto& folder : folders_) {
        const auto full = std::filesystem::path(folder) / p;
        if (isFile(full)) return full.string();
    }
    return std::nullopt;
}

}  // namespace engine
