#pragma once
// Finding files by name through the resource search path.

#include <optional>
#include <string>
#include <vector>

namespace engine {

/// A list of folders searched in order for a file name.
class ResourcePath {
  public:
    void setSearchPaths(std::vector<std::string> folders) { folders_ = std::move(folders); }
    const std::vector<std::string>& searchPaths() const { return folders_; }
    /// The full path of the first folder holding `name`, or nullopt. An absolute path is
    /// returned as it is when the file exists. Names that would leave the folders ("..") are
    /// refused.
    std::optional<std::string> find(const std::string& name) const;

  private:
    std::vector<std::string> folders_;
};

}  // namespace engine
