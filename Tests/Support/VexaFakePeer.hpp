// Runs one of the scripted fake servers of Tests/Fakes as a child process on a free loopback
// port, and reads back the requests it logged, so tests assert on the bytes sent.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_test {

class FakePeer {
public:
    // Starts python3 <fakes folder>/<script> --log <its own log file> <arguments...>.
    FakePeer(std::string_view script, std::vector<std::string> arguments = {})
        : logFile_(folder_.path() / "requests.jsonl") {
        const auto python = VexaBinaryLocator::locate("python3", std::nullopt);
        if (!python) throw std::runtime_error("python3 is needed for the fake servers");
        std::vector<std::string> argv{
            (vexa_test::fakesDirectory() / script).string(), "--log",
            logFile_.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        child_ = VexaChildProcess::launch(*python, argv);
        port_ = readPort();
    }

    // A fake playing back `script` (see fake_runtime.py for its form).
    static std::unique_ptr<FakePeer> runtime(const Json& script) {
        TemporaryDirectory scriptFolder;
        const auto path = scriptFolder.path() / "script.json";
        writeFile(path, script.dump());
        auto peer = std::make_unique<FakePeer>("fake_runtime.py",
                                               std::vector<std::string>{"--script", path.string()});
        return peer;
    }

    int port() const { return port_; }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Every logged entry, requests and stream events alike, oldest first. A last line without
    // its newline is one the fake is still writing (a large request's comes in pieces): it is
    // left for the next look.
    std::vector<Json> logEntries() const {
        std::vector<Json> entries;
        std::ifstream input(logFile_);
        std::string line;
        while (std::getline(input, line)) {
            if (input.eof()) break;
            if (!line.empty()) entries.push_back(Json::parse(line));
        }
        return entries;
    }

    std::vector<Json> requests() const {
        std::vector<Json> found;
        for (auto& entry : logEntries()) {
            if (entry.contains("method")) found.push_back(std::move(entry));
        }
        return found;
    }

    // Waits for the fake to log a stream event ("completed", "disconnected", "dropped").
    std::optional<Json> waitForEvent(
        std::string_view event, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& entry : logEntries()) {
                if (entry.value("event", "") == event) return entry;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // The value of a logged request's header, any letter case.
    static std::optional<std::string> header(const Json& request, std::string_view name) {
        for (const auto& pair : request.at("headers")) {
            if (equalsIgnoringCase(pair.at(0).get<std::string>(), name)) {
                return pair.at(1).get<std::string>();
            }
        }
        return std::nullopt;
    }

private:
    static bool equalsIgnoringCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }

    int readPort() {
        std::string text;
        const int fd = child_->standardOutput().get();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (text.find('\n') == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the fake server did not report its port");
            }
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count == 0) throw std::runtime_error("the fake server exited before it listened");
            if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
        }
        return std::stoi(text.substr(0, text.find('\n')));
    }

    TemporaryDirectory folder_;
    std::filesystem::path logFile_;
    std::shared_ptr<VexaChildProcess> child_;
    int port_ = 0;
};

}  // namespace vexa_test
