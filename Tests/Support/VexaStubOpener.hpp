// A stub xdg-open first on PATH for one test: it appends its arguments to a file, so tests see
// which address the program asked the desktop to open, and no browser starts.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Support/VexaTestSupport.hpp"

namespace vexa_test {

struct StubOpener {
    // `exitCode` is what the stub ends with: xdg-open's 3 says it found nothing to open with.
    explicit StubOpener(int exitCode = 0)
        : path("PATH", (folder.path().string() + ":" + std::getenv("PATH"))) {
        const auto script = folder.path() / "xdg-open";
        writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" +
                              (folder.path() / "opened.txt").string() + "\"\nexit " +
                              std::to_string(exitCode) + "\n");
        ::chmod(script.c_str(), 0755);
    }

    // What was opened, one address a line; waits up to `limit` for the first whole line (the
    // shell creates the file before printf writes to it).
    std::string opened(std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        const auto file = folder.path() / "opened.txt";
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string text;
        for (;;) {
            text = std::filesystem::exists(file) ? readFile(file) : std::string();
            if ((!text.empty() && text.back() == '\n') ||
                std::chrono::steady_clock::now() >= deadline)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    TemporaryDirectory folder;
    ScopedEnvironment path;
};

}  // namespace vexa_test
