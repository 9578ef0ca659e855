// Test entry point: isolates the process from the user's home, settings and locale before any
// test runs, so no test reads or writes the real data folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Support/VexaTestSupport.hpp"

int main(int argc, char** argv) {
    const auto& root = vexa_test::testRoot();
    const auto home = root / "home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);

    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
