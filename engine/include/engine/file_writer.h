#pragma once
// Writing a file whole, so that it holds either its old or its new content, and every failure
// is seen: each write, the sync and the close are checked before the new file takes the name.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace engine {

/// The system calls a file is written through. The defaults are the POSIX calls; tests
/// substitute them to see their order or to make one fail as a full disk would.
class FileOps {
  public:
    virtual ~FileOps() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);

    /// The POSIX calls themselves.
    static FileOps& system();
};

/// How replaceFile writes.
struct ReplaceOptions {
    /// Permission bits of the new file (kept exactly: the umask does not apply).
    mode_t mode = 0644;
    /// The calls to write through; null: FileOps::system().
    FileOps* ops = nullptr;
};

/// The temporary file replaceFile writes before renaming it over `path`: "<path>.tmp.<pid>".
std::string temporaryFileFor(const std::string& path);

/// Removes the temporary files of `path` (see temporaryFileFor) that processes which no longer
/// exist left behind; those of live processes, and anything that is not a regular file, stay.
void removeStaleTemporaries(const std::string& path);

/// Writes `bytes` to a temporary file beside `path`, syncs and closes it, renames it over
/// `path` and syncs the folder. Refuses to replace anything at `path` that is not a regular
/// file. On failure nothing at `path` changes, the temporary file is removed, and `error`
/// holds the reason in a few words ("No space left on device", "it is a directory").
[[nodiscard]] bool replaceFile(const std::string& path, std::string_view bytes, std::string& error,
                               const ReplaceOptions& options = {});

}  // namespace engine
