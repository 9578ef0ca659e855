// The command-line client: one process runs one command on the app's stored data and exits with
// 0 (success), 1 (runtime failure) or 2 (usage error or unknown command). Scripts and sibling
// apps depend on its texts, JSON shapes and exit codes.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

class LumoRAGStoreObserver;

struct VexaLumoCLI {
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitFailure = 1;
    static constexpr int kExitUsage = 2;

    static constexpr int kDefaultSearchLimit = 8;
    static constexpr int kMinimumSearchLimit = 1;
    static constexpr int kMaximumSearchLimit = 50;
    // Characters (grapheme clusters) of the answer that the JSON summary of `ask` keeps.
    static constexpr std::size_t kAskSummaryCharacters = 200;

    // Thrown by emitError once the message is out; main() turns it into the exit status, so
    // every object on the way (a held lock among them) is released properly.
    struct Exit {
        int status;
    };

    // Parses the command line, runs one command and returns the exit status.
    static int main(int argc, char** argv);

    // `args` are the arguments after the command word. Each returns normally on success and
    // leaves through emitError otherwise.
    static void runStatus(bool jsonMode);
    // `observer`, when given, watches the knowledge-base store's work while the index runs.
    static void runIndex(const std::vector<std::string>& args, bool jsonMode,
                         std::shared_ptr<LumoRAGStoreObserver> observer = nullptr);
    static void runRAGSearch(const std::vector<std::string>& args, bool jsonMode);
    static void runAsk(const std::vector<std::string>& args, bool jsonMode);

    // The element right after the first element equal to `name`, verbatim (even "-x" or
    // "--json"); absent when the name is missing or last.
    static std::optional<std::string> optionValue(std::string_view name,
                                                  const std::vector<std::string>& args);
    // The arguments in order without "--json" and without each value-taking option together
    // with the element after it; words beginning with "-" stay.
    static std::vector<std::string> collectPositional(
        const std::vector<std::string>& args,
        const std::set<std::string, std::less<>>& flagsWithValues);
    // A decimal integer with an optional sign, clamped to 1...50; absent, empty or unreadable
    // (out of range included) gives 8.
    static int searchLimit(const std::optional<std::string>& value);

    // Text from the knowledge base (file names, indexed text) as text mode prints it: control
    // characters (C0, DEL, C1), which a terminal would obey, become visible escapes ("\x1b",
    // "\n", "\u009b") and bytes that are not UTF-8 become U+FFFD; the rest stays as it is.
    // `keepsLayout` keeps line feeds and tabs, as an excerpt's lines are its own.
    static std::string terminalText(std::string_view text, bool keepsLayout);

    // One compact line with sorted keys and "/" escaped as "\/". A record that cannot be encoded
    // ends the command with an error instead of printing nothing.
    static void printJSON(const Json& record);
    // JSON mode: {ok false, error, summary} on standard output; text mode: "Error: " + message
    // on standard error. Then leaves with `exitCode` (throws Exit).
    [[noreturn]] static void emitError(std::string_view message, bool jsonMode, int exitCode);

    static std::string usageText();
    static std::string versionLine();
};
