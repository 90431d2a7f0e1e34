// The store file under a flush loop killed at random moments: it must always hold either the
// old or the new content, never a torn mix; a corrupt file is set aside, not lost; and two
// processes on one store lose nothing of each other's.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "engine/key_value_store.h"
#include "engine/log.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKeys = 12;

using bt_test::readFile;

// Every flush writes one generation: all keys equal, so any mix of two generations shows.
[[noreturn]] void flushForever(const std::string& file) {
    engine::Log log;
    engine::KeyValueStore store(file, log);
    for (unsigned long generation = 0;; ++generation) {
        for (int k = 0; k < kKeys; ++k) store.setBool("key" + std::to_string(k), generation % 2);
        store.flush();
    }
}

}  // namespace

TEST(StoreDurability, AFlushKilledAtAnyMomentLeavesOldOrNewContent) {
    fixture::TempDir dir;
    const std::string file = dir.file("store");
    std::mt19937 rng(12345);
    int sawContent = 0;
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) flushForever(file);
        // Let the child get a random way into its loop, then kill it without warning.
        const int spins = std::uniform_int_distribution<int>(0, 40000)(rng);
        for (int i = 0; i < spins; ++i) ::sched_yield();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        if (!fs::exists(file)) {
            ASSERT_EQ(sawContent, 0) << "the store file vanished after round " << round;
            continue;
        }
        std::map<std::string, bool> values;
        const std::string text = readFile(file);
        ASSERT_TRUE(engine::KeyValueStore::parse(text, values))
            << "torn store file after round " << round << ":\n"
            << text;
        ASSERT_EQ(values.size(), static_cast<std::size_t>(kKeys)) << text;
        for (const auto& [key, value] : values) {
            ASSERT_EQ(value, values.begin()->second) << "a mix of two flushes:\n" << text;
        }
        ++sawContent;
    }
    EXPECT_GT(sawContent, 0);
}

TEST(StoreDurability, LinesItCannotReadAreLeftOutAndTheFileIsKeptWhole) {
    fixture::TempDir dir;
    const fs::path file = dir.file("store");
    const std::string garbage = "bramble-tots-store 1\nrectads=true\n\x01\x02 not a line\n";
    std::ofstream(file, std::ios::binary) << garbage;

    std::vector<std::string> errors;
    engine::Log log;
    log.setCapture(&errors);
    {
        engine::KeyValueStore store(file.string(), log);
        EXPECT_EQ(store.values(), (std::map<std::string, bool>{{"rectads", true}}));
        EXPECT_EQ(errors.size(), 1u);
        store.setBool("AllowApplovin", false);
        ASSERT_TRUE(store.flush());
    }
    // The bad bytes are kept beside the store, untouched.
    bool found = false;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().find("corrupt") != std::string::npos) {
            EXPECT_EQ(readFile(entry.path()), garbage);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// Two games flushing one store at once: each keeps the other's keys, as the lock and the read
// under it promise.
TEST(StoreDurability, TwoProcessesWritingOneStoreKeepEachOthersKeys) {
    fixture::TempDir dir;
    const std::string file = dir.file("store");
    constexpr int kEach = 40;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] != 0) continue;
        engine::Log log;
        engine::KeyValueStore store(file, log);
        for (int i = 0; i < kEach; ++i) {
            store.setBool("game" + std::to_string(c) + "." + std::to_string(i), true);
            if (!store.flush()) ::_exit(1);
        }
        ::_exit(0);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::map<std::string, bool> values;
    ASSERT_TRUE(engine::KeyValueStore::parse(readFile(file), values));
    EXPECT_EQ(values.size(), std::size_t{2 * kEach});
}

TEST(StoreDurability, AGoodFileIsReadWhole) {
    fixture::TempDir dir;
    const fs::path file = dir.file("store");
    std::vector<std::string> errors;
    engine::Log log;
    log.setCapture(&errors);
    {
        engine::KeyValueStore store(file.string(), log);
        store.setBool("rectads", true);
        store.setBool("AllowApplovin", false);
        ASSERT_TRUE(store.flush());
    }
    engine::KeyValueStore again(file.string(), log);
    EXPECT_TRUE(again.getBool("rectads"));
    EXPECT_FALSE(again.getBool("AllowApplovin", true));
    EXPECT_TRUE(errors.empty());
}
