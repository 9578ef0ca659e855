// One pending suite command as it travels between apps: sender, target, kind and the optional
// process id, name and payload. The command bus writes it into the target's slot file and the
// command-line bridge turns it into a sibling tool's arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/System/VexaSuiteCommandKind.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

struct VexaSuiteCommandEnvelope {
    // Upper-case canonical UUID text; a fresh one per command.
    std::string id;
    // When the command was made; the receiver accepts it only while it is recent.
    vexa_json::SysSeconds timestamp{};
    VexaSuiteApp sourceApp = VexaSuiteApp::vexaLumo;
    VexaSuiteApp targetApp = VexaSuiteApp::vexaLumo;
    VexaSuiteCommandKind kind = VexaSuiteCommandKind::lumoAskPrompt;
    std::optional<std::int32_t> targetPID;
    std::optional<std::string> targetName;
    std::optional<std::string> payload;

    bool operator==(const VexaSuiteCommandEnvelope&) const = default;
};

// Keys are the field names. id, timestamp, sourceApp, targetApp and kind are required (a UUID in
// either case, whole-second ISO 8601 text, known raw values); the three optional keys may be
// missing or null and are left out when absent.
void to_json(Json& json, const VexaSuiteCommandEnvelope& envelope);
void from_json(const Json& json, VexaSuiteCommandEnvelope& envelope);
