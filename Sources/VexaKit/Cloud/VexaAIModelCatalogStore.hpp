// The observable face of the model catalog for the AI settings, settings sheet and catalog
// views: the catalog shown, its sync record, the models installed locally and whether a refresh
// runs. Shows the kit's default copy at once; a refresh brings the cached, then the synced one.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"
#include "VexaKit/Cloud/VexaAIModelSyncMeta.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaCatalogItems.hpp"
#include "VexaKit/UI/VexaCloudItems.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"

class QJSEngine;
class QQmlEngine;

// Lives on the main thread; every property changes there, announced only when its value changes.
// The registry's work runs on the store's async task and comes back step by step, so views
// redraw between the steps.
class VexaAIModelCatalogStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The document's own fields; its providers and models are the two list models below.
    Q_PROPERTY(VexaCatalogDocumentItem document READ documentItem NOTIFY documentChanged)
    // Rows of catalogProvider and catalogModel values, in the document's order.
    Q_PROPERTY(VexaRecordListModel* providers READ providerRows CONSTANT)
    Q_PROPERTY(VexaRecordListModel* models READ modelRows CONSTANT)
    Q_PROPERTY(VexaCatalogMetaItem meta READ meta NOTIFY metaChanged)
    Q_PROPERTY(QList<VexaDiscoveredModelItem> discoveredLocalModels READ discoveredLocalModels
                   NOTIFY discoveredLocalModelsChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)

public:
    // Fixed: the runtime addresses of the app's settings are not used for discovery.
    static constexpr std::string_view ollamaDiscoveryURL = "http://127.0.0.1:11434";
    static constexpr std::string_view lmStudioDiscoveryURL = "http://127.0.0.1:1234/v1";

    // QML's access to the store the app's main made (see VexaQmlSingleton); C++ keeps ownership.
    static VexaAIModelCatalogStore* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Starts with the kit's default copy, a sync record of origin bundled naming the built-in
    // catalog address, no local models; reads no cache and sends nothing.
    explicit VexaAIModelCatalogStore(VexaAIModelRegistry& registry, QObject* parent = nullptr);
    // Stops a running refresh and waits for its worker; its results are dropped.
    ~VexaAIModelCatalogStore() override = default;

    const VexaAIModelCatalogDocument& document() const { return document_; }
    const VexaCatalogMetaItem& meta() const { return meta_; }
    const QList<VexaDiscoveredModelItem>& discoveredLocalModels() const {
        return discoveredLocalModels_;
    }
    bool isSyncing() const { return isSyncing_; }
    VexaAIModelRegistry& registry() const { return registry_; }

    VexaCatalogDocumentItem documentItem() const { return VexaCatalogDocumentItem(document_); }
    VexaRecordListModel* providerRows() { return &providerRows_; }
    VexaRecordListModel* modelRows() { return &modelRows_; }

    // Publishes the registry's current catalog, then the synced one (forced or not), then, when
    // asked, the installed local models; isSyncing is true meanwhile. A call while a refresh
    // runs is dropped, whatever it asks for. Returns at once; ends with refreshFinished.
    Q_INVOKABLE void refresh(bool force = false, bool discoverLocal = false);

signals:
    void documentChanged();
    // A refresh has ended. `catalogChecked`: the catalog address answered this refresh's sync,
    // so lastCheckedAt moved; false when the sync was not due, failed or was stopped.
    // `failure`: why a sync that was due or forced kept the catalog, in English; empty when none
    // was due, the address answered or the sync was stopped.
    void refreshFinished(bool catalogChecked, const QString& failure);
    void metaChanged();
    void discoveredLocalModelsChanged();
    void isSyncingChanged();

private:
    void publish(VexaAIModelCatalogDocument document, VexaAIModelSyncMeta meta);
    void showDocumentRows();
    void publishDiscovered(std::vector<VexaAIDiscoveredLocalModel> models);
    void setSyncing(bool syncing);

    VexaAIModelRegistry& registry_;
    VexaAIModelCatalogDocument document_;
    VexaCatalogMetaItem meta_;
    QList<VexaDiscoveredModelItem> discoveredLocalModels_;
    bool isSyncing_ = false;
    VexaRecordListModel providerRows_{this};
    VexaRecordListModel modelRows_{this};
    // Last member: stopped and joined before the state above goes away.
    VexaAsyncTask refresh_{this};
};
