// Providers, models, keys and memory of `LumoStudio.models`: the live memory picture, the models
// the selected provider listed, whether it answered, choosing provider and model, Ollama
// downloads and removals, and the providers' API keys in the keychain.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumoStudioAreaContext.hpp"
#include "LumoWorkspaceItems.hpp"
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"
#include "VexaLumoCore/Engine/Inference/UnifiedMemoryFitEngine.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoMemory.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"
#include "VexaLumoCore/Storage/LumoSecretStore.hpp"

class LumoStudioModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(bool isRefreshingModels READ isRefreshingModels NOTIFY isRefreshingModelsChanged)
    Q_PROPERTY(bool endpointReachable READ endpointReachable NOTIFY endpointReachableChanged)
    // Undefined while no download runs.
    Q_PROPERTY(QVariant activePullModelTag READ activePullModelTagValue NOTIFY activePullChanged)
    // LumoPullProgressItem while a download runs, else undefined.
    Q_PROPERTY(QVariant activePullProgress READ activePullProgressValue NOTIFY activePullChanged)
    Q_PROPERTY(
        LumoMemorySnapshotItem memorySnapshot READ memorySnapshotItem NOTIFY memorySnapshotChanged)
    // Rows of LumoModelInfoItem, in the runtime's order.
    Q_PROPERTY(VexaRecordListModel* discoveredModels READ discoveredModelRows CONSTANT)

public:
    // Takes the first memory picture. `secrets` keeps the providers' keys.
    LumoStudioModels(LumoStudioAreaContext context, LumoSecretStore& secrets,
                     const UnifiedMemoryFitEngine& memoryEngine,
                     const VexaSuiteTelemetryBus& telemetryBus,
                     const StreamingInferenceEngine& inferenceEngine);

    const LumoMemorySnapshot& memorySnapshot() const { return memorySnapshot_; }
    // A new live picture from the telemetry bus.
    void refreshMemorySnapshot();
    // The same, read off the main thread (the kernel's figures, the sibling apps' status files
    // and the runtime probes), published when read. A newer one cancels one still reading.
    Q_INVOKABLE void refreshMemorySnapshotInBackground();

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
    QVariant activePullProgressValue() const {
        return lumo_qt::optionalItem<LumoPullProgressItem>(activePullProgress_);
    }
    LumoMemorySnapshotItem memorySnapshotItem() const {
        return LumoMemorySnapshotItem(memorySnapshot_);
    }
    VexaRecordListModel* discoveredModelRows() { return &discoveredModelRows_; }

    // Lists the selected provider's models off the main thread; `silent` keeps the outcome
    // from the toast. A listing is tagged with the provider and endpoint it asked: one that no
    // longer matches the settings when it ends, or that ends after a newer one was published,
    // is dropped, so it never replaces a newer list or selects a model of another provider.
    Q_INVOKABLE void refreshLocalModels(bool silent);
    // The credits provider turns a blank, an Ollama tag or a "name:tag" model into
    // "trelvin-auto"; other providers keep the model. Saves, hands over, refreshes silently.
    void selectProvider(LumoProviderKind provider);
    Q_INVOKABLE void selectProvider(const QString& providerRaw);
    // A blank model changes nothing; a blank endpoint override leaves the endpoints alone.
    void selectProviderAndModel(LumoProviderKind provider, std::string_view model,
                                const std::optional<std::string>& endpointOverride);
    Q_INVOKABLE void selectProviderAndModel(const QString& providerRaw, const QString& model,
                                            const QString& endpointOverride);
    Q_INVOKABLE void selectModel(const QString& model);

    // One download at a time: a new one cancels the running one, whose late progress, end or
    // failure never shows. A failure and a cancellation are logged with the model's tag.
    Q_INVOKABLE void pullOllamaModel(const QString& tag);
    Q_INVOKABLE void cancelOllamaPull();
    Q_INVOKABLE void deleteOllamaModel(const QString& name);

    // A blank key deletes the stored one. Without a keychain the save fails with an error
    // toast and nothing is written anywhere else.
    void saveAPIKey(std::string_view key, LumoProviderKind provider);
    Q_INVOKABLE void saveAPIKey(const QString& key, const QString& providerRaw);
    // Whether the provider holds a key, as the last read of the keyring or the last save or
    // removal left it; false until the first read is in. It never asks the keyring (a D-Bus
    // round trip), so views call it whenever they build their rows.
    Q_INVOKABLE bool hasSavedAPIKey(const QString& providerRaw) const;
    bool hasSavedAPIKey(LumoProviderKind provider) const;
    // Reads every provider's key state off the main thread, then keychainChanged when one
    // differs. Runs at start and after each save or removal, which make older reads stale.
    void refreshSavedAPIKeys();
    // Asks the keyring off the main thread whether `provider` holds a key, for a decision that
    // must not rest on the last read; `then` runs on the main thread unless `receiver` is gone
    // or a newer check began.
    void checkSavedAPIKey(LumoProviderKind provider, QObject* receiver,
                          std::function<void(bool)> then);
    Q_INVOKABLE void clearAPIKey(const QString& providerRaw);
    void clearAPIKey(LumoProviderKind provider);

signals:
    void memorySnapshotChanged();
    void discoveredModelsChanged();
    void isRefreshingModelsChanged();
    void endpointReachableChanged();
    void activePullChanged();
    // A key was saved or removed, or a read found another state: views that show
    // hasSavedAPIKey ask again.
    void keychainChanged();
    // A listing found models: the first two (the first twice when alone) suit the arena.
    void arenaModelsProposed(const std::string& modelA, const std::string& modelB);
    // Something the gateway's context is built from changed.
    void gatewayContextChanged();

private:
    // Cancels the running download, if any, and logs it.
    void cancelRunningPull();

    const LumoStudioAreaContext context_;
    LumoSecretStore& secrets_;
    const UnifiedMemoryFitEngine& memoryEngine_;
    const VexaSuiteTelemetryBus& telemetryBus_;
    const StreamingInferenceEngine& inferenceEngine_;
    LumoMemorySnapshot memorySnapshot_;
    std::vector<LumoModelInfo> discoveredModels_;
    bool isRefreshingModels_ = false;
    bool endpointReachable_ = false;
    std::optional<std::string> activePullModelTag_;
    std::optional<LumoPullProgress> activePullProgress_;
    VexaRecordListModel discoveredModelRows_{this};

    // Refreshes in flight, the number the next one takes, and the newest one published.
    int refreshesRunning_ = 0;
    std::uint64_t nextRefresh_ = 0;
    std::uint64_t publishedRefresh_ = 0;
    // The providers that hold a key, as last known.
    std::set<LumoProviderKind> savedAPIKeys_;
    VexaAsyncTask snapshots_{this};
    VexaAsyncTask listings_{this};
    VexaAsyncTask pull_{this};
    VexaAsyncTask removals_{this};
    VexaAsyncTask savedKeyReads_{this};
    VexaAsyncTask savedKeyChecks_{this};
};
