// Helpers shared by the test programs: temporary folders and file writing.
// Every test process runs with HOME and XDG_* inside its own temporary folder (VexaTestMain).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_test {

// A fresh folder under the process's temporary root, removed with the object.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (or, with no value, unsets) an environment variable for the object's lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The temporary root that HOME and XDG_* point into for this test process.
const std::filesystem::path& testRoot();

void writeFile(const std::filesystem::path& path, std::string_view contents);
std::string readFile(const std::filesystem::path& path);

// The home folder in this process's account record, which the test's HOME does not change.
std::string accountHome();

}  // namespace vexa_test
