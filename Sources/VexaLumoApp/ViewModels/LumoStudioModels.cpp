#include "LumoStudioModels.hpp"

#include "LumoStudioItems.hpp"
#include "LumoStudioViewModel.hpp"

LumoStudioModels::LumoStudioModels(LumoStudioViewModel& studio)
    : QObject(&studio),
      studio_(studio),
      memorySnapshot_(studio.memoryEngine().captureLiveSnapshot(studio.telemetryBus())) {}

void LumoStudioModels::refreshMemorySnapshot() {
    memorySnapshot_ = studio_.memoryEngine().captureLiveSnapshot(studio_.telemetryBus());
    emit memorySnapshotChanged();
}

void LumoStudioModels::setDiscoveredModels(std::vector<LumoModelInfo> models) {
    if (models == discoveredModels_) return;
    discoveredModels_ = std::move(models);
    emit discoveredModelsChanged();
}

void LumoStudioModels::setRefreshingModels(bool refreshing) {
    if (refreshing == isRefreshingModels_) return;
    isRefreshingModels_ = refreshing;
    emit isRefreshingModelsChanged();
}

void LumoStudioModels::setEndpointReachable(bool reachable) {
    if (reachable == endpointReachable_) return;
    endpointReachable_ = reachable;
    emit endpointReachableChanged();
}

void LumoStudioModels::setActivePull(std::optional<std::string> tag,
                                     std::optional<LumoPullProgress> progress) {
    if (tag == activePullModelTag_ && progress == activePullProgress_) return;
    activePullModelTag_ = std::move(tag);
    activePullProgress_ = std::move(progress);
    emit activePullChanged();
}

QVariant LumoStudioModels::activePullModelTagValue() const {
    return lumo_qt::optionalText(activePullModelTag_);
}

void LumoStudioModels::refreshLocalModels(bool /*silent*/) {
    // The model flow lists the provider's models here.
}
