// The starts that must fail with the system's reason, shared by the tests of attached and
// detached children: a missing program, one that may not be executed and a missing folder.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "Support/VexaTestSupport.hpp"

namespace vexa_test {

struct LaunchFailureCase {
    std::filesystem::path executable;
    std::optional<std::filesystem::path> workingDirectory;
    std::errc error;
};

// Makes what the cases need inside `folder`.
inline std::vector<LaunchFailureCase> launchFailureCases(const std::filesystem::path& folder) {
    const auto plain = folder / "plain";
    writeFile(plain, "#!/bin/sh\n");
    std::filesystem::permissions(plain, std::filesystem::perms(0644));
    return {
        {folder / "missing", std::nullopt, std::errc::no_such_file_or_directory},
        {plain, std::nullopt, std::errc::permission_denied},
        {"/bin/sh", folder / "missing-folder", std::errc::no_such_file_or_directory},
    };
}

}  // namespace vexa_test
