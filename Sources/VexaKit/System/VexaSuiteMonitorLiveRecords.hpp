// What the suite's hardware monitor ("reridevev-live.json") and process manager
// ("vexakill-live.json") broadcast. This program reads the hardware figures for the built-in
// hardware tool and the memory-fit engine, and the process figures for the quick-actions strip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

// Stored as given: no clamps, no checks.
struct ReriDevevLiveStatus {
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    double cpuTotalPercent = 0;
    double gpuTotalPercent = 0;
    double memoryUsedPercent = 0;
    std::int64_t swapUsedBytes = 0;
    std::optional<double> cpuTempCelsius;
    std::optional<double> gpuTempCelsius;
    std::optional<double> socTempCelsius;
    std::optional<std::int64_t> fanMaxRPM;
    std::optional<double> systemWatts;
    std::int64_t healthScore = 0;
    // Shown to users unchanged.
    std::string thermalState;
    std::optional<std::int64_t> nvmeHealthPercent;

    // The one temperature to show: processor, else system-on-chip, else graphics processor.
    std::optional<double> headlineTempCelsius() const;

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const ReriDevevLiveStatus&) const = default;
};

// Stored as given; counts need not match their lists.
struct VexaKillLiveStatus {
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    std::int64_t totalProcessCount = 0;
    std::int64_t unresponsiveCount = 0;
    std::int64_t problematicCount = 0;
    std::vector<std::string> unresponsiveAppNames;
    std::int64_t memoryLeakCount = 0;
    std::vector<std::int32_t> autoFrozenPIDs;
    std::optional<std::string> activeFocusProfileName;
    std::int64_t reclaimedFocusBytes = 0;
    std::int64_t listeningPortCount = 0;

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const VexaKillLiveStatus&) const = default;
};

// Keys are the field names; optional fields are read when present and not null and written only
// when present. Every other key is required; there are no defaults. An integer field holding a
// fraction fails; encoding fails on a non-finite number.
void to_json(Json& json, const ReriDevevLiveStatus& status);
void from_json(const Json& json, ReriDevevLiveStatus& status);
void to_json(Json& json, const VexaKillLiveStatus& status);
void from_json(const Json& json, VexaKillLiveStatus& status);
