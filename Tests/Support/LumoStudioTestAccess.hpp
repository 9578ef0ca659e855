// What the app's tests and the screenshot tool reach in the studio's view model that the app
// itself never does. Header-only.
#pragma once

#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

struct LumoStudioTestAccess {
    // Whether the stored conversations, knowledge base, tool servers and arena history are in.
    static bool isDataLoaded(const LumoStudioViewModel& studio) { return studio.isDataLoaded_; }
    static LumoPersistenceStore& store(LumoStudioViewModel& studio) { return studio.store_; }
    static SuiteAIGatewayServer& gatewayServer(LumoStudioViewModel& studio) {
        return *studio.gatewayServer_;
    }
    static const VexaSuiteTelemetryBus& telemetryBus(const LumoStudioViewModel& studio) {
        return studio.telemetryBus_;
    }
    // Returns once every save handed to the writer so far is on disk.
    static void waitUntilDataWritten(LumoStudioViewModel& studio) {
        studio.writer_.waitUntilWritten();
    }
};
