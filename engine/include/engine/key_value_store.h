#pragma once
// The persistent key-value store, shared with the host side.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {

class FileOps;
class Log;
class Trace;

/// Bool flags kept in a file. Writes go to memory; flush() writes the file whole (a temporary
/// file, fsync, rename), so the file always holds either the old or the new content.
///
/// Reading: a missing or empty file is an empty store. Lines that cannot be read are reported
/// in one line and the rest are used; a copy of the file as found is kept beside it
/// ("<file>.corrupt") before it is next written. A file that is not a store (its first line is
/// not the header) is kept aside the same way and a fresh, empty store takes its place. A
/// store the game must not replace is kept as it is, reported once, and the game runs on
/// without saving: anything but a regular file (a directory, a device, a FIFO), a file it
/// cannot read, a file over kStoreFileCap, a store of a later version, and a read-only file.
///
/// Writing: the file keeps its permission bits. Two games on one store take an advisory lock
/// on "<file>.lock" and read the file again under it, so each writes only the keys it set
/// and keeps the other's. A failed write is reported once, and again only when the failure
/// changes or writing works again. Temporary files left by dead processes are removed when
/// the store is read.
///
/// File format: a first line "bramble-tots-store 1", then one "key=true" or "key=false" a line
/// (a CR before the line end is allowed).
class KeyValueStore {
  public:
    /// An empty path keeps the store in memory only. `ops` (not owned) replaces the system
    /// calls the file is written through; null: the system's.
    KeyValueStore(std::string path, Log& log, Trace* trace = nullptr, FileOps* ops = nullptr);
    /// Longest key taken, in bytes, and most keys held: with them the file stays well under
    /// kStoreFileCap, so whatever is written can be read at the next start.
    static constexpr std::size_t kMaxKeyBytes = 256;
    static constexpr std::size_t kMaxKeys = 1000;

    bool getBool(const std::string& key, bool defaultValue = false) const;
    /// Sets a flag in memory. An empty key, a key over kMaxKeyBytes or a new key past
    /// kMaxKeys is refused with one line; false then.
    bool setBool(const std::string& key, bool value);
    /// Removes a key; the next flush removes it from the file too (another game's keys stay).
    void erase(const std::string& key);
    /// Writes the file, unless it holds those bytes already (then left as it is). Returns false
    /// when it was not written: a failure (reported), or a store that is not saved (reported
    /// when it was read). Memory is kept either way.
    bool flush();
    /// For a loop that writes between its frames (the browser's, whose storage calls are slow):
    /// from now on flush() only notes that the file is to be written, calls `ask` (once, until
    /// it is written) and returns true, and flushPending() writes it. The loop calls
    /// flushPending() soon after, and at once when the game may stop (a page hidden or closed).
    /// Null: flush() writes at once again.
    void deferFlushes(std::function<void()> ask);
    /// Writes the file when a deferred flush() asked for it; flush()'s answer, or true when
    /// nothing waited.
    bool flushPending();
    /// Whether a deferred flush() waits for flushPending().
    bool flushWaiting() const { return pending_; }
    const std::string& path() const { return path_; }
    const std::map<std::string, bool>& values() const { return values_; }
    /// False when the store was found in a state it must not replace (see above).
    bool saving() const { return saving_; }

    /// Parses the file's text into `out`, taking every line it can read. Returns false when the
    /// header is wrong (nothing is taken) or any line could not be read; their 1-based numbers
    /// go to `badLines` when given.
    static bool parse(const std::string& text, std::map<std::string, bool>& out,
                      std::vector<std::size_t>* badLines = nullptr);
    static std::string serialise(const std::map<std::string, bool>& values);

  private:
    enum class Disk { Read, Missing, Refused };
    // Reads the file as it is now into `out` (and its bytes into `bytes`, when given); on
    // Refused `why` says why it must be left alone.
    Disk readDisk(std::map<std::string, bool>& out, std::string& why, std::string* bytes = nullptr);
    void load();
    void reportFlush(const std::string& failure);
    bool write();

    std::string path_;  // as given
    std::string file_;  // the file itself (a symbolic link followed)
    Log& log_;
    Trace* trace_;
    FileOps* ops_;
    std::map<std::string, bool> values_;
    std::set<std::string> changed_;  // keys set or erased since the last write
    bool saving_ = true;
    std::string kept_;           // the last file with unreadable lines that a copy was kept of
    mode_t mode_ = 0644;         // permission bits of the file
    std::string lastFailure_;    // the last flush failure reported; empty after a good write
    std::function<void()> ask_;  // see deferFlushes
    bool pending_ = false;       // a deferred flush waits
};

}  // namespace engine
