// Runs the built `vexalumo` program as a child with its own home and XDG folders, and gives the
// tests the same data folder through the persistence store, so they assert on what the program
// printed, its exit status and the files it left.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace cli_test {

struct CLIRun {
    int exitCode = -1;
    std::string stdout;
    std::string stderr;
};

class CLISandbox {
public:
    CLISandbox() : home_(root_.path() / "home"), work_(root_.path() / "work") {
        std::filesystem::create_directories(home_);
        std::filesystem::create_directories(work_);
    }

    const std::filesystem::path& home() const { return home_; }
    // The current folder of every run, for relative paths.
    const std::filesystem::path& workFolder() const { return work_; }
    std::filesystem::path dataFolder() const { return home_ / ".local/share/Trelvin/VexaLumo"; }
    LumoPersistenceStore store() const { return LumoPersistenceStore(dataFolder()); }

    std::map<std::string, std::string> environment() const {
        return {{"HOME", home_.string()},
                {"XDG_DATA_HOME", (home_ / ".local/share").string()},
                {"XDG_CONFIG_HOME", (home_ / ".config").string()},
                {"XDG_CACHE_HOME", (home_ / ".cache").string()},
                {"XDG_STATE_HOME", (home_ / ".local/state").string()}};
    }

    CLIRun run(const std::vector<std::string>& arguments) const {
        VexaProcessOptions options;
        options.workingDirectory = work_;
        options.environment = environment();
        options.captureFullStdout = true;
        options.timeout = std::chrono::seconds(120);
        const VexaProcessResult result = VexaProcessRunner::run(vexa_test::builtProgram("vexalumo").string(), arguments, options);
        return {result.exitCode, result.stdout, result.stderr};
    }

private:
    vexa_test::TemporaryDirectory root_;
    std::filesystem::path home_;
    std::filesystem::path work_;
};

// Small text files with the given contents, relative paths as keys.
inline void writeCorpus(const std::filesystem::path& folder,
                        const std::map<std::string, std::string>& files) {
    for (const auto& [name, contents] : files) vexa_test::writeFile(folder / name, contents);
}

}  // namespace cli_test
