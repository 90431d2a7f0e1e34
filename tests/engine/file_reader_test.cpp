#include "engine/file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/particle_system.h"
#include "engine/property_list.h"
#include "engine/script.h"
#include "fixtures.h"
#include "tests/support/hostile_files.h"
#include "tests/support/unprivileged.h"

using namespace engine;
using fixtures::TempDir;
using Status = FileRead::Status;

namespace {

constexpr std::size_t kCap = 1000;

// Makes the file at a path; false: it cannot be made safely here.
using Maker = std::function<bool(const std::string&)>;

Maker text(std::string bytes) {
    return [bytes](const std::string& p) {
        fixtures::writeFile(p, bytes);
        return true;
    };
}

}  // namespace

TEST(FileReader, ReadsOnlyARegularFileUpToItsCap) {
    struct Case {
        const char* name;
        Maker make;
        Status status;
        const char* says;  // part of the error line; for Ok, the bytes read
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { return std::filesystem::create_directory(p); },
         Status::NotRegular, "is not a regular file (a directory)"},
        {"a device that reads as nothing",
         [](const std::string& p) { return fixture::memoryDeviceAt(p, 3).has_value(); },
         Status::NotRegular, "is not a regular file (a character device)"},
        {"a device that reads without end",
         [](const std::string& p) { return fixture::memoryDeviceAt(p, 5).has_value(); },
         Status::NotRegular, "is not a regular file (a character device)"},
        {"a FIFO nobody writes to",
         [](const std::string& p) {
             fixture::fifoAt(p);
             return true;
         },
         Status::NotRegular, "is not a regular file (a FIFO)"},
        {"a sparse file of 3 GB",
         [](const std::string& p) {
             fixture::sparseFileAt(p, std::uintmax_t{3} << 30);
             return true;
         },
         Status::TooLarge, "is 3221225472 bytes, over the cap of 1000"},
        {"one byte over the cap", text(std::string(kCap + 1, 'x')), Status::TooLarge,
         "is 1001 bytes, over the cap of 1000"},
        {"nothing there", [](const std::string&) { return true; }, Status::Missing,
         "(No such file or directory)"},
        {"an empty file", text(""), Status::Ok, ""},
        {"CRLF and NUL bytes, kept as they are", text(std::string("a\r\n\0b", 5)), Status::Ok,
         "a\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("input");
        if (!c.make(path)) {
            std::printf("[  SKIPPED ] %s: root here may not make a private device node\n", c.name);
            continue;
        }
        const FileRead r = readBoundedFile(path, kCap);
        EXPECT_EQ(r.status, c.status);
        if (c.status == Status::Ok) {
            EXPECT_EQ(r.bytes, fixtures::readFile(path));
            EXPECT_EQ(r.bytes.rfind(c.says, 0), 0u);
            continue;
        }
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_NE(r.error.find("\"" + path + "\""), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
    // Exactly at the cap is fine.
    TempDir dir;
    fixtures::writeFile(dir.file("full"), std::string(kCap, 'x'));
    EXPECT_EQ(readBoundedFile(dir.file("full"), kCap).bytes.size(), kCap);
}

// A file can hold more than fstat said when it was opened (it grew since, or it is one the
// kernel makes as it is read): the read stops one byte past the cap and refuses the file
// rather than return it cut. The kernel's status file of this process says 0 bytes and reads
// about a kilobyte.
TEST(FileReader, AFileThatReadsLongerThanItsSizeIsRefusedPastTheCapAndReadWholeWithin) {
    TempDir dir;
    const std::string path = dir.file("grows");
    ASSERT_EQ(::symlink("/proc/self/status", path.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(st.st_size, 0) << "this kernel gives its status file a size";

    const FileRead cut = readBoundedFile(path, 64);
    EXPECT_EQ(cut.status, Status::TooLarge);
    EXPECT_TRUE(cut.bytes.empty());
    EXPECT_NE(cut.error.find("is 65 bytes, over the cap of 64"), std::string::npos) << cut.error;

    const FileRead whole = readBoundedFile(path, kStoreFileCap);
    ASSERT_EQ(whole.status, Status::Ok) << whole.error;
    EXPECT_EQ(whole.bytes.rfind("Name:", 0), 0u);
    EXPECT_NE(whole.bytes.find("\nPid:"), std::string::npos);
    EXPECT_EQ(whole.bytes.back(), '\n') << "the last line is cut";
}

TEST(FileReader, AFileItMayNotReadIsUnreadable) {
    TempDir dir;
    bt_test::asUnprivilegedUser(dir.path(), [&] {
        fixtures::writeFile(dir.file("secret"), "x");
        ASSERT_EQ(::chmod(dir.file("secret").c_str(), 0), 0);
        const FileRead r = readBoundedFile(dir.file("secret"), kCap);
        EXPECT_EQ(r.status, Status::Unreadable);
        EXPECT_NE(r.error.find("Permission denied"), std::string::npos) << r.error;
    });
}

// Scripts, property lists and particle files all come through the bounded reader: a FIFO
// returns at once, a huge file is refused unread, and each says which file.
TEST(FileReader, EveryLoaderOfOutsideFilesIsBounded) {
    const Maker hostile[] = {
        [](const std::string& p) {
            fixture::fifoAt(p);
            return true;
        },
        [](const std::string& p) {
            fixture::sparseFileAt(p, kDataFileCap + 1);
            return true;
        },
        [](const std::string& p) { return fixture::memoryDeviceAt(p, 5).has_value(); },
    };
    for (const Maker& make : hostile) {
        TempDir dir;
        if (!make(dir.file("fruit.plist"))) continue;
        const std::string quoted = "\"" + dir.file("fruit.plist") + "\"";
        std::string error;
        EXPECT_FALSE(script::load(dir.file("fruit.plist"), error));
        EXPECT_EQ(error.rfind("script: " + quoted, 0), 0u) << error;
        error.clear();
        EXPECT_FALSE(loadPropertyList(dir.file("fruit.plist"), error));
        EXPECT_EQ(error.rfind(quoted, 0), 0u) << error;

        // The resource path finds only regular files; a huge one reaches the reader.
        fixtures::Stage stage(dir);
        stage.layer->add(ParticleSystem::create("fruit.plist"), 1);
        const auto& errors = stage.harness.errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("particle file: \"fruit.plist\""), std::string::npos) << errors[0];
        if (std::filesystem::is_regular_file(dir.file("fruit.plist"))) {
            EXPECT_NE(errors[0].find(quoted + " is 16777217 bytes, over the cap"),
                      std::string::npos)
                << errors[0];
        }
    }
}
