/*
 * Runs one command per process. main turns argv into strings, dispatch answers help and version
 * itself, and runCommand picks one of the commands by name. A command that fails goes through
 * emitError, which prints the message and throws Exit; main catches that and takes its status.
 * finishOutput has to come last, because buffered output may fail only when it is flushed.
 */
#include "VexaLumoCLI/VexaLumoCLI.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Written by length, as a string_view need not end in a zero byte. The results are not checked
// here: a failed write sets the stream's error flag, which finishOutput reads for standard output.
void printLine(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

// Any failure that escapes a command becomes an error with exit status 1: typed errors in the
// interface language, others with their own message.
void runCommand(const std::string& command, const std::vector<std::string>& args, bool jsonMode) {
    try {
        if (command == "status") {
            VexaLumoCLI::runStatus(jsonMode);
        } else if (command == "index") {
            VexaLumoCLI::runIndex(args, jsonMode);
        } else if (command == "rag-search" || command == "search") {
            VexaLumoCLI::runRAGSearch(args, jsonMode);
        } else if (command == "ask") {
            VexaLumoCLI::runAsk(args, jsonMode);
        } else {
            VexaLumoCLI::emitError("Unknown command '" + command + "'. Run `vexalumo --help`.",
                                   jsonMode, VexaLumoCLI::kExitUsage);
        }
    } catch (const std::exception& error) {
        // Exit does not derive from std::exception, so an error that a command has already printed
        // passes this handler and is not printed twice.
        VexaLumoCLI::emitError(vexaUserText(error), jsonMode, VexaLumoCLI::kExitFailure);
    }
}

// An empty command line prints the usage and returns normally, so it exits with 0 and not with the
// usage status.
void dispatch(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        printLine(stdout, VexaLumoCLI::usageText());
        return;
    }
    // Only the command word ignores case: "STATUS" runs status, while "--JSON" is not taken for
    // "--json".
    const std::string command = vexa_unicode::lowercased(arguments.front());
    // Looked for in the whole command line, so the flag may stand before or after the other
    // arguments, and the error for an unknown command honours it too.
    const bool jsonMode =
        std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();

    // Help and version never speak JSON.
    if (command == "-h" || command == "--help" || command == "help") {
        printLine(stdout, VexaLumoCLI::usageText());
        return;
    }
    if (command == "-v" || command == "--version" || command == "version") {
        printLine(stdout, VexaLumoCLI::versionLine());
        return;
    }
    runCommand(command, std::vector<std::string>(arguments.begin() + 1, arguments.end()), jsonMode);
}

// A result that never reached its reader is a failure, not a silent success.
int finishOutput(int status) {
    // The flush brings out errors of text still in the buffer; ferror also reports a write that
    // failed earlier.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
    printLine(stderr, "Error: Could not write to standard output.");
    // An error status is kept, so a usage error stays 2; only 0 becomes 1.
    return status == VexaLumoCLI::kExitSuccess ? VexaLumoCLI::kExitFailure : status;
}

}  // namespace

int VexaLumoCLI::main(int argc, char** argv) {
    // A reader that goes away makes writes fail with EPIPE, reported by finishOutput.
    std::signal(SIGPIPE, SIG_IGN);
    vexa_files::setUnmappedReadNotice([](std::string_view message) {
        VexaAppLogger::shared("VexaLumo").warn(message, "storage");
    });
    // Leaves out argv[0], the program's name, so the first element is the command word.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int status = kExitSuccess;
    try {
        dispatch(arguments);
    } catch (const Exit& exit) {
        status = exit.status;
    }
    return finishOutput(status);
}

std::optional<std::string> VexaLumoCLI::optionValue(std::string_view name,
                                                    const std::vector<std::string>& args) {
    const auto found = std::find(args.begin(), args.end(), name);
    // The first test must come first, since std::next on the end iterator is undefined.
    if (found == args.end() || std::next(found) == args.end()) return std::nullopt;
    return *std::next(found);
}

// With "--limit" as value-taking option, `cats --limit 5 --json dogs` gives "cats" and "dogs". If
// such an option comes last, the extra step merely ends the loop.
std::vector<std::string> VexaLumoCLI::collectPositional(
    const std::vector<std::string>& args,
    const std::set<std::string, std::less<>>& flagsWithValues) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (flagsWithValues.contains(args[i])) {
            ++i;  // its value goes with it
        } else if (args[i] != "--json") {
            positional.push_back(args[i]);
        }
    }
    return positional;
}

int VexaLumoCLI::searchLimit(const std::optional<std::string>& value) {
    if (!value) return kDefaultSearchLimit;
    std::string_view text = *value;
    // One sign at most; from_chars takes a "-" but not a "+".
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    // `digits` serves only the check; `text` keeps its "-" for from_chars. "+-5" leaves "-5" as
    // digits, fails the check and gives the default.
    const std::string_view digits = !plus && text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isASCIIDigit)) {
        return kDefaultSearchLimit;
    }
    // 64 bits wide, so that a number too large for int is still clamped: 3000000000 gives 50 and
    // -3 gives 1, while one beyond 64 bits gives the default 8.
    std::int64_t limit = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (error != std::errc{} || end != text.data() + text.size()) return kDefaultSearchLimit;
    return static_cast<int>(
        std::clamp<std::int64_t>(limit, kMinimumSearchLimit, kMaximumSearchLimit));
}

std::string VexaLumoCLI::terminalText(std::string_view text, bool keepsLayout) {
    return vexa_unicode::visibleControls(text, keepsLayout);
}

void VexaLumoCLI::printJSON(const Json& record) {
    std::string line;
    try {
        line = vexa_json::dumpCompactEscapingSlashes(record);
    } catch (const VexaEncodingError& error) {
        // emitError throws, so the print below is never reached with an empty line.
        emitError(std::string("Could not encode the JSON output: ") + error.what(), true,
                  kExitFailure);
    }
    printLine(stdout, line);
}

void VexaLumoCLI::emitError(std::string_view message, bool jsonMode, int exitCode) {
    if (jsonMode) {
        printJSON(Json{{"ok", false}, {"error", message}, {"summary", message}});
    } else {
        printLine(stderr, "Error: " + std::string(message));
    }
    throw Exit{exitCode};
}

// Ends without a line feed, as printLine adds one.
std::string VexaLumoCLI::usageText() {
    return "VexaLumo CLI (vexalumo) — Headless Local AI & Offline RAG CLI\n"
           "\n"
           "USAGE:\n"
           "  vexalumo status [--json]\n"
           "  vexalumo index <path> [--name <collection>] [--json]\n"
           "  vexalumo rag-search <query> [--limit <N>] [--json]\n"
           "  vexalumo ask <prompt> [--model <id>] [--json]\n"
           "  vexalumo --version";
}

std::string VexaLumoCLI::versionLine() {
    return "vexalumo " + VexaAppVersion::current().detailedDisplay() +
           " (Trelvin Local AI & RAG CLI)";
}
