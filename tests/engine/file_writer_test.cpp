/*
 * Checks that replaceFile either puts the whole new content under a name or leaves what was there
 * untouched. Each test works in a fresh temporary folder, sets up what the name holds beforehand,
 * and then looks at the bytes, the mode, the inode or the number of entries left. System calls are
 * made to fail, or are interfered with, through a FileOps object passed in the options after the
 * mode; null there means no interference.
 */
#include "engine/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "fixtures.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/hostile_files.h"

using namespace engine;
using fixture::FailingOps;
using fixtures::TempDir;

namespace {

// Counts what lies directly in the folder; the empty braces become the end iterator. A leftover
// temporary is one more entry, so a count of 1 means only the target is there.
std::size_t entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

TEST(ReplaceFile, WritesWholeWithTheModeAskedFor) {
    TempDir dir;
    fixtures::writeFile(dir.file("a"), "old");
    std::string error;
    ASSERT_TRUE(replaceFile(dir.file("a"), "new bytes", error, {0600, nullptr})) << error;
    EXPECT_EQ(fixtures::readFile(dir.file("a")), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("a").c_str(), &st), 0);
    // 07777 drops the file-kind bits of st_mode and keeps the permission, set-id and sticky bits,
    // so the comparison is exact.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplaceFile, AFailedWriteSyncCloseOrRenameKeepsTheOldFileAndLeavesNoTemporary) {
    struct Case {
        const char* call;
        int error;
        const char* says;
    };
    const Case cases[] = {
        {"write", ENOSPC, "No space left on device"},
        {"fsync", EIO, "Input/output error"},
        {"close", EDQUOT, "Disk quota exceeded"},
        {"rename", EXDEV, "Invalid cross-device link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        TempDir dir;
        fixtures::writeFile(dir.file("shot.png"), "the old picture");
        FailingOps ops(c.call, c.error);
        std::string error;
        EXPECT_FALSE(
            replaceFile(dir.file("shot.png"), std::string(100000, 'x'), error, {0644, &ops}));
        // The text must be that of the call that failed, so the clean-up after it may not replace
        // the errno that gets reported.
        EXPECT_EQ(error, c.says);
        EXPECT_EQ(fixtures::readFile(dir.file("shot.png")), "the old picture");
        EXPECT_EQ(entries(dir.path()), 1u) << "a temporary file is left";
    }
}

TEST(ReplaceFile, NeverReplacesWhatIsNotARegularFile) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a device that is always full",
         [](const std::string& p) { return fixture::memoryDeviceAt(p, 7).has_value(); },
         "not a regular file"},
        {"a folder", [](const std::string& p) { return std::filesystem::create_directory(p); },
         "it is a directory, not a regular file"},
        {"a FIFO",
         [](const std::string& p) {
             fixture::fifoAt(p);
             return true;
         },
         "it is a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("out.png");
        if (!c.make(path)) continue;  // root that may not make a private device node
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        std::string error;
        EXPECT_FALSE(replaceFile(path, "bytes", error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        // A replacement by rename would bring another inode, so an equal inode and mode show that
        // the same object still holds the name.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

// Another process can plant a link under the temporary name between the writer clearing that
// name and opening it: the open must neither follow it (a file elsewhere overwritten) nor let
// the link take the file's name.
TEST(ReplaceFile, ALinkPlantedUnderTheTemporaryNameIsNeverFollowed) {
    class PlantingOps : public FileOps {
      public:
        explicit PlantingOps(std::string victim) : victim_(std::move(victim)) {}
        int open(const char* path, int flags, mode_t mode) override {
            // An open with O_DIRECTORY is for a folder; only the other kind, the open of the
            // temporary file, finds a link planted just before it.
            if ((flags & O_DIRECTORY) == 0) {
                EXPECT_EQ(::symlink(victim_.c_str(), path), 0);
            }
            return FileOps::open(path, flags, mode);
        }

      private:
        std::string victim_;
    };
    TempDir dir, elsewhere;
    const std::string victim = elsewhere.file("notes.txt");
    fixtures::writeFile(victim, "someone else's file");
    fixtures::writeFile(dir.file("desktop.conf"), "old");
    PlantingOps ops(victim);
    std::string error;
    EXPECT_FALSE(replaceFile(dir.file("desktop.conf"), "new", error, {0644, &ops}));
    // This is the text of EEXIST, which open gives for O_CREAT with O_EXCL when the name is taken,
    // even if a link takes it.
    EXPECT_EQ(error, "File exists");
    EXPECT_EQ(fixtures::readFile(victim), "someone else's file");
    struct stat st {};
    // lstat looks at the name itself; stat would follow a link and report the victim, which is a
    // regular file too.
    ASSERT_EQ(::lstat(dir.file("desktop.conf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(fixtures::readFile(dir.file("desktop.conf")), "old");
}
