#include "engine/key_value_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/log.h"
#include "engine/trace.h"

namespace engine {

namespace {
constexpr const char* kHeader = "bramble-tots-store 1";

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

std::string errnoText() {
    return std::strerror(errno);
}

// Writes all of `text` to `fd`.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}
}  // namespace

KeyValueStore::KeyValueStore(std::string path, Log& log, Trace* trace)
    : path_(std::move(path)), log_(log), trace_(trace) {
    load();
}

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    values_[key] = value;
    if (trace_) trace_->emit("store", {{"key", key}, {"value", value}});
}

bool KeyValueStore::parse(const std::string& text, std::map<std::string, bool>& out) {
    std::map<std::string, bool> values;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key;
        if (!unescapeKey(line.substr(0, eq), key) || key.empty()) return false;
        const std::string v = line.substr(eq + 1);
        if (v == "true")
            values[key] = true;
        else if (v == "false")
            values[key] = false;
        else
            return false;
    }
    out = std::move(values);
    return true;
}

std::string KeyValueStore::serialise(const std::map<std::string, bool>& values) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [k, v] : values) out += escapeKey(k) + "=" + (v ? "true" : "false") + "\n";
    return out;
}

void KeyValueStore::load() {
    if (path_.empty()) return;
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;  // a first run: empty

    std::ifstream in(path_, std::ios::binary);
    std::string text;
    bool readOk = false;
    if (in) {
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        readOk = !in.bad();
    }
    if (readOk && parse(text, values_)) return;

    // Unreadable or corrupt: keep the file for inspection under a free ".corrupt" name, start
    // empty, report once.
    std::string aside = path_ + ".corrupt";
    for (int n = 1; std::filesystem::exists(aside, ec) && n < 1000; ++n)
        aside = path_ + ".corrupt." + std::to_string(n);
    std::filesystem::rename(path_, aside, ec);
    values_.clear();
    if (ec)
        log_.error("store file \"" + path_ + "\" is " + (readOk ? "corrupt" : "unreadable") +
                   " and could not be moved aside (" + ec.message() + "); starting empty");
    else
        log_.error("store file \"" + path_ + "\" is " + (readOk ? "corrupt" : "unreadable") +
                   "; moved to \"" + aside + "\"; starting empty");
}

bool KeyValueStore::flush() {
    if (trace_) trace_->emit("flush");
    if (path_.empty()) return true;

    const std::filesystem::path target(path_);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string temp = path_ + ".tmp." + std::to_string(::getpid());
    const std::string text = serialise(values_);

    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log_.error("store: cannot write \"" + temp + "\" (" + errnoText() + ")");
        return false;
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    std::string why = ok ? "" : errnoText();
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errnoText();
    }
    if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) {
        ok = false;
        why = errnoText();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        log_.error("store: cannot write \"" + path_ + "\" (" + why + "); the old file is kept");
        return false;
    }
    // Make the rename itself durable.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
