// Providers, models and memory of `LumoStudio.models`: the live memory picture, the models the
// selected provider listed, whether it answered, and the Ollama download in progress. The
// model flows fill the lists; the refresh loop renews the memory picture.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoMemory.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"

class LumoStudioViewModel;

class LumoStudioModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(bool isRefreshingModels READ isRefreshingModels NOTIFY isRefreshingModelsChanged)
    Q_PROPERTY(bool endpointReachable READ endpointReachable NOTIFY endpointReachableChanged)
    // Undefined while no download runs.
    Q_PROPERTY(QVariant activePullModelTag READ activePullModelTagValue NOTIFY activePullChanged)

public:
    // Takes the first memory picture.
    explicit LumoStudioModels(LumoStudioViewModel& studio);

    const LumoMemorySnapshot& memorySnapshot() const { return memorySnapshot_; }
    // A new live picture from the telemetry bus.
    void refreshMemorySnapshot();

    const std::vector<LumoModelInfo>& discoveredModels() const { return discoveredModels_; }
    void setDiscoveredModels(std::vector<LumoModelInfo> models);
    bool isRefreshingModels() const { return isRefreshingModels_; }
    void setRefreshingModels(bool refreshing);
    bool endpointReachable() const { return endpointReachable_; }
    void setEndpointReachable(bool reachable);
    const std::optional<std::string>& activePullModelTag() const { return activePullModelTag_; }
    const std::optional<LumoPullProgress>& activePullProgress() const {
        return activePullProgress_;
    }
    // Both absent when no download runs.
    void setActivePull(std::optional<std::string> tag, std::optional<LumoPullProgress> progress);
    QVariant activePullModelTagValue() const;

    // Lists the selected provider's models; `silent` keeps failures from the toast. Filled in
    // by the model flow; until then it lists nothing.
    Q_INVOKABLE void refreshLocalModels(bool silent);

signals:
    void memorySnapshotChanged();
    void discoveredModelsChanged();
    void isRefreshingModelsChanged();
    void endpointReachableChanged();
    void activePullChanged();

private:
    LumoStudioViewModel& studio_;
    LumoMemorySnapshot memorySnapshot_;
    std::vector<LumoModelInfo> discoveredModels_;
    bool isRefreshingModels_ = false;
    bool endpointReachable_ = false;
    std::optional<std::string> activePullModelTag_;
    std::optional<LumoPullProgress> activePullProgress_;
};
