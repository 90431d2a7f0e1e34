#pragma once
// The game binary run from outside, its output and error lines caught in a temporary folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace fixture {

inline const std::string kBinary = std::string(BT_BINARY_DIR) + "/app/bramble-tots";

using bt_test::readFile;

/// Runs build/app/bramble-tots; skipped when it has not been built.
class BinaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "no game binary at " << kBinary;
    }

    // Runs the binary with `args` (and `env` in front); returns its exit code.
    int runGame(const std::string& args, const std::string& env = "") {
        const std::string cmd = env + " '" + kBinary + "' " + args + " >'" + dir.file("stdout") +
                                "' 2>'" + dir.file("stderr") + "'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string script(const std::string& text) {
        std::ofstream(dir.file("s.script")) << text;
        return "'" + dir.file("s.script") + "'";
    }
    std::string err() { return readFile(dir.file("stderr")); }

    fixture::TempDir dir;
};

}  // namespace fixture
