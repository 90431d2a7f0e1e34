#pragma once
// The one way a file from outside is read: without blocking, only a regular file, and only up
// to a cap fit for its kind.

#include <cstddef>
#include <string>

namespace engine {

/// Largest store file read, in bytes (a store holds a few flags).
inline constexpr std::size_t kStoreFileCap = std::size_t{1} << 20;
/// Largest script, property list or particle file read, in bytes.
inline constexpr std::size_t kDataFileCap = std::size_t{16} << 20;

/// What became of a bounded read.
struct FileRead {
    enum class Status {
        Ok,          // `bytes` holds the whole file
        Missing,     // nothing at the path (ENOENT)
        NotRegular,  // a directory, device, FIFO or socket: never read
        TooLarge,    // a regular file over the cap: never read
        Unreadable,  // it could not be opened or read (a permission error, an I/O error)
    };
    Status status = Status::Ok;
    std::string bytes;
    /// One clear line naming the file when status is not Ok ("\"x\" is not a regular file (a
    /// FIFO)", "\"x\" is 58720256 bytes, over the cap of 16777216").
    std::string error;
    /// errno of a Missing or Unreadable file; 0 otherwise.
    int errorNumber = 0;

    bool ok() const { return status == Status::Ok; }
};

/// Reads the whole of `path` if it is a regular file of at most `cap` bytes. It opens with
/// O_NONBLOCK, so a FIFO or a device never stalls the caller, and checks the kind of file and
/// its size before reading a byte; a file that grows past the cap while being read is refused
/// too.
[[nodiscard]] FileRead readBoundedFile(const std::string& path, std::size_t cap);

/// "a directory", "a FIFO", "a character device"... for an st_mode that is not a regular file.
const char* fileKindName(unsigned mode);

}  // namespace engine
