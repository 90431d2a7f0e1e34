#pragma once
// Files a reader meets that are not what it expects: folders, devices, FIFOs, huge sparse
// files. Each is made at a path inside a temporary folder.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fixture {

/// A character device like /dev/null (minor 3), /dev/zero (minor 5) or /dev/full (minor 7,
/// every write fails with ENOSPC) at `path`. As root it is
/// a private node, so that a faulty rename or replace could only ever touch that node, never
/// the system's; without root it is a link to the system's own device, which such a user
/// cannot rename or replace. Nullopt when neither is safe (root that may not make nodes).
inline std::optional<std::string> memoryDeviceAt(const std::string& path, unsigned minor) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return path;
    if (::geteuid() == 0) return std::nullopt;
    const std::string system = minor == 3 ? "/dev/null" : minor == 5 ? "/dev/zero" : "/dev/full";
    if (::symlink(system.c_str(), path.c_str()) != 0) return std::nullopt;
    return path;
}

/// A FIFO nobody writes to: a blocking open or read of it waits for ever.
inline std::string fifoAt(const std::string& path) {
    ::mkfifo(path.c_str(), 0644);
    return path;
}

/// A sparse file of `bytes` (it takes no disk space): a reader that trusts it reads them all.
inline std::string sparseFileAt(const std::string& path, std::uintmax_t bytes) {
    { std::ofstream touch(path, std::ios::binary); }
    std::filesystem::resize_file(path, bytes);
    return path;
}

}  // namespace fixture
