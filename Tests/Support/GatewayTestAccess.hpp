// What the gateway's tests and benchmark read of its admission and its request reader, which
// the gateway itself never asks. Header-only.
#pragma once

#include <cstddef>
#include <mutex>

#include "VexaLumoCore/Engine/Gateway/GatewayAdmission.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"

struct GatewayTestAccess {
    static std::size_t memoryInFlight(const GatewayAdmission& admission) {
        const std::lock_guard lock(admission.lock_);
        return admission.memoryInFlight_;
    }
    static std::size_t completionsInFlight(const GatewayAdmission& admission) {
        const std::lock_guard lock(admission.lock_);
        return admission.completionsInFlight_;
    }
    // Bytes looked at so far: each received byte once, the head once more when it is parsed.
    static std::size_t scannedBytes(const GatewayHTTPRequestReader& reader) {
        return reader.scanned_;
    }
};
