#pragma once
// An Xvfb of the test's own: it takes a free display (-displayfd) and ends with the object.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bt_test {

class XvfbServer {
  public:
    /// Starts Xvfb with a 1024 × 800 screen and `extra` arguments ("-extension", "MIT-SHM" to
    /// leave an extension out); ok() is false when there is none or it never gets ready.
    explicit XvfbServer(const std::vector<std::string>& extra = {}) {
        std::string xvfb;
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
            if (::access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0) {
                xvfb = std::string(dir) + "/Xvfb";
                break;
            }
        int fds[2];
        if (xvfb.empty() || ::pipe(fds) != 0) return;
        std::vector<std::string> argv{xvfb,        "-displayfd", std::to_string(fds[1]),
                                      "-screen",   "0",          "1024x800x24",
                                      "-nolisten", "tcp",        "-noreset"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            for (int fd = 0; fd < 256; ++fd)
                if (fd != fds[1]) ::close(fd);
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // It writes the display's number once it is ready; a fault shows as no number in time.
        std::string number;
        for (char c = 0; number.size() < 8;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0 || ::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !name_.empty(); }
    /// The display's name (":N").
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace bt_test
