// The five tools the tools screen offers without a tool server, because they reach the suite's
// sibling apps directly: memory report, hardware report, file search, mail draft and reading
// list. Names and labels live here; LocalMCPBridgeEngine runs them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class VexaSuiteBuiltInTool { memoryStatus, hardwarePulse, findFiles, composeMail, saveToRead };

// The raw value is the tool's id and its name in tool results.
template <>
struct VexaRawValueTable<VexaSuiteBuiltInTool> {
    static constexpr std::array<std::pair<VexaSuiteBuiltInTool, std::string_view>, 5> entries{{
        {VexaSuiteBuiltInTool::memoryStatus, "suite_memory_status"},
        {VexaSuiteBuiltInTool::hardwarePulse, "suite_hardware_pulse"},
        {VexaSuiteBuiltInTool::findFiles, "suite_find_files"},
        {VexaSuiteBuiltInTool::composeMail, "suite_compose_mail"},
        {VexaSuiteBuiltInTool::saveToRead, "suite_save_to_read"},
    }};
};

std::string_view id(VexaSuiteBuiltInTool tool);
// Whether the tool reads the input field; the two reports ignore it.
bool requiresInput(VexaSuiteBuiltInTool tool);
// The grey example in the empty input field; empty for the reports.
std::string_view placeholderInput(VexaSuiteBuiltInTool tool);
// The symbol name the tools screen maps to an icon.
std::string_view symbolName(VexaSuiteBuiltInTool tool);
std::string title(VexaSuiteBuiltInTool tool, VexaLanguage language);
std::string description(VexaSuiteBuiltInTool tool, VexaLanguage language);
