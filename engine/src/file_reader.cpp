/*
 * Loads a whole regular file into memory under a byte cap and turns a refusal into a status with a
 * readable message. readBoundedFile opens first and then tests kind and size through the
 * descriptor, so the checks and the reads concern the same file even if the path is replaced
 * meanwhile. The declared size only sets the first buffer; the read loop applies the cap again to
 * what really arrives.
 */
#include "engine/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

std::string inQuotes(const std::string& path) {
    return "\"" + path + "\"";
}

FileRead failure(FileRead::Status status, std::string error, int errorNumber = 0) {
    FileRead r;
    r.status = status;
    r.error = std::move(error);
    r.errorNumber = errorNumber;
    return r;
}

std::string tooLarge(const std::string& path, unsigned long long size, std::size_t cap) {
    return inQuotes(path) + " is " + std::to_string(size) + " bytes, over the cap of " +
           std::to_string(cap);
}

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// S_IFMT drops the permission bits: 0100644 becomes 0100000, which is S_IFREG. The symbolic link
// case needs a mode from lstat, as open and fstat follow links.
const char* fileKindName(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "a regular file";
        case S_IFDIR:
            return "a directory";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFIFO:
            return "a FIFO";
        case S_IFSOCK:
            return "a socket";
        case S_IFLNK:
            return "a symbolic link";
        default:
            return "not a file";
    }
}

FileRead readBoundedFile(const std::string& path, std::size_t cap) {
    // O_NONBLOCK: opening a FIFO with no writer, or a device that waits for one, returns at
    // once; the kind check below then refuses it.
    Descriptor d{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (d.fd < 0) {
        // Saved at once, since building the message may change errno.
        const int e = errno;
        return failure(e == ENOENT ? FileRead::Status::Missing : FileRead::Status::Unreadable,
                       "cannot read " + inQuotes(path) + " (" + std::strerror(e) + ")", e);
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) {
        const int e = errno;
        return failure(FileRead::Status::Unreadable,
                       "cannot read " + inQuotes(path) + " (" + std::strerror(e) + ")", e);
    }
    if (!S_ISREG(st.st_mode))
        return failure(FileRead::Status::NotRegular, inQuotes(path) + " is not a regular file (" +
                                                         fileKindName(st.st_mode) + ")");
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size > cap) return failure(FileRead::Status::TooLarge, tooLarge(path, size, cap));

    FileRead r;
    r.bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // Reads until end of file, not until the declared size. With a cap of 100 and a declared size
    // of 100, the full buffer grows to 101: a read of 0 then ends the loop, while one more byte
    // brings done to 101 and the file is refused. A declared size of 0 works too, as the buffer
    // grows before the first read.
    for (;;) {
        // One byte past the declared size shows a file that grew since fstat.
        if (done == r.bytes.size()) {
            if (r.bytes.size() > cap) {
                return failure(FileRead::Status::TooLarge,
                               tooLarge(path, static_cast<unsigned long long>(done), cap));
            }
            r.bytes.resize(std::min(cap + 1, r.bytes.size() + 4096));
        }
        const ssize_t n = ::read(d.fd, r.bytes.data() + done, r.bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            return failure(FileRead::Status::Unreadable,
                           "cannot read " + inQuotes(path) + " (" + std::strerror(e) + ")", e);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Cuts the spare room, including what is left over when the file shrank after fstat.
    r.bytes.resize(done);
    return r;
}

}  // namespace engine
