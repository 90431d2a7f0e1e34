#pragma once
// The persistent key-value store, shared with the host side.

#include <map>
#include <string>

namespace engine {

class Log;
class Trace;

/// Bool flags kept in a file. Writes go to memory; flush() writes the file atomically (a
/// temporary file, fsync, rename), so the file is always either the old or the new content.
/// A missing file reads as empty; a corrupt or unreadable one is moved aside (".corrupt"),
/// reported once, and the store starts empty.
///
/// File format: a first line "bramble-tots-store 1", then one "key=true" or "key=false" a line.
class KeyValueStore {
  public:
    /// An empty path keeps the store in memory only.
    KeyValueStore(std::string path, Log& log, Trace* trace = nullptr);
    bool getBool(const std::string& key, bool defaultValue = false) const;
    void setBool(const std::string& key, bool value);
    /// Returns false (and reports) when the file could not be written; memory is kept.
    bool flush();
    const std::string& path() const { return path_; }
    const std::map<std::string, bool>& values() const { return values_; }

    /// Parses the file's text; nullopt-like false on any malformed line.
    static bool parse(const std::string& text, std::map<std::string, bool>& out);
    static std::string serialise(const std::map<std::string, bool>& values);

  private:
    void load();
    std::string path_;
    Log& log_;
    Trace* trace_;
    std::map<std::string, bool> values_;
};

}  // namespace engine
