#pragma once
// File calls that fail as a full disk or a failing device would, for tests of writers.

#include <sys/types.h>

#include <cerrno>
#include <string>

#include "engine/file_writer.h"

namespace fixture {

// The system's calls, but the one named in `failing` fails with `error` (as a full disk or a
// failing device would).
class FailingOps : public engine::FileOps {
  public:
    FailingOps(std::string failing, int error) : failing_(std::move(failing)), error_(error) {}
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return fails("write") ? -1 : FileOps::write(fd, data, size);
    }
    int fsync(int fd) override { return fails("fsync") ? -1 : FileOps::fsync(fd); }
    int close(int fd) override {
        FileOps::close(fd);  // the descriptor is gone either way, as with close(2)
        return fails("close") ? -1 : 0;
    }
    int rename(const char* from, const char* to) override {
        return fails("rename") ? -1 : FileOps::rename(from, to);
    }

  private:
    bool fails(const char* call) {
        if (failing_ != call) return false;
        errno = error_;
        return true;
    }
    std::string failing_;
    int error_;
};

}  // namespace fixture
