#include "engine/key_value_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log.h"
#include "engine/trace.h"
#include "fixtures.h"

using namespace engine;
using fixtures::TempDir;

namespace {
struct StoreTest : ::testing::Test {
    StoreTest() { log.setCapture(&errors); }
    std::string path() const { return dir.file("flags.store"); }
    TempDir dir;
    std::vector<std::string> errors;
    Log log;
};
}  // namespace

TEST_F(StoreTest, MissingFileReadsEmptyAndFlushRoundTrips) {
    RecordingTrace sink;
    Trace trace;
    trace.setSink(&sink);
    {
        KeyValueStore s(path(), log, &trace);
        EXPECT_FALSE(s.getBool("rectads"));
        EXPECT_TRUE(s.getBool("rectads", true));
        s.setBool("rectads", true);
        s.setBool("AllowApplovin", false);
        s.setBool("odd=key\nwith%stuff", true);
        EXPECT_TRUE(s.flush());
    }
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(sink.events[0].ev, "store");
    EXPECT_EQ(sink.events[0].get("key"), "rectads");
    EXPECT_EQ(sink.events[0].get("value"), "true");
    EXPECT_EQ(sink.events[3].ev, "flush");

    KeyValueStore again(path(), log);
    EXPECT_TRUE(again.getBool("rectads"));
    EXPECT_FALSE(again.getBool("AllowApplovin", true));
    EXPECT_TRUE(again.getBool("odd=key\nwith%stuff"));
    EXPECT_TRUE(errors.empty());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(StoreTest, FailedFlushKeepsTheGoodFileAndMemory) {
    {
        KeyValueStore s(path(), log);
        s.setBool("rectads", true);
        ASSERT_TRUE(s.flush());
    }
    const std::string good = fixtures::readFile(path());
    KeyValueStore s(path(), log);
    s.setBool("rectads", false);
    // Block the temporary file's name so the write cannot even start.
    std::filesystem::create_directory(path() + ".tmp." + std::to_string(::getpid()));
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(fixtures::readFile(path()), good);
    EXPECT_FALSE(s.getBool("rectads", true));
}

TEST_F(StoreTest, CorruptFileIsMovedAsideReportedOnceAndStoreStartsEmpty) {
    const char* corrupt[] = {"garbage", "bramble-tots-store 1\nrectads=maybe\n",
                             "bramble-tots-store 2\nrectads=true\n",
                             "bramble-tots-store 1\n=true\n"};
    for (std::size_t i = 0; i < std::size(corrupt); ++i) {
        errors.clear();
        fixtures::writeFile(path(), corrupt[i]);
        KeyValueStore s(path(), log);
        EXPECT_TRUE(s.values().empty());
        ASSERT_EQ(errors.size(), 1u) << corrupt[i];
        EXPECT_NE(errors[0].find("corrupt"), std::string::npos);
        const std::string aside =
            i == 0 ? path() + ".corrupt" : path() + ".corrupt." + std::to_string(i);
        EXPECT_EQ(fixtures::readFile(aside), corrupt[i]);  // an older one is not overwritten
        EXPECT_FALSE(std::filesystem::exists(path()));
        s.setBool("AllowApplovin", true);
        EXPECT_TRUE(s.flush());
        EXPECT_TRUE(KeyValueStore(path(), log).getBool("AllowApplovin"));
        std::filesystem::remove(path());
    }
}

TEST_F(StoreTest, InMemoryStoreNeverTouchesDisk) {
    KeyValueStore s("", log);
    s.setBool("a", true);
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(s.getBool("a"));
    EXPECT_EQ(KeyValueStore::serialise({{"a", true}, {"b", false}}),
              "bramble-tots-store 1\na=true\nb=false\n");
}
