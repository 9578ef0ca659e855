/*
 * Turns the build's compile-time folder macros into paths, with fixtures and fakes derived from
 * the source folder; nothing here checks that a path exists.
 */
#include "Support/VexaTestPaths.hpp"

namespace vexa_test {

std::filesystem::path sourceDirectory() { return VEXA_SOURCE_DIR; }

std::filesystem::path fixturesDirectory() { return sourceDirectory() / "Tests" / "Fixtures"; }

std::filesystem::path fakesDirectory() { return sourceDirectory() / "Tests" / "Fakes"; }

std::filesystem::path buildDirectory() { return VEXA_BUILD_DIR; }

std::filesystem::path builtProgram(std::string_view name) {
    return std::filesystem::path(VEXA_RUNTIME_DIR) / name;
}

}  // namespace vexa_test
