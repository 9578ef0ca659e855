/*
 * Puts the model catalog before QML as a document, two row models and a sync record. A refresh
 * runs in steps on the async task's worker: each step calls the registry there and posts its
 * result back, where the publish methods compare it with what is held and signal only a
 * difference. The finishing handlers clear the syncing flag that refresh set, so each way the work
 * ends must reach one of them before another refresh can start.
 */
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"

#include <QQmlEngine>
#include <QString>
#include <exception>
#include <utility>

#include "VexaKit/UI/VexaQmlSingleton.hpp"

VexaAIModelCatalogStore* VexaAIModelCatalogStore::create(QQmlEngine*, QJSEngine*) {
    return VexaQmlSingleton<VexaAIModelCatalogStore>::instance();
}

VexaAIModelCatalogStore::VexaAIModelCatalogStore(VexaAIModelRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry), document_(VexaAIModelRegistry::loadBundledFallback()) {
    VexaAIModelSyncMeta meta;
    meta.sourceUrl = std::string(VexaAIModelRegistry::defaultCatalogURL);
    meta.origin = VexaAICatalogOrigin::bundled;
    meta_ = VexaCatalogMetaItem(std::move(meta));
    showDocumentRows();
}

// QML holds the two row models as constant pointers, so a new document refills them in place
// instead of replacing them.
void VexaAIModelCatalogStore::showDocumentRows() {
    providerRows_.show<VexaCatalogProviderItem>(document_.providers);
    modelRows_.show<VexaCatalogModelItem>(document_.models);
}

void VexaAIModelCatalogStore::refresh(bool force, bool discoverLocal) {
    // Checked and set on the main thread before any work starts, so refreshes never overlap.
    if (isSyncing_) return;
    setSyncing(true);
    refresh_.start(
        [this, force, discoverLocal](const VexaAsyncTask::Run& run) {
            // Called on the worker because the registry's first load reads the cache from disk.
            const VexaAIModelRegistry::Current current = registry_.loadCurrent();
            run.post([this, current] { publish(current.document, current.meta); });

            const VexaAIModelRegistry::SyncResult synced =
                registry_.syncIfNeeded(force, run.stopToken());
            // Captured by copy, since the outcome returned below still reads synced.
            run.post([this, synced] { publish(synced.document, synced.meta); });

            if (discoverLocal) {
                auto found = registry_.discoverLocalModels(ollamaDiscoveryURL, lmStudioDiscoveryURL,
                                                           run.stopToken());
                run.post([this, found = std::move(found)] { publishDiscovered(found); });
            }
            return std::pair(synced.checked, synced.failure);
        },
        [this](const std::pair<bool, std::string>& outcome) {
            // Cleared before the signal, so a handler of refreshFinished already reads isSyncing
            // as false.
            setSyncing(false);
            emit refreshFinished(outcome.first, QString::fromStdString(outcome.second));
        },
        // The registry throws nothing; anything else that ends the work ends the refresh with
        // the catalog as it was.
        [this](const std::exception_ptr& error) {
            setSyncing(false);
            QString failure = QStringLiteral("the refresh stopped");
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& stopped) {
                failure += QStringLiteral(": ") + QString::fromStdString(stopped.what());
            } catch (...) {
                // Nothing more to tell of it; the refresh ends all the same.
            }
            emit refreshFinished(false, failure);
        });
}

void VexaAIModelCatalogStore::publish(VexaAIModelCatalogDocument document,
                                      VexaAIModelSyncMeta meta) {
    // One refresh publishes twice. After a 304 the second document equals the first, so the rows
    // stay untouched and only the moved check time goes out through metaChanged.
    if (!(document_ == document)) {
        document_ = std::move(document);
        // The rows are refilled before the signal, so a handler of documentChanged finds them
        // matching the document.
        showDocumentRows();
        emit documentChanged();
    }
    if (!(meta_.record() == meta)) {
        meta_ = VexaCatalogMetaItem(std::move(meta));
        emit metaChanged();
    }
}

void VexaAIModelCatalogStore::publishDiscovered(std::vector<VexaAIDiscoveredLocalModel> models) {
    auto items = vexa_qt::items<VexaDiscoveredModelItem>(models);
    if (discoveredLocalModels_ == items) return;
    discoveredLocalModels_ = std::move(items);
    emit discoveredLocalModelsChanged();
}

void VexaAIModelCatalogStore::setSyncing(bool syncing) {
    if (isSyncing_ == syncing) return;
    isSyncing_ = syncing;
    emit isSyncingChanged();
}
