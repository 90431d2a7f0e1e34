#pragma once
// The whole of a file as text, for tests that read back what a run wrote.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bt_test {

/// The bytes of `path`; empty when it cannot be read. Copied through the stream's buffer rather
/// than built from istreambuf_iterator, for which GCC 12 reports a null dereference inside
/// libstdc++ that cannot happen.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace bt_test
