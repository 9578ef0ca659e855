// What the single-instance tests set and read of the running instance that the app never does.
// Header-only.
#pragma once

#include <chrono>

#include "VexaLumoApp/App/LumoSingleInstance.hpp"

struct LumoSingleInstanceTestAccess {
    static void setConnectionTimeout(LumoSingleInstance& instance,
                                     std::chrono::milliseconds timeout) {
        instance.connectionTimeout_ = timeout;
    }
    // Connections being served now.
    static int connectionCount(const LumoSingleInstance& instance) { return instance.connections_; }
};
