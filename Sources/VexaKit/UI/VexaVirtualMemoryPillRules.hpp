// What the virtual-memory header pill shows for a memory summary: whether the RAM app's pools or
// virtual disks are in use, its tint by pressure and use, its symbol, its one-line title and
// its tooltip.
#pragma once

#include <string>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaVirtualMemorySummary.hpp"

struct VexaVirtualMemoryPillPresentation {
    // Pools, sparse disks or RAM disks are in use (swap alone does not count).
    bool poolActive = false;
    VexaColor tint;
    std::string symbol;
    // "VM: Swap 1.50 GB", "VM ON".
    std::string title;
    std::string tooltip;
    bool operator==(const VexaVirtualMemoryPillPresentation&) const = default;
};

VexaVirtualMemoryPillPresentation presentVirtualMemoryPill(const VexaVirtualMemorySummary& summary,
                                                           VexaLanguage language);
