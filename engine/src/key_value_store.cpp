#include "engine/key_value_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "engine/file_reader.h"
#include "engine/file_writer.h"
#include "engine/log.h"
#include "engine/trace.h"

namespace engine {

namespace {
constexpr const char* kHeader = "bramble-tots-store 1";
constexpr const char* kHeaderName = "bramble-tots-store ";

// Keys are written with '%', '=', CR and LF escaped as %XX so any key survives a round trip.
std::string escapeKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '%' || c == '=' || c == '\n' || c == '\r') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool unescapeKey(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int h = hex(text[i + 1]), l = hex(text[i + 2]);
        if (h < 0 || l < 0) return false;
        out += char(h * 16 + l);
        i += 2;
    }
    return true;
}

// Lines that could not be read, as "line 3" or "lines 3, 5 and 7" (the first few, then how
// many more).
std::string lineList(const std::vector<std::size_t>& lines) {
    constexpr std::size_t kShown = 5;
    std::string out = lines.size() == 1 ? "line " : "lines ";
    const std::size_t shown = std::min(lines.size(), kShown);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += (i + 1 == shown && lines.size() == shown) ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    if (lines.size() > shown) out += " and " + std::to_string(lines.size() - shown) + " more";
    return out;
}

std::string inQuotes(const std::string& path) {
    return "\"" + path + "\"";
}

// A free name beside `file` for a copy of it as it was found.
std::string asideName(const std::string& file) {
    std::string aside = file + ".corrupt";
    struct stat st {};
    for (int n = 1; ::lstat(aside.c_str(), &st) == 0 && n < 1000; ++n)
        aside = file + ".corrupt." + std::to_string(n);
    return aside;
}

// The advisory lock two games on one store take around a write. Waits a little for the other
// game's write to end (it takes a few milliseconds), never for ever.
class StoreLock {
  public:
    explicit StoreLock(const std::string& path, mode_t mode) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd_ < 0) {
            error_ = "cannot open the lock file " + inQuotes(path) + ": " + std::strerror(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = "the lock file " + inQuotes(path) + " is not a regular file";
            return;
        }
        constexpr int kTries = 500;
        constexpr timespec kNap{0, 2'000'000};  // 2 ms: a second in all
        int why = 0;
        for (int i = 0; i < kTries; ++i) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            why = errno;
            if (why != EWOULDBLOCK && why != EINTR) break;
            ::nanosleep(&kNap, nullptr);
        }
        error_ = "cannot lock " + inQuotes(path) + ": " +
                 (why == EWOULDBLOCK ? "another game holds it" : std::strerror(why));
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool locked() const { return locked_; }
    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    bool locked_ = false;
    std::string error_;
};

}  // namespace

KeyValueStore::KeyValueStore(std::string path, Log& log, Trace* trace, FileOps* ops)
    : path_(std::move(path)), log_(log), trace_(trace), ops_(ops) {
    load();
}

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool KeyValueStore::setBool(const std::string& key, bool value) {
    // What is refused here could make a file the reader refuses, losing every flag.
    if (key.empty() || key.size() > kMaxKeyBytes) {
        log_.error("store: a key of " + std::to_string(key.size()) + " bytes is refused (" +
                   (key.empty() ? std::string("a key needs a name")
                                : "over the cap of " + std::to_string(kMaxKeyBytes)) +
                   ")");
        return false;
    }
    if (values_.size() >= kMaxKeys && values_.count(key) == 0) {
        log_.error("store: a new key is refused: the store holds " + std::to_string(kMaxKeys) +
                   " keys, its cap");
        return false;
    }
    values_[key] = value;
    changed_.insert(key);
    if (trace_) trace_->emit("store", {{"key", key}, {"value", value}});
    return true;
}

void KeyValueStore::erase(const std::string& key) {
    values_.erase(key);
    changed_.insert(key);
}

bool KeyValueStore::parse(const std::string& text, std::map<std::string, bool>& out,
                          std::vector<std::size_t>* badLines) {
    std::istringstream in(text);
    std::string line;
    auto next = [&] {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    if (!next() || line != kHeader) {
        if (badLines) badLines->push_back(1);
        return false;
    }
    bool clean = true;
    for (std::size_t number = 2; next(); ++number) {
        if (line.empty()) continue;
        const auto eq = line.find('=');
        std::string key;
        const std::string v = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (eq == std::string::npos || !unescapeKey(line.substr(0, eq), key) || key.empty() ||
            (v != "true" && v != "false")) {
            clean = false;
            if (badLines) badLines->push_back(number);
            continue;
        }
        out[key] = v == "true";
    }
    return clean;
}

std::string KeyValueStore::serialise(const std::map<std::string, bool>& values) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [k, v] : values) out += escapeKey(k) + "=" + (v ? "true" : "false") + "\n";
    return out;
}

// [SECTION] Reading

KeyValueStore::Disk KeyValueStore::readDisk(std::map<std::string, bool>& out, std::string& why,
                                            std::string* bytes) {
    struct stat st {};
    if (::lstat(file_.c_str(), &st) != 0) {
        if (errno == ENOENT) return Disk::Missing;
        why = "cannot look at " + inQuotes(file_) + " (" + std::strerror(errno) + ")";
        return Disk::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        why = inQuotes(file_) + " is not a regular file (" + fileKindName(st.st_mode) + ")";
        return Disk::Refused;
    }
    FileRead r = readBoundedFile(file_, kStoreFileCap);
    if (r.status == FileRead::Status::Missing) return Disk::Missing;
    if (!r.ok()) {
        why = r.error;
        return Disk::Refused;
    }
    mode_ = st.st_mode & 07777;
    if (bytes) *bytes = r.bytes;
    if (r.bytes.empty()) return Disk::Read;

    std::map<std::string, bool> values;
    std::vector<std::size_t> bad;
    const bool readOnly = (st.st_mode & 0222) == 0 || ::access(file_.c_str(), W_OK) != 0;
    if (!parse(r.bytes, values, &bad) && !bad.empty() && bad.front() == 1) {
        // A later version's store is left for that version; anything else with no header is
        // kept aside below and a fresh store takes its place.
        const bool later = r.bytes.rfind(kHeaderName, 0) == 0;
        if (later || readOnly) {
            why = inQuotes(file_) + " is not a store (its first line is not \"" + kHeader + "\")" +
                  (later ? "" : " and is read-only");
            return Disk::Refused;
        }
    }
    const bool notAStore = !bad.empty() && bad.front() == 1;
    if (notAStore && r.bytes != kept_) {
        const std::string aside = asideName(file_);
        std::string error;
        if (!replaceFile(aside, r.bytes, error, {mode_, ops_})) {
            why = inQuotes(file_) + " is not a store, and a copy could not be kept in " +
                  inQuotes(aside) + " (" + error + ")";
            return Disk::Refused;
        }
        log_.error("store: " + inQuotes(file_) + " is not a store (its first line is not \"" +
                   kHeader + "\"); the file as found is kept in " + inQuotes(aside) +
                   " and a fresh store is started");
        kept_ = std::move(r.bytes);
    } else if (!notAStore && !bad.empty() && r.bytes != kept_) {
        // Keep the file as found before a write drops the lines that cannot be read.
        const std::string aside = asideName(file_);
        std::string error;
        if (!replaceFile(aside, r.bytes, error, {mode_, ops_})) {
            why = inQuotes(file_) + ": " + lineList(bad) +
                  " cannot be read, and a copy could not be kept in " + inQuotes(aside) + " (" +
                  error + ")";
            return Disk::Refused;
        }
        const std::size_t n = values.size();
        log_.error("store: " + inQuotes(file_) + ": " + lineList(bad) +
                   " cannot be read and left out (the file as found is kept in " + inQuotes(aside) +
                   "); " + std::to_string(n) + (n == 1 ? " flag is" : " flags are") + " used");
        kept_ = std::move(r.bytes);
    }
    out = std::move(values);
    // A store its owner made read-only stays as it is; the flags in it are still used.
    if (readOnly) {
        why = inQuotes(file_) + " is read-only";
        return Disk::Refused;
    }
    return Disk::Read;
}

void KeyValueStore::load() {
    if (path_.empty()) return;
    file_ = path_;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link to the store: the file it names is the one read and replaced.
        std::error_code ec;
        const auto target = std::filesystem::canonical(path_, ec);
        if (ec) {
            saving_ = false;
            log_.error("store: " + inQuotes(path_) + " is a symbolic link to nothing (" +
                       ec.message() + "); it is kept as it is and nothing will be saved");
            return;
        }
        file_ = target.string();
    }
    std::string why;
    if (readDisk(values_, why) == Disk::Refused) {
        saving_ = false;
        log_.error("store: " + why + "; it is kept as it is and nothing will be saved");
        return;
    }
    removeStaleTemporaries(file_);
}

// [SECTION] Writing

void KeyValueStore::reportFlush(const std::string& failure) {
    if (failure == lastFailure_) return;
    lastFailure_ = failure;
    log_.error(failure);
}

bool KeyValueStore::flush() {
    if (trace_) trace_->emit("flush");
    if (path_.empty()) return true;
    if (!saving_) return false;  // said once, when the store was read
    if (ask_) {
        if (!pending_) {
            pending_ = true;
            ask_();
        }
        return true;
    }
    return write();
}

void KeyValueStore::deferFlushes(std::function<void()> ask) {
    ask_ = std::move(ask);
}

bool KeyValueStore::flushPending() {
    if (!pending_) return true;
    pending_ = false;
    return write();
}

bool KeyValueStore::write() {
    StoreLock lock(file_ + ".lock", mode_);
    if (!lock.locked()) {
        reportFlush("store: cannot write " + inQuotes(file_) + " (" + lock.error() +
                    "); the old file is kept");
        return false;
    }
    // Another game may have written since: take its flags, then ours on top.
    std::map<std::string, bool> merged;
    std::string why, onDisk;
    const Disk disk = readDisk(merged, why, &onDisk);
    if (disk == Disk::Refused) {
        reportFlush("store: " + why + "; not written");
        return false;
    }
    for (const std::string& key : changed_) {
        if (const auto it = values_.find(key); it != values_.end())
            merged[key] = it->second;
        else
            merged.erase(key);
    }
    values_ = std::move(merged);

    // Keys another game added may take the whole past what a start would read.
    const std::string text = serialise(values_);
    if (text.size() > kStoreFileCap) {
        reportFlush("store: cannot write " + inQuotes(file_) + " (it would be " +
                    std::to_string(text.size()) + " bytes, over the cap of " +
                    std::to_string(kStoreFileCap) + "); the old file is kept");
        return false;
    }
    // A file that holds these bytes already (nothing changed since, or only back to what it
    // was) is left as it is: screens flush as they open, and each write is a new file synced
    // to the disk (and, in the browser, saved to the page's storage).
    std::string error;
    if ((disk != Disk::Read || text != onDisk) && !replaceFile(file_, text, error, {mode_, ops_})) {
        reportFlush("store: cannot write " + inQuotes(file_) + " (" + error +
                    "); the old file is kept");
        return false;
    }
    changed_.clear();
    if (!lastFailure_.empty()) {
        lastFailure_.clear();
        log_.error("store: " + inQuotes(file_) + " is written again");
    }
    return true;
}

}  // namespace engine
