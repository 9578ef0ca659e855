#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"

#include <QMetaObject>
#include <QQmlEngine>
#include <QString>
#include <memory>
#include <utility>

#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace {

using vexa_qt::variantFromJSON;

QString qText(const std::string& text) { return vexa_qt::text(text); }

}  // namespace

VexaAIModelCatalogStore& VexaAIModelCatalogStore::shared() {
    // Never released: views and QML hold it until the process ends.
    static VexaAIModelCatalogStore* const store =
        std::make_unique<VexaAIModelCatalogStore>(VexaAIModelRegistry::shared()).release();
    return *store;
}

VexaAIModelCatalogStore* VexaAIModelCatalogStore::create(QQmlEngine*, QJSEngine*) {
    VexaAIModelCatalogStore* store = &shared();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

VexaAIModelCatalogStore::VexaAIModelCatalogStore(VexaAIModelRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry), document_(VexaAIModelRegistry::loadBundledFallback()) {
    meta_.sourceUrl = std::string(VexaAIModelRegistry::defaultCatalogURL);
    meta_.origin = VexaAICatalogOrigin::bundled;
}

VexaAIModelCatalogStore::~VexaAIModelCatalogStore() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

QVariantMap VexaAIModelCatalogStore::documentValue() const {
    return variantFromJSON(Json(document_)).toMap();
}

QVariantMap VexaAIModelCatalogStore::metaValue() const {
    return variantFromJSON(Json(meta_)).toMap();
}

QVariantList VexaAIModelCatalogStore::discoveredLocalModelsValue() const {
    QVariantList list;
    for (const auto& model : discoveredLocalModels_) {
        QVariantMap entry{{"id", qText(model.id)},
                          {"providerId", qText(model.providerId)},
                          {"apiModelId", qText(model.apiModelId)},
                          {"displayName", qText(model.displayName)}};
        if (model.sizeBytes)
            entry.insert("sizeBytes", QVariant::fromValue<qint64>(*model.sizeBytes));
        if (model.catalogMatch)
            entry.insert("catalogMatch", variantFromJSON(Json(*model.catalogMatch)));
        list.append(entry);
    }
    return list;
}

void VexaAIModelCatalogStore::refresh(bool force, bool discoverLocal) {
    // Checked and set on the main thread before any work starts, so refreshes never overlap.
    if (isSyncing_) return;
    setSyncing(true);
    // The previous worker has posted its last step already; assigning joins it.
    worker_ = std::jthread([this, force, discoverLocal](std::stop_token stop) {
        runRefresh(force, discoverLocal, std::move(stop));
    });
}

void VexaAIModelCatalogStore::runRefresh(bool force, bool discoverLocal, std::stop_token stop) {
    // Queued calls to this object run in the order posted and are dropped once it is gone.
    const auto onMainThread = [this](auto step) {
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    };

    VexaAIModelRegistry::Current current = registry_.loadCurrent();
    onMainThread([this, current = std::move(current)]() mutable {
        publish(std::move(current.document), std::move(current.meta));
    });

    VexaAIModelRegistry::SyncResult synced = registry_.syncIfNeeded(force, stop);
    onMainThread([this, synced = std::move(synced)]() mutable {
        publish(std::move(synced.document), std::move(synced.meta));
    });

    if (discoverLocal) {
        auto found = registry_.discoverLocalModels(ollamaDiscoveryURL, lmStudioDiscoveryURL, stop);
        onMainThread(
            [this, found = std::move(found)]() mutable { publishDiscovered(std::move(found)); });
    }
    onMainThread([this] { setSyncing(false); });
}

void VexaAIModelCatalogStore::publish(VexaAIModelCatalogDocument document,
                                      VexaAIModelSyncMeta meta) {
    if (!(document_ == document)) {
        document_ = std::move(document);
        emit documentChanged();
    }
    if (!(meta_ == meta)) {
        meta_ = std::move(meta);
        emit metaChanged();
    }
}

void VexaAIModelCatalogStore::publishDiscovered(std::vector<VexaAIDiscoveredLocalModel> models) {
    if (discoveredLocalModels_ == models) return;
    discoveredLocalModels_ = std::move(models);
    emit discoveredLocalModelsChanged();
}

void VexaAIModelCatalogStore::setSyncing(bool syncing) {
    if (isSyncing_ == syncing) return;
    isSyncing_ = syncing;
    emit isSyncingChanged();
}
