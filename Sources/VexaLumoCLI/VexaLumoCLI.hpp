// The command-line client: one process runs one command on the app's stored data and exits with
// 0 (success), 1 (runtime failure) or 2 (usage error or unknown command). Scripts and sibling
// apps depend on its texts and exit codes.
#pragma once

#include <string>
#include <string_view>

struct VexaLumoCLI {
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitFailure = 1;
    static constexpr int kExitUsage = 2;

    static int main(int argc, char** argv);

    static std::string usageText();
    static std::string versionLine();
};
