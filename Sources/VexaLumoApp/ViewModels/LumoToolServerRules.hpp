// How the tool-server add form's texts become a server's arguments and key names. Plain
// functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumo_tool_servers {

// Split at every space and line feed; empty pieces dropped, the others kept exactly (a tab
// stays inside an argument).
std::vector<std::string> splitArguments(std::string_view raw);

// Split at every comma, space and line break; each piece trimmed, empty ones dropped.
std::vector<std::string> splitEnvironmentKeys(std::string_view raw);

}  // namespace lumo_tool_servers
