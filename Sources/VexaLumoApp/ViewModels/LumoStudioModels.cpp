/*
 * Runs the slow work on VexaAsyncTask workers: model listings, Ollama downloads and removals, and
 * keyring reads. The result callbacks then update the members and emit change signals. A choice of
 * provider or model is written through context_.updateSettings first and announced with
 * gatewayContextChanged after, and a provider change ends in a silent refreshLocalModels that
 * reads the new settings. Each kind of work has its own task object, so cancelling a download
 * leaves a listing alone. Key states are answered from the savedAPIKeys_ cache, which saves and
 * removals adjust at once and a background read then confirms.
 */
#include "LumoStudioModels.hpp"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "LumoStudioItems.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"

namespace {

// Text that names no provider gives an empty optional, on which the QString overloads below do
// nothing or answer false.
std::optional<LumoProviderKind> provider(const QString& raw) {
    return fromRaw<LumoProviderKind>(raw.toStdString());
}

// A synchronous D-Bus call to the keyring: workers only.
bool readHasSavedAPIKey(const LumoStudioAreaContext& context, LumoProviderKind kind) {
    // Trimming makes a key of nothing but spaces count as no key, in line with saveAPIKey, which
    // treats a blank key as a removal.
    const auto key = context.readAPIKey(kind);
    return key && !vexa_unicode::trimmed(*key).empty();
}

}  // namespace

// The base class reads context.owner before context is moved into context_; bases are initialised
// first, so the order holds. The other arguments are kept as references and must outlive this
// object. The first memory snapshot is taken right here, on the constructing thread.
LumoStudioModels::LumoStudioModels(LumoStudioAreaContext context, LumoSecretStore& secrets,
                                   const UnifiedMemoryFitEngine& memoryEngine,
                                   const VexaSuiteTelemetryBus& telemetryBus,
                                   const StreamingInferenceEngine& inferenceEngine)
    : QObject(&context.owner),
      context_(std::move(context)),
      secrets_(secrets),
      memoryEngine_(memoryEngine),
      telemetryBus_(telemetryBus),
      inferenceEngine_(inferenceEngine),
      memorySnapshot_(memoryEngine.captureLiveSnapshot(telemetryBus)) {
    // The rows follow the signal, so whoever calls setDiscoveredModels updates them too. Being
    // connected in the constructor, this slot runs before those connected later from outside,
    // which therefore find the rows already matching discoveredModels_.
    connect(this, &LumoStudioModels::discoveredModelsChanged, this,
            [this] { discoveredModelRows_.show<LumoModelInfoItem>(discoveredModels_); });
    refreshSavedAPIKeys();
}

// Blocks the calling thread while the snapshot is taken, and emits without comparing it to the old
// one.
void LumoStudioModels::refreshMemorySnapshot() {
    memorySnapshot_ = memoryEngine_.captureLiveSnapshot(telemetryBus_);
    emit memorySnapshotChanged();
}

void LumoStudioModels::refreshMemorySnapshotInBackground() {
    snapshots_.cancel();
    // The worker gets plain pointers to the engine and the bus and leaves the members alone;
    // memorySnapshot_ is written in the result callback. A failed read keeps the last snapshot and
    // emits nothing.
    snapshots_.start([engine = &memoryEngine_, bus = &telemetryBus_](
                         const VexaAsyncTask::Run&) { return engine->captureLiveSnapshot(*bus); },
                     [this](const LumoMemorySnapshot& snapshot) {
                         memorySnapshot_ = snapshot;
                         emit memorySnapshotChanged();
                     },
                     [](const std::exception_ptr&) {});
}

void LumoStudioModels::setDiscoveredModels(std::vector<LumoModelInfo> models) {
    // A refresh that finds the same list stops here, so the rows are not rebuilt for nothing.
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
    // Tag and progress share one signal and are both stored before it goes out, so a listener
    // never sees a new tag beside the old progress.
    if (tag == activePullModelTag_ && progress == activePullProgress_) return;
    activePullModelTag_ = std::move(tag);
    activePullProgress_ = std::move(progress);
    emit activePullChanged();
}

QVariant LumoStudioModels::activePullModelTagValue() const {
    return lumo_qt::optionalText(activePullModelTag_);
}

// Takes a number, copies the provider and endpoint, lists on a worker, then publishes if isCurrent
// still holds. Overlapping listings are not cancelled here: a cancelled run's callbacks are
// dropped, so its ended() would not run and refreshesRunning_ would never return to zero.
void LumoStudioModels::refreshLocalModels(bool silent) {
    ++refreshesRunning_;
    setRefreshingModels(true);
    refreshMemorySnapshot();
    const LumoSettings& settings = context_.settings;
    const LumoProviderKind kind = settings.selectedProvider;
    // A copy, because the worker needs it while the settings may change, and isCurrent later
    // compares it with the endpoint then in force.
    std::string endpoint = settings.endpoint(kind);
    // Numbers start at 1 while publishedRefresh_ starts at 0, so the first listing can publish.
    const std::uint64_t refresh = ++nextRefresh_;

    // Whether this listing still speaks for the settings; a stale one publishes nothing.
    auto isCurrent = [this, kind, endpoint, refresh] {
        const LumoSettings& now = context_.settings;
        // With refreshes 1 and 2 in flight, if 2 publishes first then publishedRefresh_ is 2 and
        // the later end of 1 fails 1 > 2. If 1 ends first, both publish in turn.
        return refresh > publishedRefresh_ && now.selectedProvider == kind &&
               now.endpoint(kind) == endpoint;
    };
    auto ended = [this] {
        // With two refreshes running the count goes 2, 1, 0, and the busy state is cleared at 0,
        // not when the first one ends.
        if (--refreshesRunning_ == 0) setRefreshingModels(false);
    };
    listings_.start(
        [engine = &inferenceEngine_, context = &context_, kind,
         endpoint](const VexaAsyncTask::Run& run) {
            // A synchronous D-Bus call to the keyring: here, not on the main thread.
            return engine->listModels(kind, endpoint, context->readAPIKey(kind), run.stopToken());
        },
        [this, silent, kind, refresh, isCurrent, ended](const std::vector<LumoModelInfo>& models) {
            if (isCurrent()) {
                publishedRefresh_ = refresh;
                setDiscoveredModels(models);
                setEndpointReachable(true);
                // An empty list still counts as a reachable endpoint, but leaves the selected
                // model and the arena as they are.
                if (!models.empty()) {
                    const std::string& selected = context_.settings.selectedModel;
                    const bool listed = std::any_of(
                        models.begin(), models.end(),
                        [&](const LumoModelInfo& model) { return model.name == selected; });
                    // A selected model that the provider lists is kept; otherwise the first one
                    // takes its place. With "a" selected and "b", "c" listed, "b" becomes selected
                    // and the arena is offered "b" and "c"; with "b" alone it is offered "b"
                    // twice.
                    if (!listed) {
                        context_.updateSettings([&](LumoSettings& settings) {
                            settings.selectedModel = models.front().name;
                        });
                    }
                    emit arenaModelsProposed(models.front().name, models.size() > 1
                                                                      ? models[1].name
                                                                      : models.front().name);
                }
                emit gatewayContextChanged();
                if (!silent) {
                    const std::string count = std::to_string(models.size());
                    const std::string name(shortName(kind));
                    context_.showToast(vexaText("Found " + count + " model(s) on " + name,
                                                name + " üzerinde " + count + " model bulundu",
                                                context_.language()),
                                       false);
                }
            }
            // Outside the isCurrent test on purpose: a stale listing publishes nothing but must
            // still be counted down.
            ended();
        },
        [this, silent, kind, refresh, isCurrent, ended](const std::exception_ptr& error) {
            if (isCurrent()) {
                // A failure takes its number as well, so an older listing that succeeds later
                // cannot bring back its models. The list is emptied, while the selected model in
                // the settings stays.
                publishedRefresh_ = refresh;
                setDiscoveredModels({});
                setEndpointReachable(false);
                if (!silent) {
                    const std::string name(shortName(kind));
                    const std::string description = vexaUserText(error, context_.language());
                    context_.showToast(vexaText("Could not reach " + name + ": " + description,
                                                name + " bağlantısı kurulamadı: " + description,
                                                context_.language()),
                                       true);
                }
            }
            ended();
        });
}

void LumoStudioModels::selectProvider(LumoProviderKind kind) {
    context_.updateSettings([&](LumoSettings& settings) {
        settings.selectedProvider = kind;
        // Leaves the lambda only, with the provider already set; the signal and the refresh below
        // still follow.
        if (kind != LumoProviderKind::trelvinCredits) return;
        // This view points into settings.selectedModel, so it must not be used once that string is
        // assigned; the assignment is therefore the last step.
        const std::string_view model = vexa_unicode::trimmed(settings.selectedModel);
        const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
        const bool isLocalTag =
            std::any_of(catalog.begin(), catalog.end(),
                        [&](const LumoCatalogEntry& entry) { return entry.ollamaTag == model; });
        // The colon catches tags outside the catalog, such as "name:7b", and the catalog test
        // catches listed tags without a colon. A plain name found in neither way is kept.
        if (model.empty() || isLocalTag || model.find(':') != std::string_view::npos)
            settings.selectedModel = "trelvin-auto";
    });
    // updateSettings saves only a real change; the hand-over happens either way.
    emit gatewayContextChanged();
    // Must come after updateSettings, since the listing copies the provider and endpoint as it
    // starts. Its result may still replace the model if the provider does not list it.
    refreshLocalModels(true);
}

void LumoStudioModels::selectProvider(const QString& providerRaw) {
    if (const auto kind = provider(providerRaw)) selectProvider(*kind);
}

void LumoStudioModels::selectProviderAndModel(LumoProviderKind kind, std::string_view rawModel,
                                              const std::optional<std::string>& endpointOverride) {
    const std::string model(vexa_unicode::trimmed(rawModel));
    if (model.empty()) return;
    context_.updateSettings([&](LumoSettings& settings) {
        settings.selectedProvider = kind;
        // The override is stored for this provider before the refresh at the end, which therefore
        // already asks the new endpoint. Trimming serves the blank test; setEndpoint receives the
        // text as given.
        if (endpointOverride && !vexa_unicode::trimmed(*endpointOverride).empty())
            settings.setEndpoint(*endpointOverride, kind);
        settings.selectedModel = model;
    });
    emit gatewayContextChanged();
    const std::string name(shortName(kind));
    context_.showToast(vexaText("Active: " + name + " · " + model, "Aktif: " + name + " · " + model,
                                context_.language()),
                       false);
    refreshLocalModels(true);
}

void LumoStudioModels::selectProviderAndModel(const QString& providerRaw, const QString& model,
                                              const QString& endpointOverride) {
    const auto kind = provider(providerRaw);
    if (!kind) return;
    // An empty endpoint string, the QML way to say none, becomes an absent override; one of only
    // spaces passes through and is ignored by the other overload.
    selectProviderAndModel(*kind, model.toStdString(),
                           endpointOverride.isEmpty()
                               ? std::nullopt
                               : std::optional<std::string>(endpointOverride.toStdString()));
}

// Needs no new listing, because the provider and endpoint are unchanged. The choice lasts until a
// listing arrives that has models but not this one; refreshLocalModels then selects the first.
void LumoStudioModels::selectModel(const QString& modelText) {
    const std::string model = modelText.toStdString();
    context_.updateSettings([&](LumoSettings& settings) { settings.selectedModel = model; });
    emit gatewayContextChanged();
    context_.showToast(
        vexaText("Active model: " + model, "Aktif model: " + model, context_.language()), false);
}

void LumoStudioModels::pullOllamaModel(const QString& tagText) {
    const std::string tag = tagText.toStdString();
    // Must come before setActivePull, as it logs the cancelled download by the tag that is about
    // to be overwritten.
    cancelRunningPull();
    const VexaLanguage language = context_.language();
    // Shown until the engine reports its first progress.
    setActivePull(tag, LumoPullProgress{.status = vexaText("Connecting to Ollama…",
                                                           "Ollama'ya bağlanılıyor…", language)});
    pull_.start(
        [this, engine = &inferenceEngine_, tag,
         endpoint =
             context_.settings.endpoint(LumoProviderKind::ollama)](const VexaAsyncTask::Run& run) {
            // Blocks the worker until the download ends, which is what lets the progress callback
            // hold run by reference.
            engine->pullOllamaModel(
                tag, endpoint,
                [this, tag, &run](const LumoPullProgress& progress) {
                    // Progress arrives on the worker, so it is copied and posted to the main
                    // thread, where the members and signals belong.
                    run.post([this, tag, progress] { setActivePull(tag, progress); });
                },
                run.stopToken());
        },
        [this, tag] {
            setActivePull(std::nullopt, std::nullopt);
            context_.logger.info("Pulled Ollama model " + tag, "models");
            context_.showToast(
                vexaText("Model ready: " + tag, "Model hazır: " + tag, context_.language()), false);
            // A listing asks the selected provider, so with another one selected it would not show
            // the new model.
            if (context_.settings.selectedProvider == LumoProviderKind::ollama)
                refreshLocalModels(true);
        },
        [this, tag](const std::exception_ptr& error) {
            setActivePull(std::nullopt, std::nullopt);
            const std::string description = vexaUserText(error, context_.language());
            context_.logger.error("Could not pull Ollama model " + tag + ": " + description,
                                  "models");
            context_.showToast(description, true);
        });
}

void LumoStudioModels::cancelOllamaPull() {
    // The log line needs the tag, so the fields are cleared afterwards. They have to be cleared
    // here, since a cancelled download's own end callbacks do not run.
    cancelRunningPull();
    setActivePull(std::nullopt, std::nullopt);
}

void LumoStudioModels::cancelRunningPull() {
    pull_.cancel();
    // The tag stays set from the start of a pull to its end, so it names the one cancelled.
    if (activePullModelTag_)
        context_.logger.info("Cancelled the pull of Ollama model " + *activePullModelTag_,
                             "models");
}

void LumoStudioModels::deleteOllamaModel(const QString& nameText) {
    const std::string name = nameText.toStdString();
    // The list is not edited locally; the refresh after success fetches it anew. With Ollama
    // selected, that listing also moves the selection to its first model if the removed one was
    // selected.
    removals_.start(
        [engine = &inferenceEngine_, name,
         endpoint =
             context_.settings.endpoint(LumoProviderKind::ollama)](const VexaAsyncTask::Run& run) {
            engine->deleteOllamaModel(name, endpoint, run.stopToken());
        },
        [this, name] {
            context_.showToast(vexaText("Removed " + name, "Silindi: " + name, context_.language()),
                               false);
            refreshLocalModels(true);
        },
        [this](const std::exception_ptr& error) {
            context_.showToast(vexaUserText(error, context_.language()), true);
        });
}

void LumoStudioModels::saveAPIKey(std::string_view key, LumoProviderKind kind) {
    try {
        // The store is written first: if it throws, the cached states stay untouched and no change
        // signal goes out.
        secrets_.saveAPIKey(key, kind);
    } catch (const std::exception& error) {
        context_.showToast(vexaUserText(error, context_.language()), true);
        return;
    }
    // The store keeps the key trimmed and deletes a blank one.
    if (vexa_unicode::trimmed(key).empty()) {
        savedAPIKeys_.erase(kind);
    } else {
        savedAPIKeys_.insert(kind);
    }
    // Views can ask again at once, because the cache is already adjusted. The background read that
    // follows emits once more only if the keyring disagrees.
    emit keychainChanged();
    refreshSavedAPIKeys();
    emit gatewayContextChanged();
    context_.showToast(vexaPlatformText(VexaPlatformText::apiKeySavedToast, context_.language()),
                       false);
}

void LumoStudioModels::saveAPIKey(const QString& key, const QString& providerRaw) {
    if (const auto kind = provider(providerRaw)) saveAPIKey(key.toStdString(), *kind);
}

bool LumoStudioModels::hasSavedAPIKey(LumoProviderKind kind) const {
    return savedAPIKeys_.contains(kind);
}

bool LumoStudioModels::hasSavedAPIKey(const QString& providerRaw) const {
    const auto kind = provider(providerRaw);
    return kind && hasSavedAPIKey(*kind);
}

void LumoStudioModels::refreshSavedAPIKeys() {
    // A read begun before a save or removal would bring back the state before it.
    savedKeyReads_.cancel();
    savedKeyReads_.start(
        [context = &context_](const VexaAsyncTask::Run& run) {
            std::set<LumoProviderKind> saved;
            for (const auto& [kind, raw] : VexaRawValueTable<LumoProviderKind>::entries) {
                // A stale read's states are dropped anyway: no more calls for them.
                if (run.stopToken().stop_requested()) break;
                if (readHasSavedAPIKey(*context, kind)) saved.insert(kind);
            }
            return saved;
        },
        [this](std::set<LumoProviderKind> saved) {
            // The whole set is compared and swapped at once, so one signal covers changes for
            // several providers.
            if (saved == savedAPIKeys_) return;
            savedAPIKeys_ = std::move(saved);
            emit keychainChanged();
        },
        // The keyring did not answer: the states stay as they were known.
        [](const std::exception_ptr&) {});
}

void LumoStudioModels::checkSavedAPIKey(LumoProviderKind kind, QObject* receiver,
                                        std::function<void(bool)> then) {
    savedKeyChecks_.cancel();
    savedKeyChecks_.start(
        [context = &context_, kind](const VexaAsyncTask::Run&) {
            return readHasSavedAPIKey(*context, kind);
        },
        [receiver = QPointer<QObject>(receiver), then = std::move(then)](bool saved) {
            // The QPointer turns null when the receiver is destroyed, so `then` may use it without
            // a check. Callers must cope with `then` never being called: after a failed read, a
            // newer check or a lost receiver.
            if (receiver) then(saved);
        },
        // Unanswered, the decision is not taken: nothing is switched.
        [](const std::exception_ptr&) {});
}

void LumoStudioModels::clearAPIKey(LumoProviderKind kind) {
    // Deleting comes before the new read; a read begun earlier could still find the key and put it
    // back into savedAPIKeys_.
    secrets_.deleteAPIKey(kind);
    savedAPIKeys_.erase(kind);
    emit keychainChanged();
    refreshSavedAPIKeys();
    emit gatewayContextChanged();
    context_.showToast(vexaPlatformText(VexaPlatformText::apiKeyRemovedToast, context_.language()),
                       false);
}

void LumoStudioModels::clearAPIKey(const QString& providerRaw) {
    if (const auto kind = provider(providerRaw)) clearAPIKey(*kind);
}
