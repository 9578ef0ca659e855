// Real peers from npm that tests run: the reference MCP servers and the official openai client,
// installed at pinned versions into folders of the build tree by the install scripts of
// Tests/Fakes. Each is installed once per test process; test processes running side by side share
// one install (the scripts take a lock). Without npm or network the tests that need them skip.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaTestPaths.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_test {

struct NpmPeer {
    std::optional<std::filesystem::path> node;
    // Where the peer's packages are: <install folder>/node_modules/...
    std::optional<std::filesystem::path> packages;
    std::string whyMissing;
};

// Runs bash <fakes folder>/<script> <arguments...>; the peer is there when the script succeeds
// and `installed` agrees.
inline NpmPeer installNpmPeer(const std::string& script, const std::vector<std::string>& arguments,
                              const std::filesystem::path& packages,
                              const std::function<bool()>& installed) {
    NpmPeer found;
    found.node = VexaBinaryLocator::locate("node", std::nullopt);
    const auto bash = VexaBinaryLocator::locate("bash", std::nullopt);
    if (!found.node || !bash) {
        found.whyMissing = "node or bash is not installed";
        return found;
    }
    std::vector<std::string> argv{(vexa_test::fakesDirectory() / script).string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    VexaProcessOptions options;
    // Under the test's own time limit, for a machine whose registry is slow.
    options.timeout = std::chrono::seconds(240);
    try {
        const auto run = VexaProcessRunner::run(*bash, argv, options);
        if (run.exitCode != 0 || !installed()) {
            found.whyMissing = run.stderrString() + run.stdoutString();
            return found;
        }
    } catch (const std::exception& error) {
        found.whyMissing = error.what();
        return found;
    }
    found.packages = packages;
    return found;
}

// @modelcontextprotocol/server-everything, -filesystem and -memory, installed into the build
// folder on first use.
inline const NpmPeer& referenceMCPServers() {
    static const NpmPeer servers = [] {
        const std::filesystem::path folder = vexa_test::buildDirectory() / "mcp-servers";
        return installNpmPeer("install-mcp-servers", {folder.string()},
                              folder / "node_modules" / "@modelcontextprotocol",
                              [] { return true; });
    }();
    return servers;
}

#define VEXA_REQUIRE_REFERENCE_MCP_SERVERS()                                                    \
    if (!vexa_test::referenceMCPServers().packages)                                             \
    GTEST_SKIP() << "the reference MCP servers could not be installed from npm (no network?): " \
                 << vexa_test::referenceMCPServers().whyMissing

#ifdef VEXA_OPENAI_CLIENT_VERSION
// The openai package; its folder is <install folder>/node_modules/openai.
inline const NpmPeer& openAIClient() {
    static const NpmPeer client = [] {
        const std::filesystem::path folder =
            vexa_test::buildDirectory() / "npm" / "gateway-openai-client";
        const std::filesystem::path package = folder / "node_modules" / "openai";
        // The script reports a failed install on its output and exits 0.
        return installNpmPeer("install-openai-client",
                              {folder.string(), VEXA_OPENAI_CLIENT_VERSION}, package, [package] {
                                  std::ifstream manifest(package / "package.json");
                                  const Json parsed = Json::parse(manifest, nullptr, false);
                                  return parsed.is_object() &&
                                         parsed.value("version", "") ==
                                             std::string(VEXA_OPENAI_CLIENT_VERSION);
                              });
    }();
    return client;
}

#define VEXA_REQUIRE_OPENAI_CLIENT()                                                        \
    if (!vexa_test::openAIClient().packages)                                                \
    GTEST_SKIP() << "the openai npm client could not be installed from npm (no network?): " \
                 << vexa_test::openAIClient().whyMissing
#endif

}  // namespace vexa_test
