/*
 * Moves state between the studio and the gateway server in both directions. Outward, a snapshot
 * built from the settings and the other areas' readers is handed over at once, and again if a
 * background read brings a different key. Inward, the server's log callback puts each request into
 * a shared inbox and queues a take on the main thread, where two single-shot timers limit how
 * often the request list and the tile are updated. Requests reach the list this way once
 * configureGatewayCallbacks has run.
 */
#include "LumoStudioGateway.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <iterator>
#include <utility>

#include "LumoGatewayRules.hpp"
#include "LumoStudioItems.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

// The base is initialised first, so the owner is read from `context` before it is moved away. The
// port below therefore comes from `context_`, not from the moved parameter.
LumoStudioGateway::LumoStudioGateway(LumoStudioAreaContext context, SuiteAIGatewayServer& server,
                                     AreaReaders readers,
                                     std::function<void()> publishLiveSuiteTile)
    : QObject(&context.owner),
      context_(std::move(context)),
      gatewayServer_(server),
      readers_(std::move(readers)),
      publishLiveSuiteTile_(std::move(publishLiveSuiteTile)),
      boundPort_(context_.settings.gatewayPort) {
    // The rows are refilled from `recentLogs_` by the object's own signal, so the list has to be
    // complete before the signal is emitted. Qt calls slots in the order they were connected, so
    // listeners that connect later find the rows already updated.
    connect(this, &LumoStudioGateway::requestsChanged, this,
            [this] { recentLogRows_.show<LumoGatewayRequestLogItem>(recentLogs_); });
    requestsPace_.setSingleShot(true);
    requestsPace_.setInterval(kRequestsPace);
    connect(&requestsPace_, &QTimer::timeout, this, &LumoStudioGateway::takeRecordedRequests);
    tilePace_.setSingleShot(true);
    tilePace_.setInterval(kTilePace);
    // The debt is cleared before publishing, and publishing starts the timer again. When nothing
    // is owed the timer stays stopped, and the next request publishes without waiting.
    connect(&tilePace_, &QTimer::timeout, this, [this] {
        if (std::exchange(tileOwed_, false)) publishTileWithinPace();
    });
}

void LumoStudioGateway::takeSettingsChange() {
    // The flag is set by the first successful start and stays set after a stop, so from then on a
    // changed port setting shows only once a later start has bound it.
    if (!hasStarted_)
        setGatewayBoundPort(static_cast<std::uint16_t>(context_.settings.gatewayPort));
}

void LumoStudioGateway::setGatewayRunning(bool running) {
    if (running == isRunning_) return;
    isRunning_ = running;
    emit isGatewayRunningChanged();
}

void LumoStudioGateway::setGatewayBoundPort(std::uint16_t port) {
    if (port == boundPort_) return;
    boundPort_ = port;
    emit gatewayBoundPortChanged();
}

void LumoStudioGateway::setLastError(std::optional<std::string> error) {
    if (error == lastError_) return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

QVariant LumoStudioGateway::lastErrorValue() const { return lumo_qt::optionalText(lastError_); }

void LumoStudioGateway::recordRequest(const LumoGatewayRequestLog& log, std::int64_t count) {
    showRequests({log}, count);
    // Goes around `tilePace_`: the timer is not started, and a publish already owed still follows.
    publishLiveSuiteTile_();
}

void LumoStudioGateway::showRequests(std::vector<LumoGatewayRequestLog> newestFirst,
                                     std::int64_t count) {
    requestCount_ = count;
    // Both sizes are capped so the sum cannot pass 40 and the subtraction cannot wrap. With 3 new
    // requests and 40 held, 37 old ones are kept; with 40 or more new ones, none are.
    newestFirst.resize(std::min(newestFirst.size(), kMaxRecentLogs));
    const std::size_t kept = std::min(recentLogs_.size(), kMaxRecentLogs - newestFirst.size());
    newestFirst.insert(newestFirst.end(), std::make_move_iterator(recentLogs_.begin()),
                       std::make_move_iterator(recentLogs_.begin() + kept));
    // Replaces the old vector, whose first `kept` entries have just been moved from and must not
    // be read again.
    recentLogs_ = std::move(newestFirst);
    emit requestsChanged();
}

// Runs from the queued call after a quiet spell, then from the timer for as long as each take
// finds something. A burst lasting 50 ms is thus shown in a handful of updates instead of one per
// request.
void LumoStudioGateway::takeRecordedRequests() {
    auto batch = recorded_->take();
    if (!batch) return;  // quiet again: the next record asks anew
    showRequests(std::move(batch->logs), batch->count);
    publishTileWithinPace();
    requestsPace_.start();
}

void LumoStudioGateway::publishTileWithinPace() {
    // However many calls arrive while the timer runs, they leave one flag and so cost one publish
    // when it ends.
    if (tilePace_.isActive()) {
        tileOwed_ = true;
        return;
    }
    publishLiveSuiteTile_();
    tilePace_.start();
}

namespace {

// What a request's collection selector is matched against: a collection's id and name. Their
// documents, thousands of records in a large knowledge base, would be copied on the main thread
// at every change and held for as long as the snapshot lives.
std::vector<LumoRAGCollection> namesOf(const std::vector<LumoRAGCollection>& collections) {
    std::vector<LumoRAGCollection> named;
    named.reserve(collections.size());
    for (const LumoRAGCollection& collection : collections) {
        named.push_back({.id = collection.id, .name = collection.name});
    }
    return named;
}

}  // namespace

// Reads the settings and the other areas on the calling thread and copies what it needs. The key
// is taken only if it was read for the provider now selected; after a switch it stays empty until
// the new read returns, so one provider's key is not paired with another's endpoint.
LumoGatewayRuntimeContext LumoStudioGateway::buildGatewayContext() const {
    const LumoSettings& settings = context_.settings;
    LumoGatewayRuntimeContext context{
        .provider = settings.selectedProvider,
        .endpoint = settings.endpoint(settings.selectedProvider),
        .apiKey = readKey_ && readKey_->first == settings.selectedProvider ? readKey_->second
                                                                           : std::nullopt,
        .defaultModel = settings.selectedModel,
        .systemPrompt = settings.systemPrompt,
        .temperature = settings.temperature,
        .topP = settings.topP,
        .maxTokens = settings.maxTokens,
        .injectActiveRAG = settings.gatewayInjectActiveRAG,
        .ragTopK = settings.ragTopK,
        .collections = namesOf(readers_.collections()),
        .searchIndex = readers_.searchIndex(),
    };
    for (const LumoModelInfo& model : readers_.discoveredModels())
        context.availableModelNames.push_back(model.name);
    // Keeps the list from being empty before any model has been discovered: the selected model
    // then stands in as its one entry.
    if (context.availableModelNames.empty())
        context.availableModelNames.push_back(settings.selectedModel);
    if (const LumoConversation* conversation = readers_.selectedConversation())
        context.activeCollectionIDs.insert(conversation->activeCollectionIDs.begin(),
                                           conversation->activeCollectionIDs.end());
    return context;
}

void LumoStudioGateway::syncGatewayContext() {
    // Handed over before the key read begins, so changed settings apply without waiting for the
    // keyring.
    gatewayServer_.updateContext(
        std::make_shared<const LumoGatewayRuntimeContext>(buildGatewayContext()));
    const LumoProviderKind provider = context_.settings.selectedProvider;
    // Drops a read still under way for the earlier state, so that its result does not arrive after
    // the newer one.
    keyRead_.cancel();
    keyRead_.start(
        // A synchronous D-Bus call to the keyring: here, not on the main thread.
        [context = &context_, provider](const VexaAsyncTask::Run&) {
            return context->readAPIKey(provider);
        },
        [this, provider](std::optional<std::string> key) {
            const auto read = std::make_pair(provider, std::move(key));
            // An unchanged key needs no second handover, since the snapshot built above already
            // carried it.
            if (read == readKey_) return;
            // Stored before the checks below, so a snapshot built later has the key even if this
            // one is not updated.
            readKey_ = read;
            // The snapshot served now, which a later change may have replaced, with the key.
            const auto served = gatewayServer_.context();
            if (!served || served->provider != provider || served->apiKey == read.second) return;
            // Works on a copy, because requests may still be reading the served snapshot, which is
            // shared as const.
            auto keyed = std::make_shared<LumoGatewayRuntimeContext>(*served);
            keyed->apiKey = read.second;
            gatewayServer_.updateContext(std::move(keyed));
        },
        // A read finds no key rather than fail; the snapshot keeps the one it has.
        [](const std::exception_ptr&) {});
}

void LumoStudioGateway::configureGatewayCallbacks() {
    syncGatewayContext();
    // The callback owns a share of the inbox and holds no bare `this`, so a record arriving during
    // teardown still has somewhere to go.
    gatewayServer_.setLogCallback([self = QPointer<LumoStudioGateway>(this), recorded = recorded_](
                                      const LumoGatewayRequestLog& log, std::int64_t count) {
        if (!recorded->put(log, count)) return;  // a take is on its way already
        // Queued on the application, which outlives this object: `self` is only looked at
        // on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) self->takeRecordedRequests();
            },
            Qt::QueuedConnection);
    });
}

void LumoStudioGateway::startGateway() {
    setLastError(std::nullopt);
    // Comes before the server starts, so that the first request already meets current settings.
    syncGatewayContext();
    const VexaLanguage language = context_.language();
    std::uint16_t port = 0;
    try {
        port = gatewayServer_.start(static_cast<std::uint16_t>(context_.settings.gatewayPort));
    } catch (const std::exception& error) {
        const std::string description = vexaUserText(error, language);
        setGatewayRunning(false);
        setLastError(description);
        context_.logger.error("Gateway start failed: " + description, "gateway");
        context_.showToast(description, true);
        return;
    }
    // Set before updateSettings, whose change can lead to takeSettingsChange. Otherwise that would
    // put the configured port, say 0, back over the one actually bound.
    hasStarted_ = true;
    setGatewayBoundPort(port);
    setGatewayRunning(true);
    context_.updateSettings([](LumoSettings& settings) { settings.gatewayEnabled = true; });
    publishLiveSuiteTile_();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    context_.logger.info("Loopback Suite AI Gateway listening on " + gatewayBaseURLString(),
                         "gateway");
    context_.showToast(vexaText("Loopback AI Gateway active on " + address,
                                "Yerel AI Ağ Geçidi aktif: " + address, language),
                       false);
}

// Leaves the bound port as it is, so the address shown and copied remains that of the last run.
// The next start asks for the settings' port again.
void LumoStudioGateway::stopGateway() {
    gatewayServer_.stop();
    setGatewayRunning(false);
    context_.updateSettings([](LumoSettings& settings) { settings.gatewayEnabled = false; });
    publishLiveSuiteTile_();
    context_.logger.info("Loopback Suite AI Gateway stopped", "gateway");
}

void LumoStudioGateway::toggleGateway() {
    if (isRunning_) {
        stopGateway();
    } else {
        startGateway();
    }
}

std::string LumoStudioGateway::gatewayBaseURLString() const {
    return lumo_gateway::baseURL(static_cast<std::uint16_t>(boundPort_));
}

void LumoStudioGateway::copyGatewayEndpoint() {
    const std::string address = gatewayBaseURLString();
    QGuiApplication::clipboard()->setText(QString::fromStdString(address));
    context_.showToast(vexaText("Copied " + address, "Kopyalandı: " + address, context_.language()),
                       false);
}

void LumoStudioGateway::copyGatewayCurlSnippet() {
    // The port is the one shown, while the model is whatever the settings select at the time of
    // copying.
    QGuiApplication::clipboard()->setText(QString::fromStdString(lumo_gateway::curlSnippet(
        static_cast<std::uint16_t>(boundPort_), context_.settings.selectedModel)));
    context_.showToast(
        vexaText("Copied curl command", "curl komutu kopyalandı", context_.language()), false);
}
