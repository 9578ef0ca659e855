/*
 * Gives tests their own folders and environment values and undoes both in destructors. The first
 * testRoot() call creates one folder for the process, and each TemporaryDirectory nests inside it,
 * so removing the root also clears leftovers. Failed creation, reads and writes throw, while
 * cleanup errors are ignored.
 */
#include "Support/VexaTestSupport.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vexa_test {

namespace {
std::filesystem::path makeUniqueDirectory(const std::filesystem::path& parent) {
    std::string pattern = (parent / "vexa-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the new folder's path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}
}  // namespace

const std::filesystem::path& testRoot() {
    static const std::filesystem::path root =
        makeUniqueDirectory(std::filesystem::temp_directory_path());
    return root;
}

TemporaryDirectory::TemporaryDirectory() : path_(makeUniqueDirectory(testRoot())) {}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<std::string> value)
    : name_(name) {
    // Copied before the change, since setenv may invalidate getenv's pointer. A variable set to ""
    // still fills old_, so it comes back empty, not unset.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// Reads name_ through the caller's pointer, so the name must outlive the object; overlapping
// scopes on one variable must end in reverse order.
ScopedEnvironment::~ScopedEnvironment() {
    if (old_) {
        setenv(name_, old_->c_str(), 1);
    } else {
        unsetenv(name_);
    }
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream buffer;
    // An empty file sets failbit on buffer here, but str() still returns "".
    buffer << in.rdbuf();
    return buffer.str();
}

std::string accountHome() {
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) throw std::runtime_error("no account record");
    return entry->pw_dir;
}

}  // namespace vexa_test
