// The machine's thermal state on the platform's four-step scale ("nominal", "fair", "serious",
// "critical"), read from the kernel's thermal zones. The built-in hardware report shows it when
// the hardware monitor app publishes nothing.
#pragma once

#include <filesystem>
#include <string>

// The worst zone decides: "critical" once a zone reaches a critical trip point, "serious" at a
// hot one, "fair" at a passive (throttling) one, else "nominal"; "unknown" when no zone reports
// a temperature. `sysRoot` stands for /sys. Never fails.
std::string vexaThermalState(const std::filesystem::path& sysRoot = "/sys");

// Processors the system has online.
int vexaActiveProcessorCount();
