/*
 * Replaces a file so that its path holds either the old content or the whole new content.
 * replaceFile writes a temporary file in the same folder, syncs and closes it, then renames it
 * over the target; a failure up to and including the rename leaves the target as it was. A process
 * that dies midway leaves its temporary behind, and removeStaleTemporaries later finds it by the
 * process id in the name.
 */
#include "engine/file_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/file_reader.h"

namespace engine {

int FileOps::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t FileOps::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int FileOps::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int FileOps::fsync(int fd) {
    return ::fsync(fd);
}
int FileOps::close(int fd) {
    return ::close(fd);
}
int FileOps::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileOps::unlink(const char* path) {
    return ::unlink(path);
}

FileOps& FileOps::system() {
    static FileOps ops;
    return ops;
}

// Staying in the target's folder keeps the rename within one file system, which rename needs.
// removeStaleTemporaries parses this shape (save.tmp.42 for "save" and process 42), so the two
// must change together.
std::string temporaryFileFor(const std::string& path) {
    return path + ".tmp." + std::to_string(::getpid());
}

void removeStaleTemporaries(const std::string& path) {
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // At most nine digits keep stol and the cast to pid_t in range; the size test above leaves
        // at least one character to check.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        struct stat st {};
        // A pid of 0 would make kill address the caller's own process group.
        if (pid <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Only a process that no longer exists leaves its temporary file behind for good.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlink(it->path().c_str());
    }
}

bool replaceFile(const std::string& path, std::string_view bytes, std::string& error,
                 const ReplaceOptions& options) {
    FileOps& ops = options.ops ? *options.ops : FileOps::system();
    struct stat st {};
    // A missing target passes and is created by the rename. A symbolic link is refused, since
    // rename would replace the link and not the file it names.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = std::string("it is ") + fileKindName(st.st_mode) + ", not a regular file";
        return false;
    }
    const std::string temp = temporaryFileFor(path);
    // O_NOFOLLOW and O_EXCL after the unlink: a link planted under the temporary name is never
    // followed.
    ops.unlink(temp.c_str());
    // The umask may clear bits of this mode; fchmod below sets them exactly.
    const int fd =
        ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // For use once fd is closed. The error number is passed in because close and unlink may change
    // errno.
    auto fail = [&](int errorNumber) {
        error = std::strerror(errorNumber);
        ops.unlink(temp.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno and could repeat for ever, so it counts as EIO. A short
        // write goes on from done.
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            ops.close(fd);
            return fail(e);
        }
        done += static_cast<std::size_t>(n);
    }
    // The sync before the rename: without it a power loss can leave the new name on a file
    // whose blocks never reached the disk.
    if (ops.fchmod(fd, options.mode) != 0 || ops.fsync(fd) != 0) {
        const int e = errno;
        ops.close(fd);
        return fail(e);
    }
    // A write error can surface as late as close, so the rename waits for its result.
    if (ops.close(fd) != 0) return fail(errno);
    if (ops.rename(temp.c_str(), path.c_str()) != 0) return fail(errno);

    // Make the rename itself durable.
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // The new file is already in place, so a failure from here on does not change the result.
    const int dfd = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dfd >= 0) {
        ops.fsync(dfd);
        ops.close(dfd);
    }
    return true;
}

}  // namespace engine
