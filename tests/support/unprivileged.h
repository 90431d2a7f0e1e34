#pragma once
// Runs part of a test as a user whom file permission bits bind. Root reads and writes any file
// whatever its bits say, and the test run may well be root (a container, CI): there the part
// runs in a child process switched to "nobody", so a check of an unreadable file still runs.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace bt_test {

/// Runs `body` as the calling user, or, when that is root, in a child process as "nobody", which
/// is first given the folder `dir` (if any). The child reports its own failures as they happen;
/// any failure there, or a child that cannot switch users, fails the calling test.
inline void asUnprivilegedUser(const std::string& dir, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to run as";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    if (!dir.empty()) {
        ASSERT_EQ(::chown(dir.c_str(), uid, gid), 0) << dir;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
            ::geteuid() == 0) {
            std::fprintf(stderr, "cannot switch to the user nobody\n");
            std::fflush(nullptr);
            ::_exit(2);
        }
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as nobody failed (status " << status << ")";
}

}  // namespace bt_test
