/*
 * Checks KeyValueStore, a set of named flags kept in a text file that several games may share. The
 * tests follow a flag from setBool through flush to a second store that loads the same path, and
 * look at the bytes, the mode and the other files left in the folder. Loading decides whether a
 * store may save at all; a flush merges its own changes into what the file holds by then and
 * replaces the file through a temporary one. Failures and the order of system calls are seen
 * through a FileOps that records them, and reported lines through the fixture's captured log.
 */
#include "engine/key_value_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/file_reader.h"
#include "engine/file_writer.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "fixtures.h"
#include "tests/support/hostile_files.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;
using namespace engine;
using fixtures::TempDir;
using Flags = std::map<std::string, bool>;

namespace {

// Sends the log's lines to `errors`, so a test can count them and read their text. `errors` is
// declared before `log` and so outlives it, which keeps the captured pointer valid as long as the
// log exists.
struct StoreTest : ::testing::Test {
    StoreTest() { log.setCapture(&errors); }
    std::string path() const { return dir.file("flags.store"); }
    TempDir dir;
    std::vector<std::string> errors;
    Log log;
};

// What a path holds, to see that nothing about it changed.
struct Snapshot {
    mode_t mode = 0;  // kind and permission bits; 0 when nothing is there
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
};

// Describes the path without following a link. Contents are read only for a regular file with some
// read bit set and under 4096 bytes: opening a FIFO would wait for a writer, and the sparse file
// is 3 GB. For the others only the mode is compared.
Snapshot snapshot(const std::string& path) {
    Snapshot s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return s;
    s.mode = st.st_mode;
    if (S_ISREG(st.st_mode) && (st.st_mode & 0444) != 0 && st.st_size < 4096)
        s.bytes = fixtures::readFile(path);
    return s;
}

// Names of the files in `folder` that look like a store's temporary file.
std::vector<std::string> temporaries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".tmp.") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

// The calls a file is written through, recorded in order ("fsync flags.store.tmp.123");
// writes fail with `failWrites` when it is set.
class RecordingOps : public FileOps {
  public:
    std::vector<std::string> calls;
    int failWrites = 0;

    std::size_t find(const std::string& call) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call) return i;
        return std::string::npos;
    }
    // The index is tested and then lowered, so the loop ends after element 0 without the unsigned
    // value wrapping inside the body.
    std::size_t findLast(const std::string& call) const {
        for (std::size_t i = calls.size(); i-- > 0;)
            if (calls[i] == call) return i;
        return std::string::npos;
    }

    // Opens first, since the descriptor is needed to tie later calls to a name. A folder is
    // recorded as "folder" because its real name is a random temporary one of no use to a test. A
    // failed open is recorded too, but gets no entry in the map.
    int open(const char* path, int flags, mode_t mode) override {
        const int fd = FileOps::open(path, flags, mode);
        const std::string name =
            (flags & O_DIRECTORY) ? "folder" : fs::path(path).filename().string();
        // The system hands out closed descriptor numbers again, so an open overwrites the name the
        // number had before.
        if (fd >= 0) names_[fd] = name;
        calls.push_back("open " + name);
        return fd;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        calls.push_back("write " + names_[fd]);
        // Fails as the system call would, with -1 and errno set, and passes nothing on to the real
        // file.
        if (failWrites != 0) {
            errno = failWrites;
            return -1;
        }
        return FileOps::write(fd, data, size);
    }
    int fsync(int fd) override {
        calls.push_back("fsync " + names_[fd]);
        return FileOps::fsync(fd);
    }
    int close(int fd) override {
        calls.push_back("close " + names_[fd]);
        return FileOps::close(fd);
    }
    int rename(const char* from, const char* to) override {
        calls.push_back("rename " + fs::path(from).filename().string() + " " +
                        fs::path(to).filename().string());
        return FileOps::rename(from, to);
    }

  private:
    // The name behind each descriptor, since write, fsync and close are given only the number.
    std::map<int, std::string> names_;
};

}  // namespace

// [SECTION] Reading and writing

TEST_F(StoreTest, MissingFileReadsEmptyAndFlushRoundTrips) {
    RecordingTrace sink;
    Trace trace;
    trace.setSink(&sink);
    {
        KeyValueStore s(path(), log, &trace);
        EXPECT_FALSE(s.getBool("rectads"));
        // An absent key gives back the caller's default, and asking does not store it: the line
        // above asked for the same key and got false.
        EXPECT_TRUE(s.getBool("rectads", true));
        s.setBool("rectads", true);
        s.setBool("AllowApplovin", false);
        // The file holds one key=value per line, so a key with an equals sign, a line end or a
        // percent sign comes back whole only if it is escaped.
        s.setBool("odd=key\nwith%stuff", true);
        EXPECT_TRUE(s.flush());
    }
    // Three sets and one flush; the two reads at the start leave no event.
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(sink.events[0].ev, "store");
    EXPECT_EQ(sink.events[0].get("key"), "rectads");
    EXPECT_EQ(sink.events[0].get("value"), "true");
    EXPECT_EQ(sink.events[3].ev, "flush");

    KeyValueStore again(path(), log);
    EXPECT_TRUE(again.getBool("rectads"));
    // The default is the opposite of what was stored, so a lost key could not pass for a saved
    // false.
    EXPECT_FALSE(again.getBool("AllowApplovin", true));
    EXPECT_TRUE(again.getBool("odd=key\nwith%stuff"));
    EXPECT_TRUE(errors.empty());
    // Nothing but the file and its lock file is left in the folder.
    EXPECT_TRUE(temporaries(dir.path()).empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);
}

TEST_F(StoreTest, FailedFlushKeepsTheGoodFileAndMemoryAndNamesTheStore) {
    {
        KeyValueStore s(path(), log);
        s.setBool("rectads", true);
        ASSERT_TRUE(s.flush());
    }
    // The bytes of a store that was saved properly, to compare with after the failure.
    const std::string good = fixtures::readFile(path());
    KeyValueStore s(path(), log);
    s.setBool("rectads", false);
    // Block the temporary file's name so the write cannot even start.
    fs::create_directory(temporaryFileFor(path()));
    EXPECT_FALSE(s.flush());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot write \"" + path() + "\""), std::string::npos) << errors[0];
    // The message names the store's own path, which the reader of the log knows, not the temporary
    // name that was blocked.
    EXPECT_EQ(errors[0].find(".tmp."), std::string::npos) << errors[0];
    EXPECT_EQ(fixtures::readFile(path()), good);
    // The failed flush does not roll back memory: this run goes on with the new value while the
    // file keeps the old one.
    EXPECT_FALSE(s.getBool("rectads", true));
}

TEST_F(StoreTest, InMemoryStoreNeverTouchesDisk) {
    KeyValueStore s("", log);
    s.setBool("a", true);
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(s.getBool("a"));
    // The form on disk: a line with the name and version of the format, then one key=value line
    // for each flag.
    EXPECT_EQ(KeyValueStore::serialise({{"a", true}, {"b", false}}),
              "bramble-tots-store 1\na=true\nb=false\n");
}

// [SECTION] Files that are not what the store expects

TEST_F(StoreTest, WhatItMustNotReplaceIsKeptAndWhatItCanReadIsUsed) {
    // What is found at the path, whether the store may then save over it, the flags it must load
    // from it, and the report expected. The four vary separately: a read-only store loads its
    // flags but does not save, while a foreign text loads nothing and still saves.
    struct Case {
        const char* name;
        // Makes the file at the path; false: the case cannot be made safely here.
        std::function<bool(const std::string&)> make;
        bool saves;
        Flags values;
        const char* says;  // part of the one line reported; null: nothing is reported
    };
    // Captures only the pointer, which is fine for string literals as they last for the whole
    // program.
    auto text = [](const char* bytes) {
        return [bytes](const std::string& p) {
            fixtures::writeFile(p, bytes);
            return true;
        };
    };
    const Case cases[] = {
        {"a folder, with a file in it",
         [](const std::string& p) {
             fs::create_directory(p);
             fixtures::writeFile(p + "/keep", "mine");
             return true;
         },
         false,
         {},
         "is not a regular file (a directory)"},
        {"a device that reads as nothing",
         [](const std::string& p) { return fixture::memoryDeviceAt(p, 3).has_value(); },
         false,
         {},
         "is not a regular file (a character device)"},
        {"a device that reads without end",
         [](const std::string& p) { return fixture::memoryDeviceAt(p, 5).has_value(); },
         false,
         {},
         "is not a regular file (a character device)"},
        {"a FIFO nobody writes to",
         [](const std::string& p) {
             fixture::fifoAt(p);
             return true;
         },
         false,
         {},
         "is not a regular file (a FIFO)"},
        {"a sparse file of 3 GB",
         [](const std::string& p) {
             // The shift is done in uintmax_t because 3 << 30 = 3221225472 does not fit a 32-bit
             // int. The file is sparse, so that size takes hardly any disk space.
             fixture::sparseFileAt(p, std::uintmax_t{3} << 30);
             return true;
         },
         false,
         {},
         "is 3221225472 bytes, over the cap of 1048576"},
        {"a text that is not a store: kept aside, and a fresh store",
         text("my notes\nrectads=true\n"),
         true,
         {},
         "is not a store (its first line is not \"bramble-tots-store 1\"); the file as found is "
         "kept in"},
        {"a text that is not a store and is read-only",
         [](const std::string& p) {
             fixtures::writeFile(p, "\x1b[2Jgarbage\n");
             ::chmod(p.c_str(), 0444);
             return true;
         },
         false,
         {},
         "is not a store (its first line is not \"bramble-tots-store 1\") and is read-only"},
        {"a store of a later version, left for that version",
         text("bramble-tots-store 2\nrectads=true\n"),
         false,
         {},
         "is not a store"},
        {"an empty file", text(""), true, {}, nullptr},
        {"a store with CRLF line ends",
         text("bramble-tots-store 1\r\nrectads=true\r\nAllowApplovin=false\r\n"),
         true,
         {{"AllowApplovin", false}, {"rectads", true}},
         nullptr},
        {"a store with lines it cannot read",
         text("bramble-tots-store 1\nrectads=yes\nAllowApplovin=true\n=true\n"),
         true,
         {{"AllowApplovin", true}},
         "lines 2 and 4 cannot be read"},
        {"a read-only store",
         [](const std::string& p) {
             fixtures::writeFile(p, "bramble-tots-store 1\nAllowApplovin=true\n");
             ::chmod(p.c_str(), 0444);
             return true;
         },
         false,
         {{"AllowApplovin", true}},
         "is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string file = folder.file("flags.store");
        if (!c.make(file)) {
            std::printf("[  SKIPPED ] %s: root here may not make a private device node\n", c.name);
            continue;
        }
        // Taken before the store is made, because loading alone may already move a foreign file
        // aside.
        const Snapshot before = snapshot(file);
        errors.clear();
        KeyValueStore s(file, log);
        EXPECT_EQ(s.saving(), c.saves);
        EXPECT_EQ(s.values(), c.values);
        if (c.says) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }

        // Changing a flag works in memory even where saving is off; only the flush tells the two
        // apart, by its result.
        s.setBool("rectads", true);
        EXPECT_EQ(s.flush(), c.saves);
        // The count is the same as after loading, so the flush added no line of its own.
        EXPECT_EQ(errors.size(), c.says ? 1u : 0u) << "a store that is not saved said so once";
        EXPECT_TRUE(temporaries(folder.path()).empty());
        if (!c.saves) {
            // Kind, permission bits and, where they could be read, the bytes must equal the
            // snapshot after a refused save.
            EXPECT_TRUE(snapshot(file) == before) << "the file was changed or replaced";
            if (fs::is_directory(file)) {
                EXPECT_EQ(fixtures::readFile(file + "/keep"), "mine");
            }
            continue;
        }
        // A store that saves keeps what it could read and adds the new flag; a fresh store on the
        // path must see exactly this.
        Flags expected = c.values;
        expected["rectads"] = true;
        EXPECT_EQ(KeyValueStore(file, log).values(), expected);
        if (c.says) {
            // Where something was reported and the store still saves, the file as first found is
            // under ".corrupt", byte for byte, including the lines that could not be read.
            EXPECT_EQ(fixtures::readFile(file + ".corrupt"), before.bytes);
        }
    }
}

// Whatever the writer takes, the next start reads: a key too long, an empty one and a key past
// the count are refused with a line, the flags already set stay, and a store full of the
// longest keys, every byte escaped, is still under the reader's cap.
TEST_F(StoreTest, TheWriterRefusesWhatTheReaderWouldRefuse) {
    {
        KeyValueStore s(path(), log);
        s.setBool("AllowApplovin", true);
        ASSERT_TRUE(s.flush());
        // 5 << 20 is 5242880 bytes, the number the message below gives. The next key is one byte
        // over the cap, so the exact limit is tested as well.
        EXPECT_FALSE(s.setBool(std::string(5 << 20, 'k'), true));
        EXPECT_FALSE(s.setBool(std::string(KeyValueStore::kMaxKeyBytes + 1, 'k'), true));
        EXPECT_FALSE(s.setBool("", true));
        // One line for each refused key; the accepted one adds none.
        ASSERT_EQ(errors.size(), 3u);
        EXPECT_EQ(errors[0], "store: a key of 5242880 bytes is refused (over the cap of 256)");
        // Refused keys are not kept, so they cannot spoil the save that follows.
        EXPECT_TRUE(s.flush());
    }
    EXPECT_EQ(KeyValueStore(path(), log).values(), (Flags{{"AllowApplovin", true}}));

    errors.clear();
    KeyValueStore s(path(), log);
    // Starts at 1 because the file already holds one flag: 999 new keys and that one make the 1000
    // of the cap.
    for (std::size_t i = 1; i < KeyValueStore::kMaxKeys; ++i) {
        std::string key(KeyValueStore::kMaxKeyBytes, '%');
        // Overwrites as many characters as the number has digits, so the key stays at full length.
        // The percent sign after the digits keeps keys apart: 1 and 12 start "1%" and "12".
        key.replace(0, std::to_string(i).size(), std::to_string(i));
        ASSERT_TRUE(s.setBool(key, true)) << i;
    }
    EXPECT_FALSE(s.setBool("one too many", true));
    EXPECT_TRUE(s.setBool("AllowApplovin", false)) << "a key it holds can still change";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("holds 1000 keys, its cap"), std::string::npos) << errors[0];
    ASSERT_TRUE(s.flush());
    EXPECT_LE(fs::file_size(path()), kStoreFileCap);
    const KeyValueStore again(path(), log);
    EXPECT_TRUE(again.saving());
    EXPECT_EQ(again.values().size(), KeyValueStore::kMaxKeys);
    EXPECT_FALSE(again.getBool("AllowApplovin", true));
    // Still the one line about the full store, so reading it back raised no complaint.
    EXPECT_EQ(errors.size(), 1u);
}

// Another game may have added keys of its own: a whole that the reader would refuse is not
// written, and the old file stays.
TEST_F(StoreTest, AMergedStoreOverTheReadersCapIsNotWritten) {
    std::string big = "bramble-tots-store 1\n";
    // Stops within 300 bytes of the cap. A line is at most 210 bytes here (four digits, 200
    // letters and six for the value), so the file ends up at least 90 bytes under it and can still
    // be read.
    for (int i = 0; big.size() < kStoreFileCap - 300; ++i)
        big += std::to_string(i) + std::string(200, 'x') + "=true\n";
    // The store first loads a small valid file, so saving is on; the large one takes its place
    // only afterwards and is met when the flush merges.
    fixtures::writeFile(path(), "bramble-tots-store 1\n");
    KeyValueStore s(path(), log);
    fixtures::writeFile(path(), big);
    // Unescaped, the new line would take 262 bytes and might just fit into the room left; the
    // percent signs grow when escaped and carry the whole over the cap.
    s.setBool(std::string(256, '%'), true);
    EXPECT_FALSE(s.flush());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("over the cap of 1048576); the old file is kept"), std::string::npos)
        << errors[0];
    EXPECT_EQ(fixtures::readFile(path()), big);
}

TEST_F(StoreTest, AStoreItCannotReadIsKeptAndNotSaved) {
    // Permission bits do not stop root from reading, so the body has to run as an ordinary user
    // for the load to fail.
    bt_test::asUnprivilegedUser(dir.path(), [&] {
        fixtures::writeFile(path(), "bramble-tots-store 1\nAllowApplovin=true\n");
        ASSERT_EQ(::chmod(path().c_str(), 0), 0);
        KeyValueStore s(path(), log);
        EXPECT_FALSE(s.saving());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Permission denied"), std::string::npos) << errors[0];
        s.setBool("rectads", true);
        EXPECT_FALSE(s.flush());
        // Makes the file readable again, as the test itself must read it to show that the flush
        // left it alone.
        ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
        EXPECT_EQ(fixtures::readFile(path()), "bramble-tots-store 1\nAllowApplovin=true\n");
    });
}

TEST_F(StoreTest, AWriteKeepsThePermissionBitsOfTheFile) {
    // Includes 0664, which a usual umask of 022 would cut to 0644 if the mode were only passed to
    // open; it has to be set in a way the umask does not touch.
    for (mode_t mode : {0600, 0640, 0664}) {
        fixtures::writeFile(path(), "bramble-tots-store 1\n");
        ::chmod(path().c_str(), mode);
        KeyValueStore s(path(), log);
        s.setBool("rectads", true);
        ASSERT_TRUE(s.flush());
        struct stat st {};
        ASSERT_EQ(::stat(path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(StoreTest, TemporaryFilesOfDeadProcessesAreRemovedOnLoad) {
    // A child that ends at once provides a process number that belonged to a real process and is
    // no longer in use. Waiting for it matters: until it is reaped, its entry remains and the
    // number still counts as taken.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    // _exit leaves without running exit handlers or flushing buffers copied from the parent, so
    // the child prints and cleans up nothing of the test's.
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string stale = "flags.store.tmp." + std::to_string(dead);
    // The parent of the test process is still running, so a temporary file with its number may be
    // in use and must stay.
    const std::string live = "flags.store.tmp." + std::to_string(::getppid());
    for (const std::string& name : {stale, live, std::string("flags.store.tmp.12ab"),
                                    "other.store.tmp." + std::to_string(dead)})
        fixtures::writeFile(dir.file(name), "bramble-tots-store 1\n");

    // Making the store is enough to clear up. Only the first name goes: the others belong to a
    // live process, do not end in a plain number, or belong to another store.
    KeyValueStore s(path(), log);
    EXPECT_FALSE(fs::exists(dir.file(stale)));
    for (const std::string& kept :
         {live, std::string("flags.store.tmp.12ab"), "other.store.tmp." + std::to_string(dead)})
        EXPECT_TRUE(fs::exists(dir.file(kept))) << kept;
}

// [SECTION] Writing: order, failures, two games

TEST_F(StoreTest, TheNewFileIsSyncedBeforeItTakesTheNameAndTheFolderAfter) {
    RecordingOps ops;
    KeyValueStore s(path(), log, nullptr, &ops);
    s.setBool("rectads", true);
    ASSERT_TRUE(s.flush());
    const std::string temp = fs::path(temporaryFileFor(path())).filename().string();
    // Content may go out in several writes, so the last one is what the sync has to follow.
    const std::size_t lastWrite = ops.findLast("write " + temp);
    const std::size_t sync = ops.find("fsync " + temp);
    // Needs no check of its own: if there were no close, npos would be larger than any index and
    // the comparison with the rename would fail.
    const std::size_t close = ops.find("close " + temp);
    const std::size_t rename = ops.find("rename " + temp + " flags.store");
    const std::size_t folderSync = ops.find("fsync folder");
    ASSERT_NE(lastWrite, std::string::npos);
    ASSERT_NE(sync, std::string::npos) << "the temporary file is never synced";
    ASSERT_NE(rename, std::string::npos);
    ASSERT_NE(folderSync, std::string::npos) << "the rename is never made durable";
    // The bytes must be on disk before the name points to them; otherwise a crash after the rename
    // could leave the name on an empty or partial file.
    EXPECT_LT(lastWrite, sync);
    EXPECT_LT(sync, close);
    // close can still report a failed write, and before the rename the old file is there to fall
    // back on.
    EXPECT_LT(close, rename);
    // The rename is a change to the folder, so only a sync made after it can make it last.
    EXPECT_LT(rename, folderSync);
}

// Screens flush as they open: a flush that would write the bytes the file holds leaves it alone,
// and one with something new (here, or from another game) writes.
TEST_F(StoreTest, AFlushWithNothingNewLeavesTheFileAlone) {
    RecordingOps ops;
    KeyValueStore s(path(), log, nullptr, &ops);
    // This store has no recording ops, so its own writes do not show up in `ops`.
    KeyValueStore other(path(), log);
    const std::string renamed =
        "rename " + fs::path(temporaryFileFor(path())).filename().string() + " flags.store";
    // The steps run on one store, one after the other, and each builds on what the last one left
    // in the file.
    struct Step {
        std::function<void()> change;
        bool writes;
        const char* what;
    };
    const Step steps[] = {
        {[&] { s.setBool("rectads", true); }, true, "a new key"},
        {[] {}, false, "nothing changed"},
        {[&] { s.setBool("rectads", true); }, false, "the same value again"},
        {[&] { s.setBool("rectads", false); }, true, "another value"},
        {[&] {
             other.setBool("theirs", true);
             ASSERT_TRUE(other.flush());
         },
         false, "another game's key, already in the file"},
        {[&] { s.erase("rectads"); }, true, "a key erased"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Cleared after the change and before the flush, so only calls made by this flush are
        // judged.
        ops.calls.clear();
        ASSERT_TRUE(s.flush());
        // The rename is the sign of a write, as it is the step that puts a new file under the
        // store's name.
        EXPECT_EQ(ops.find(renamed) != std::string::npos, step.writes);
        EXPECT_TRUE(errors.empty());
    }
    KeyValueStore reread(path(), log);
    // The other game's key came through the later write of `s`, which never set it, while the
    // erased one is gone.
    EXPECT_TRUE(reread.getBool("theirs", false));
    EXPECT_EQ(reread.values().count("rectads"), 0u);
}

// A loop that writes between its frames: the flushes of a frame ask it once, the file is
// written only when it asks for the write, with every flag set until then, and a failed write
// is still an error.
TEST_F(StoreTest, DeferredFlushesAskOnceAndWriteWhenTheLoopSays) {
    RecordingOps ops;
    KeyValueStore s(path(), log, nullptr, &ops);
    int asked = 0;
    // From here flush only notes that a write is due and calls this; the write itself is left to
    // flushPending.
    s.deferFlushes([&] { ++asked; });
    EXPECT_TRUE(s.flushPending());  // nothing waits
    s.setBool("rectads", true);
    EXPECT_TRUE(s.flush());
    s.setBool("sound", true);
    EXPECT_TRUE(s.flush());
    // The second flush joins the one already waiting, so the loop is asked once and not for each
    // call.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(s.flushWaiting());
    // Nothing at all went through the file operations, not even an open, so a deferred flush costs
    // a frame no disk work.
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_FALSE(fs::exists(path()));

    EXPECT_TRUE(s.flushPending());
    EXPECT_FALSE(s.flushWaiting());
    KeyValueStore reread(path(), log);
    EXPECT_TRUE(reread.getBool("rectads", false));
    // This flag was set after the loop had been asked, and still goes out with the same write.
    EXPECT_TRUE(reread.getBool("sound", false));
    ops.calls.clear();
    EXPECT_TRUE(s.flushPending());  // written already
    EXPECT_TRUE(ops.calls.empty());

    s.setBool("rectads", false);
    EXPECT_TRUE(s.flush());
    // Once the pending write is done, the next flush asks anew.
    EXPECT_EQ(asked, 2);
    ops.failWrites = ENOSPC;
    // The flush above returned true since it only queued the work; the failure appears here, where
    // the write is tried.
    EXPECT_FALSE(s.flushPending());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot write"), std::string::npos);
    EXPECT_TRUE(KeyValueStore(path(), log).getBool("rectads", false));  // the old file kept

    // Without the loop, flush() writes at once again.
    ops.failWrites = 0;
    // Null ends the deferring. The value whose write failed is still unsaved in memory, so the
    // plain flush now writes it and the loop is not asked again.
    s.deferFlushes(nullptr);
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(KeyValueStore(path(), log).getBool("rectads", true));
    EXPECT_EQ(asked, 2);
}

TEST_F(StoreTest, AWriteFailingEveryFrameIsReportedOnceUntilItChangesOrWorks) {
    RecordingOps ops;
    KeyValueStore s(path(), log, nullptr, &ops);
    // Switches the flag between true and false, so each flush after the first in a run has
    // something new to write and is not skipped as unchanged.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            s.setBool("rectads", i % 2 == 0);
            s.flush();
        }
    };
    ops.failWrites = ENOSPC;
    frames(5);
    // Five failed flushes give one line, as the cause stayed the same; another errno, set below,
    // counts as news and gives one more.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"" + path() + "\" (No space left on device)"), std::string::npos)
        << errors[0];
    ops.failWrites = EIO;
    frames(3);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("Input/output error"), std::string::npos) << errors[1];
    ops.failWrites = 0;
    frames(3);
    // Three writes that work add a single line, from the first that succeeds after the failures.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2], "store: \"" + path() + "\" is written again");
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST_F(StoreTest, TwoStoresOnOneFileKeepEachOthersKeys) {
    // Both load before the file exists, so neither knows the other's keys except through the merge
    // at a flush.
    KeyValueStore a(path(), log), b(path(), log);
    a.setBool("AllowApplovin", true);
    ASSERT_TRUE(a.flush());
    b.setBool("rectads", true);  // b read the file before a wrote it
    ASSERT_TRUE(b.flush());
    EXPECT_TRUE(b.getBool("AllowApplovin")) << "b takes a's key when it writes";
    a.setBool("rectads", false);
    ASSERT_TRUE(a.flush());
    // `a` wrote last and had loaded nothing of b's; both keys survive because its flush changes
    // only what it set itself.
    EXPECT_EQ(KeyValueStore(path(), log).values(),
              (Flags{{"AllowApplovin", true}, {"rectads", false}}));
    EXPECT_TRUE(errors.empty());
}

// A key written once is not written again by later flushes: another game's newer value of it
// stays.
TEST_F(StoreTest, AKeyWrittenOnceDoesNotOverwriteAnotherGamesNewerValueOfIt) {
    KeyValueStore a(path(), log), b(path(), log);
    a.setBool("AllowApplovin", true);
    ASSERT_TRUE(a.flush());
    b.setBool("AllowApplovin", false);  // the host takes the unlock back after a's write
    ASSERT_TRUE(b.flush());
    // This gives `a` a reason to write again. The older flag is no longer among its unsaved
    // changes, so the merge takes the file's value for it.
    a.setBool("rectads", true);
    ASSERT_TRUE(a.flush());
    // Memory follows the file here: after its flush `a` itself holds the newer value, not just the
    // file.
    EXPECT_FALSE(a.getBool("AllowApplovin", true)) << "a wrote its old value over b's newer one";
    EXPECT_EQ(KeyValueStore(path(), log).values(),
              (Flags{{"AllowApplovin", false}, {"rectads", true}}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(StoreTest, AnErasedKeyLeavesTheFileAndTheOtherGamesKeysStay) {
    KeyValueStore a(path(), log), b(path(), log);
    a.setBool("one", true);
    a.setBool("two", true);
    ASSERT_TRUE(a.flush());
    b.setBool("three", false);  // b read the file before a wrote it
    b.erase("one");             // a key b never saw is erased all the same
    ASSERT_TRUE(b.flush());
    // "two", which `b` neither loaded nor touched, stays; an erase removes the named key and
    // nothing else.
    EXPECT_EQ(KeyValueStore(path(), log).values(), (Flags{{"three", false}, {"two", true}}));
    a.erase("two");
    // An erase by one store is no lasting ban: setting the key again is a new change and brings it
    // back with the next flush.
    a.setBool("one", true);
    ASSERT_TRUE(a.flush());
    EXPECT_EQ(KeyValueStore(path(), log).values(), (Flags{{"one", true}, {"three", false}}));
    EXPECT_TRUE(errors.empty());
}
