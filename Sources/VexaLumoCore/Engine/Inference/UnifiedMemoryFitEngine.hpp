// Will this local model run comfortably in memory right now? Captures the live memory picture
// from the suite telemetry bus, derives a safe budget for one model, and turns a model's weights,
// context cache and runtime overhead into a verdict. Used by the view model, the models hub and
// the built-in memory-status tool.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"
#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"
#include "VexaLumoCore/Models/LumoMemory.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"

// Holds no state; every call may run on any thread and none throws. Sums that would pass the
// 64-bit range (only from absurd figures) stop at its limit.
class UnifiedMemoryFitEngine {
public:
    // The executables detectLocalBinaries() probes, in this order.
    static constexpr std::array<std::string_view, 4> watchedBinaries{"ollama", "mlx_lm.server",
                                                                     "llama-server", "python3"};

    // Reads the memory summary and the hardware monitor's status (ignored when older or newer
    // than 18 s or its sender is gone), computes the budget and probes the executables.
    LumoMemorySnapshot captureLiveSnapshot(const VexaSuiteTelemetryBus& telemetryBus) const;

    // The total less a reserve for the system and other apps (3.2 GB up to 10 GB, 4 GB up to
    // 18 GB, above that the larger of 5 GB and 24 %), cut to 86 % under "warning" and 72 % under
    // "critical" pressure, matched in any letter case. Never negative.
    static std::int64_t computeSafeModelBudgetBytes(std::int64_t physicalTotalBytes,
                                                    std::string_view pressureLevel);

    // Context (at least 1024 tokens) ÷ 4096 × the per-4K figure (a negative one counts as 0),
    // rounded half away from zero.
    static std::int64_t kvCacheBytes(std::int64_t contextLength, std::int64_t kvCacheBytesPer4K);

    static LumoFitAssessment assessFit(std::int64_t weightBytes, std::int64_t kvCacheBytesPer4K,
                                       std::int64_t contextLength,
                                       const LumoMemorySnapshot& snapshot);

    // At the entry's default context length when none is given.
    static LumoFitAssessment assessCatalogEntry(const LumoCatalogEntry& entry,
                                                std::optional<std::int64_t> contextLength,
                                                const LumoMemorySnapshot& snapshot);

    // A runtime reports no cache figure: it is estimated from the size (4.5 GB when unknown).
    static LumoFitAssessment assessDiscoveredModel(const LumoModelInfo& model,
                                                   const LumoMemorySnapshot& snapshot);

    // One record per watched executable, probed anew on every call.
    static std::vector<LumoBinaryAvailability> detectLocalBinaries();
};
