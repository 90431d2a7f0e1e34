// The game binary given files that are not what it expects, and outputs it cannot write: each
// ends with one clear line, a FIFO never hangs it, and nothing it was given is replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "runner/binary_fixture.h"
#include "tests/support/hostile_files.h"

namespace {

using fixture::BinaryTest;

// A hung run fails the test instead of hanging the suite.
constexpr const char* kNoHang = "timeout 60";

// Counts newline characters, not lines of text, so a message that lacks its final newline counts
// as 0. The tests that expect 1 therefore ask for one complete line.
std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// lstat looks at a link itself and not at what it points to, so a link put in the place of a FIFO
// or device would show up as a change. Returns 0 when nothing is there.
mode_t kindAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

class OutsideFilesTest : public BinaryTest {
  protected:
    // The script's path comes last, so callers add further options after it, each beginning with
    // its own space.
    std::string run(const std::string& text) {
        return "--headless --seed 7 --assets '" + std::string(BT_ASSETS_DIR) + "' --script " +
               script(text);
    }
    std::string storeOption() { return " --store '" + dir.file("store") + "'"; }
};

}  // namespace

TEST_F(OutsideFilesTest, AScriptThatIsNotARegularFileOrTooBigStopsTheRunAtOnce) {
    struct Case {
        const char* name;
        std::string path;
        const char* says;
    };
    // The size is built from a uintmax_t because 3 << 30 does not fit a 32-bit int: 3 × 1073741824
    // = 3221225472, the number the message must show.
    const Case cases[] = {
        {"a FIFO", fixture::fifoAt(dir.file("fifo.script")), "is not a regular file (a FIFO)"},
        {"a sparse file of 3 GB",
         fixture::sparseFileAt(dir.file("huge.script"), std::uintmax_t{3} << 30),
         "is 3221225472 bytes, over the cap of 16777216"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runGame("--headless --script '" + c.path + "'" + storeOption(), kNoHang), 2);
        const std::string e = err();
        // rfind with position 0 can match only at the very start, so this tests the prefix of the
        // message.
        EXPECT_EQ(e.rfind("bramble-tots: script: \"" + c.path + "\" ", 0), 0u) << e;
        EXPECT_NE(e.find(c.says), std::string::npos) << e;
        EXPECT_EQ(lines(e), 1u) << e;
    }
}

TEST_F(OutsideFilesTest, AStoreThatIsNotARegularFileIsLeftAsItIsAndTheGamePlaysOn) {
    const auto device = fixture::memoryDeviceAt(dir.file("device"), 5);
    // When no device could be made, its entry is an empty string and the loop passes over it, so
    // the FIFO is still tested.
    const std::string stores[] = {fixture::fifoAt(dir.file("fifo")), device.value_or("")};
    for (const std::string& store : stores) {
        if (store.empty()) continue;  // root that may not make a private device node
        SCOPED_TRACE(store);
        // Taken before the run, so the same check afterwards serves both the FIFO and the device.
        const mode_t kind = kindAt(store);
        EXPECT_EQ(
            runGame(run("at 2 tap 380 455\nat 3 quit\n") + " --store '" + store + "'", kNoHang), 0);
        const std::string e = err();
        EXPECT_EQ(e.rfind("error: store: \"", 0), 0u) << e;
        EXPECT_NE(e.find("is not a regular file"), std::string::npos) << e;
        EXPECT_EQ(lines(e), 1u) << e;
        EXPECT_EQ(kindAt(store), kind);
        // A refused store must not be moved aside under this name either.
        EXPECT_FALSE(std::filesystem::exists(store + ".corrupt"));
    }
}

TEST_F(OutsideFilesTest, AShotThatCannotBeWrittenEndsWithExitOneAndOneLine) {
    std::filesystem::create_directory(dir.file("out"));
    const auto full = fixture::memoryDeviceAt(dir.file("out/full.png"), 7);
    if (!full) GTEST_SKIP() << "root here may not make a private device node";
    const mode_t kind = kindAt(*full);
    // The dump stands after the shot at the same moment, so its file can exist only if the run
    // continued past the failed write.
    EXPECT_EQ(runGame(run("at 0.5 shot full.png\nat 0.5 dump d.json\nat 1 quit\n") + " --shots '" +
                      dir.file("out") + "'" + storeOption()),
              1);
    const std::string e = err();
    EXPECT_NE(e.find("cannot write the screenshot " + *full), std::string::npos) << e;
    EXPECT_EQ(lines(e), 1u) << e;
    EXPECT_EQ(kindAt(*full), kind) << "the device was replaced";
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/d.json"))) << "the run went on";
}

TEST_F(OutsideFilesTest, ATraceThatCannotBeWrittenEndsTheRunWithExitOneAndOneLine) {
    const auto full = fixture::memoryDeviceAt(dir.file("full.jsonl"), 7);
    if (!full) GTEST_SKIP() << "root here may not make a private device node";
    // The dump at 20 is a marker: if it is missing afterwards, the run ended before the script got
    // that far.
    EXPECT_EQ(runGame(run("at 20 dump late.json\nat 30 quit\n") + " --trace '" + *full +
                      "' --shots '" + dir.file("out") + "'" + storeOption()),
              1);
    const std::string e = err();
    EXPECT_EQ(e, "bramble-tots: cannot write the trace " + *full + ": No space left on device\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/late.json"))) << "the run went on";
}
