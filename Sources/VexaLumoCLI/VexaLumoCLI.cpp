#include "VexaLumoCLI/VexaLumoCLI.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaBuildInfo.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

void printLine(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

}  // namespace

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
    return std::string("vexalumo v") + vexa_build_info::kVersion + " (" + vexa_build_info::kBuild +
           ") (Trelvin Local AI & RAG CLI)";
}

int VexaLumoCLI::main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        printLine(stdout, usageText());
        return kExitSuccess;
    }
    const std::string command = vexa_unicode::lowercased(arguments.front());
    bool jsonMode = false;
    for (const auto& argument : arguments) jsonMode = jsonMode || argument == "--json";

    if (command == "-h" || command == "--help" || command == "help") {
        printLine(stdout, usageText());
        return kExitSuccess;
    }
    if (command == "-v" || command == "--version" || command == "version") {
        printLine(stdout, versionLine());
        return kExitSuccess;
    }

    const std::string message = "Unknown command '" + command + "'. Run `vexalumo --help`.";
    if (jsonMode) {
        printLine(stdout, vexa_json::dumpCompact(
                              Json{{"ok", false}, {"error", message}, {"summary", message}}));
    } else {
        printLine(stderr, "Error: " + message);
    }
    return kExitUsage;
}
