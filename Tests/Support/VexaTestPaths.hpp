// Where the tests find the source tree's fixtures and fakes and the programs the build made.
// The folders are compiled into one source file only, so that no other compile line names an
// absolute path and a clone in another folder reuses every other cached object.
#pragma once

#include <filesystem>
#include <string_view>

namespace vexa_test {

std::filesystem::path sourceDirectory();    // the top of the source tree
std::filesystem::path fixturesDirectory();  // Tests/Fixtures
std::filesystem::path fakesDirectory();     // Tests/Fakes
std::filesystem::path buildDirectory();     // the top of the build folder

// A program of this build, in the build folder's bin/.
std::filesystem::path builtProgram(std::string_view name);

}  // namespace vexa_test
