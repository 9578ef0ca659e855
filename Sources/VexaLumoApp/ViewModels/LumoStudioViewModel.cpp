/*
 * Puts the studio together from its areas (settings, models, conversations, chat, vault, tools,
 * arena, gateway), which reach one another through the callbacks and signals wired here. The
 * stored data is read on a worker and handed to the areas on the main thread; start-up follows
 * once that read has ended and start-up has been asked for, in either order. Saves go through one
 * writer, and their outcomes come back as log lines and notices. The settings record is shared
 * state: updateSettings replaces it, tells the listeners, then saves it. Toasts, the live tile and
 * a periodic refresh also run from here.
 */
#include "LumoStudioViewModel.hpp"

#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <utility>

#include "LumoLiveTileRules.hpp"
#include "LumoToastRules.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaInterfaceLocale.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaFileManagerReveal.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

// Called twice by the constructor, so the studio and the gateway server each get an engine of
// their own. The environment is taken by const reference, which leaves its parts in place for the
// second call.
StreamingInferenceEngine makeEngine(const LumoStudioViewModel::Environment& environment) {
    return StreamingInferenceEngine(environment.transport, environment.accountToken,
                                    environment.onBillingUpdate);
}

// Settings as their full initializer keeps them: numbers within their ranges.
LumoSettings normalized(const LumoSettings& settings) {
    // Every field has to be handed on here: updateSettings stores what this returns, so a field
    // left out would lose its value at each change of any setting.
    return LumoSettings(settings.selectedProvider, settings.endpoints, settings.selectedModel,
                        settings.temperature, settings.topP, settings.maxTokens,
                        settings.systemPrompt, settings.ragTopK, settings.ragChunkChars,
                        settings.ragChunkOverlap, settings.gatewayEnabled, settings.gatewayPort,
                        settings.gatewayInjectActiveRAG, settings.startInMenuBarOnly,
                        settings.hideDockIcon, settings.language);
}

}  // namespace

LumoStudioViewModel* LumoStudioViewModel::create(QQmlEngine*, QJSEngine*) {
    return VexaQmlSingleton<LumoStudioViewModel>::instance();
}

// Several callbacks name areas through `this`, such as `grounding_`, which asks `vault_` for its
// index. They look the area up when called, so an area can be given a way to one constructed after
// it, provided that it does not call it while it is itself being constructed.
LumoStudioViewModel::LumoStudioViewModel(Environment environment, QObject* parent)
    : QObject(parent),
      logger_(environment.logger != nullptr ? *environment.logger
                                            : VexaAppLogger::shared("VexaLumo")),
      telemetryBus_(environment.telemetryBus ? *environment.telemetryBus
                                             : VexaSuiteTelemetryBus::shared()),
      store_(environment.dataFolder),
      testHookBeforeReadingAPIKey_(std::move(environment.testHookBeforeReadingAPIKey)),
      inferenceEngine_(makeEngine(environment)),
      gatewayServer_(std::make_unique<SuiteAIGatewayServer>(makeEngine(environment), ragEngine_)),
      streamBuffer_(this),
      settingsRecord_(store_.settings().loadSettings()),
      grounding_{
          .whenBuilt = [this](std::function<void()> step) { vault_.whenBuilt(std::move(step)); },
          .searchIndex = [this] { return vault_.sharedSearchIndex(); },
          .engine = ragEngine_,
          .settings = settingsRecord_,
          .store = store_.rag(),
          .onUnreadable =
              [this](const lumo_rag_search::Unreadable& unreadable) {
                  vault_.takeUnreadable(unreadable);
              }},
      settings_(areaContext_, [this] { persistSettings(); }),
      models_(areaContext_, store_.secrets(), memoryEngine_, telemetryBus_, inferenceEngine_),
      conversations_(areaContext_, streamBuffer_, [this] { persistConversations(); }),
      chat_(areaContext_, streamBuffer_, inferenceEngine_, conversations_, grounding_,
            [this] { publishLiveSuiteTile(); }),
      quickAsk_(areaContext_, streamBuffer_, inferenceEngine_, conversations_, grounding_),
      vault_(
          areaContext_, store_.rag(), ragEngine_, conversations_,
          [this] { persistConversations(); },
          std::move(environment.testHookBeforeBuildingRAGIndex)),
      tools_(areaContext_, store_.tools(), store_.secrets(), mcpEngine_, telemetryBus_),
      arena_(areaContext_, store_.arena(), streamBuffer_, inferenceEngine_),
      gateway_(areaContext_, *gatewayServer_,
               {.collections = [this]() -> const std::vector<LumoRAGCollection>& {
                    // The spelled-out return type matters: without it the lambda would return a
                    // copy of the whole list instead of a reference to the vault's own.
                    return vault_.ragCollections();
                },
                .searchIndex = [this] { return vault_.sharedSearchIndex(); },
                .discoveredModels = [this]() -> const std::vector<LumoModelInfo>& {
                    return models_.discoveredModels();
                },
                .selectedConversation = [this] { return conversations_.selectedConversation(); }},
               [this] { publishLiveSuiteTile(); }),
      indexLinkPrompt_(areaContext_, [this](const std::filesystem::path& target) {
          // With neither a collection nor a chat given, the target goes into a new collection,
          // which is attached to the chat selected when the run's result arrives.
          vault_.indexFolderOrFiles({target});
      }) {
    // Wired before the read below is started, so that signals raised while the areas take their
    // data find their receivers.
    connectAreas();
    // Unless the environment wants to ask for start-up itself, it counts as asked already, and
    // endDataLoad runs it as soon as the read has ended.
    startUpAsked_ = !environment.startUpWhenAsked;
    // A reveal that neither a file manager nor an opener could do is said, not dropped. The
    // reveal's thread only queues the news; removing the reporter waits for a call under way.
    vexa_file_manager::installFailureReporter([this](const std::filesystem::path& shown) {
        // With `this` as the context, Qt drops the queued call if the studio is destroyed before
        // it runs.
        QMetaObject::invokeMethod(
            this, [this, shown] { reportUnshownFile(shown); }, Qt::QueuedConnection);
    });
    // The notices, the link's question and what Qt's own controls format (a file dialog's
    // dates and sizes) follow the interface language.
    QLocale::setDefault(vexaInterfaceLocale(settingsRecord_.language, QLocale::system()));
    connect(
        &settings_, &LumoStudioSettings::changed, this,
        [this, shown = settingsRecord_.language]() mutable {
            // `shown` keeps the language last applied. Going from English to Turkish, the exchange
            // yields English and stores Turkish, so the work below is done; a later change of the
            // temperature yields Turkish, equal to the record, and stops here.
            if (std::exchange(shown, settingsRecord_.language) == settingsRecord_.language) return;
            QLocale::setDefault(vexaInterfaceLocale(settingsRecord_.language, QLocale::system()));
            emit dataNotices_.changed();
            emit indexLinkPrompt_.changed();
        });
    toastTimer_.setSingleShot(true);
    toastTimer_.setInterval(kToastLifetime);
    connect(&toastTimer_, &QTimer::timeout, this, &LumoStudioViewModel::clearToast);

    // The first pass comes one interval after start, never at once.
    refreshTimer_.setInterval(kRefreshInterval);
    connect(&refreshTimer_, &QTimer::timeout, this, &LumoStudioViewModel::refreshTick);
    refreshTimer_.start();

    // The read is held back only when both flags are set; startUp then begins it. The optional
    // holds a value even when the hook inside is empty, and it is that value, not the hook, that
    // marks a read as waiting.
    if (environment.readDataWhenAsked && environment.startUpWhenAsked) {
        heldDataRead_ = std::move(environment.testHookBeforeReadingData);
    } else {
        loadStoredData(std::move(environment.testHookBeforeReadingData));
    }
}

// The gateway stops and joins its connections before the engines it routes to go.
LumoStudioViewModel::~LumoStudioViewModel() {
    // The reporter captures `this`, so it goes first, while everything it could reach still
    // exists.
    vexa_file_manager::installFailureReporter(nullptr);
    gatewayServer_.reset();
    // Queued writes hold a pointer to `store_` and report through `saveOutcomes_`. Waiting here
    // keeps both alive until the last write is done, and lets a change made just before quitting
    // reach its file.
    writer_.waitUntilWritten();
}

LumoStudioAreaContext LumoStudioViewModel::makeAreaContext() {
    return {
        .owner = *this,
        .logger = logger_,
        .settings = settingsRecord_,
        .updateSettings =
            [this](const std::function<void(LumoSettings&)>& change) { updateSettings(change); },
        .showToast = [this](std::string message,
                            bool isError) { showToast(std::move(message), isError); },
        .saveLoggingFailure =
            [this](std::string_view fileName, std::string_view failurePrefix,
                   std::function<void()> save, std::string_view category) {
                saveLoggingFailure(fileName, failurePrefix, std::move(save), category);
            },
        .readAPIKey = [this](LumoProviderKind provider) { return readAPIKey(provider); },
    };
}

// The areas do not call each other for these: one emits a request, and the connection made here
// carries it to the area that fulfils it.
void LumoStudioViewModel::connectAreas() {
    connect(&settings_, &LumoStudioSettings::changed, &gateway_,
            &LumoStudioGateway::takeSettingsChange);
    connect(&settings_, &LumoStudioSettings::hideDockIconChanged, this,
            &LumoStudioViewModel::hideDockIconChanged);
    connect(&conversations_, &LumoStudioConversations::chatWorkspaceRequested, this,
            [this] { setSelectedTab(LumoStudioTab::chat); });
    connect(&conversations_, &LumoStudioConversations::stopStreamingRequested, &chat_,
            &LumoStudioChat::stopStreaming);
    connect(&conversations_, &LumoStudioConversations::composerPrefixRequested, &chat_,
            [this](const std::string& prefix) { chat_.prefixComposerText(prefix); });
    connect(&models_, &LumoStudioModels::arenaModelsProposed, &arena_,
            [this](const std::string& modelA, const std::string& modelB) {
                arena_.setModels(modelA, modelB);
            });
    connect(&quickAsk_, &LumoStudioQuickAsk::openStudioRequested, this,
            &LumoStudioViewModel::openStudioRequested);
    // Conversations, models and vault all feed the gateway's context, so a change in any of the
    // three syncs it. Settings reach it through takeSettingsChange and persistSettings.
    connect(&conversations_, &LumoStudioConversations::gatewayContextChanged, &gateway_,
            &LumoStudioGateway::syncGatewayContext);
    connect(&models_, &LumoStudioModels::gatewayContextChanged, &gateway_,
            &LumoStudioGateway::syncGatewayContext);
    connect(&vault_, &LumoStudioVault::gatewayContextChanged, &gateway_,
            &LumoStudioGateway::syncGatewayContext);
    // A state the vault read anew (after a save, a reload, or files that let it down) may have
    // met a file that does not load: told where the other data files' problems are.
    connect(&vault_, &LumoStudioVault::collectionsChanged, this,
            &LumoStudioViewModel::noticeStoreProblems);
    // A grounded gateway request whose index the files let down is answered from them read
    // anew, on the gateway's thread; the vault is told on the main thread and reads them too.
    // Requests that meet the damage together, and the vault's own searches, share one read.
    gatewayServer_->setSearchIndexRecovery(lumo_rag_search::distrustThenReadAnew(
        store_.rag(), lumo_rag_search::sharedViewReadAnew(store_.rag()),
        [vault =
             QPointer<LumoStudioVault>(&vault_)](const lumo_rag_search::Unreadable& unreadable) {
            // Posted to the application object, since the vault may be going away while the
            // gateway's thread is here. The QPointer is looked at only on the main thread, where
            // the vault lives, and is null once the vault is gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [vault, unreadable] {
                    if (vault) vault->takeUnreadable(unreadable);
                },
                Qt::QueuedConnection);
        }));
}

double LumoStudioViewModel::toastY(double areaHeight, double toastHeight, double inputBandHeight,
                                   double topInset) const {
    return lumo_toast::toastY(areaHeight, toastHeight, inputBandHeight, topInset);
}

void LumoStudioViewModel::reportUnshownFile(const std::filesystem::path& shown) {
    const std::string path = shown.string();
    logger_.warn("Could not show " + path + " in a file manager", "storage");
    // The whole path: with no file manager, the user goes there by hand.
    showToast(vexaText("Could not show " + path + " in a file manager",
                       path + " dosya yöneticisinde gösterilemedi", language()),
              true);
}

// The change is made on a copy, brought into range and only then compared. A value beyond its
// range that is brought back to the one already held therefore counts as no change: nothing is
// emitted and nothing saved.
void LumoStudioViewModel::updateSettings(const std::function<void(LumoSettings&)>& change) {
    LumoSettings changed = settingsRecord_;
    change(changed);
    changed = normalized(changed);
    if (changed == settingsRecord_) return;
    settingsRecord_ = std::move(changed);
    // Emitted after the record is replaced, because listeners such as the language handler in the
    // constructor read `settingsRecord_` rather than an argument.
    emit settings_.changed();
    persistSettings();
}

// Returning on an equal value, here and in the two setters below, keeps a view that writes back
// what it was just told from setting off another signal.
void LumoStudioViewModel::setSelectedTab(LumoStudioTab tab) {
    if (tab == selectedTab_) return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

void LumoStudioViewModel::setSettingsPresented(bool presented) {
    if (presented == isSettingsPresented_) return;
    isSettingsPresented_ = presented;
    emit isSettingsPresentedChanged();
}

void LumoStudioViewModel::setTemplatePickerFocused(bool focused) {
    if (focused == isTemplatePickerFocused_) return;
    isTemplatePickerFocused_ = focused;
    emit isTemplatePickerFocusedChanged();
}

// With no toast the QVariant is invalid, which QML sees as undefined rather than as an empty
// string.
QVariant LumoStudioViewModel::toastMessageValue() const {
    return toastMessage_ ? QVariant(QString::fromStdString(*toastMessage_)) : QVariant();
}

void LumoStudioViewModel::persistSettings() {
    // The settings are captured by value, so the write stores them as they were at this call even
    // if they change before its turn comes.
    saveLoggingFailure(lumo_data_files::kSettings,
                       "Failed to save settings: ", [store = &store_, settings = settingsRecord_] {
                           store->settings().saveSettings(settings);
                       });
    // The gateway is synced without waiting for the write, so it follows the new settings even
    // when saving them fails.
    gateway_.syncGatewayContext();
}

void LumoStudioViewModel::persistConversations() {
    // Saved now, the list would replace the stored conversations with what was made since.
    if (!conversations_.holdsStored()) {
        // However many saves are asked for before the stored list is in, takeStoredData makes one
        // for them all. After a failed read the flag just stays set, and the file is left as it
        // is.
        conversationsSaveWaits_ = true;
        return;
    }
    // Shared records: the writer reads them while the list here changes on.
    saveLoggingFailure(lumo_data_files::kConversations, "Failed to save conversations: ",
                       [store = &store_, snapshot = conversations_.snapshot()] {
                           store->conversations().saveSharedConversations(snapshot);
                       });
}

void LumoStudioViewModel::saveLoggingFailure(std::string_view fileName,
                                             std::string_view failurePrefix,
                                             std::function<void()> save,
                                             std::string_view category) {
    // The name, prefix and category arrive as views that may end with the caller, so they are
    // copied into strings for the callback, which can run after this method has returned.
    writer_.write(
        std::string(fileName), std::move(save),
        [this, fileName = std::string(fileName), prefix = std::string(failurePrefix),
         category = std::string(category)](std::exception_ptr error) {
            // The outcome is posted rather than dealt with inside the writer's callback, since
            // takeSaveOutcome changes the notices that the views show.
            saveOutcomes_.post([=, this] { takeSaveOutcome(fileName, prefix, category, error); });
        });
}

void LumoStudioViewModel::takeSaveOutcome(const std::string& fileName, const std::string& prefix,
                                          const std::string& category,
                                          const std::exception_ptr& error) {
    // A null `error` means that the save succeeded; the store's problems are looked at in both
    // cases.
    if (error) {
        const std::string reason = vexaUserText(error, VexaLanguage::en);
        logger_.error(prefix + reason, category);
        dataNotices_.raise({.kind = LumoDataFileNotice::Kind::unsaved,
                            .file = store_.baseDirectory() / fileName,
                            .reason = reason});
    }
    // A save moves an unreadable file aside first.
    noticeStoreProblems();
}

// Runs after the data load, after each save's outcome and at each collectionsChanged of the vault,
// so it works from the store's full list of problems each time instead of from what is new.
void LumoStudioViewModel::noticeStoreProblems() {
    const std::vector<LumoDataFileProblem> problems = store_.loadProblems();
    // The knowledge base is read again whenever its files change: one that loads now holds
    // nothing the notice need tell of any longer.
    for (const std::string_view name :
         {lumo_data_files::kRAGCollections, lumo_data_files::kRAGChunks}) {
        // Each of the two files is judged alone. If the collections load again while the chunks
        // still do not, only the collections' notice is withdrawn here, and the chunks' one is
        // raised again below.
        if (std::none_of(problems.begin(), problems.end(), [&](const LumoDataFileProblem& problem) {
                return problem.fileName == name;
            })) {
            dataNotices_.withdrawUnreadable(store_.baseDirectory() / name);
        }
    }
    for (const LumoDataFileProblem& problem : problems) {
        const std::filesystem::path file = store_.baseDirectory() / problem.fileName;
        // `movedTo` tells the cases apart: when set, the file was put aside and the notice says
        // where; otherwise it still lies in its place and the notice gives the reason it could not
        // be read.
        if (problem.movedTo) {
            dataNotices_.raise({.kind = LumoDataFileNotice::Kind::movedAside,
                                .file = file,
                                .movedTo = problem.movedTo});
        } else {
            dataNotices_.raise({.kind = LumoDataFileNotice::Kind::unreadable,
                                .file = file,
                                .reason = problem.detail});
        }
    }
}

void LumoStudioViewModel::showToast(std::string message, bool isError) {
    toastMessage_ = std::move(message);
    toastIsError_ = isError;
    // Restarting drops the older toast's timer: the new one lives its full time.
    toastTimer_.start();
    // Emitted even for the same text again, unlike the setters above: the error flag may differ,
    // and the toast's time has started anew.
    emit toastChanged();
}

void LumoStudioViewModel::showToast(const QString& message, bool isError) {
    showToast(message.toStdString(), isError);
}

// The timer is not stopped here. If the toast is cleared early, the timer either fires later,
// finds no message and does nothing, or is restarted by the next toast.
void LumoStudioViewModel::clearToast() {
    if (!toastMessage_) return;
    toastMessage_.reset();
    emit toastChanged();
}

// Takes one snapshot of stream, gateway and settings and lets tileFor decide whether it is worth a
// tile.
void LumoStudioViewModel::publishLiveSuiteTile() {
    const LumoLiveTileState state{
        .isStreaming = streamBuffer_.isStreaming(),
        .liveTokensPerSecond = streamBuffer_.liveTokensPerSecond(),
        .activeModelName = streamBuffer_.activeModelName(),
        .isGatewayRunning = gateway_.isGatewayRunning(),
        .gatewayBoundPort = static_cast<std::uint16_t>(gateway_.gatewayBoundPort()),
        .selectedModel = settingsRecord_.selectedModel,
        .gatewayRequestCount = gateway_.gatewayRequestCount(),
        .language = settingsRecord_.language,
    };
    const std::optional<VexaLiveActivityTile> tile = lumo_live_tile::tileFor(
        state, vexa_json::nowSeconds(), static_cast<std::int32_t>(getpid()));
    if (tile) {
        telemetryBus_.publishLiveTile(*tile, true);
    } else {
        // No tile for this state: the one published earlier is taken back, or it would go on
        // showing something that has ended.
        telemetryBus_.clearLiveTile(VexaSuiteApp::vexaLumo);
    }
    // Sent whether a tile was published or cleared, as the indicator has to follow both.
    emit statusIndicatorChanged();
}

// Runs on the worker of `dataLoad_` and touches nothing but the store it is given. If one of the
// four reads throws, none of the data is handed on, and the load ends as failed.
LumoStudioStoredData LumoStudioViewModel::readStoredData(LumoPersistenceStore& store) {
    return LumoStudioStoredData{
        .conversations = LumoStudioConversations::loadStored(store.conversations()),
        .vault = LumoStudioVault::loadStored(store.rag()),
        .mcpServers = store.tools().loadMCPServers(),
        .arenaHistory = store.arena().loadArenaHistory(),
    };
}

std::optional<std::string> LumoStudioViewModel::readAPIKey(LumoProviderKind provider) {
    if (testHookBeforeReadingAPIKey_) testHookBeforeReadingAPIKey_();
    return store_.secrets().loadAPIKey(provider);
}

void LumoStudioViewModel::loadStoredData(std::function<void()> testHookBeforeReadingData) {
    // A large knowledge base takes a while to read: meanwhile the window, the tray and the
    // single-instance socket keep answering. The result goes nowhere once the studio is gone.
    dataLoad_.start(
        [store = &store_,
         before = std::move(testHookBeforeReadingData)](const VexaAsyncTask::Run&) {
            if (before) before();
            return std::make_shared<LumoStudioStoredData>(readStoredData(*store));
        },
        [this](const std::shared_ptr<LumoStudioStoredData>& data) {
            takeStoredData(std::move(*data));
            // Both endings call endDataLoad, so the gateway's callbacks, start-up and the waiting
            // steps are not held up by a failed read. Only this path sets `isDataLoaded_`;
            // `dataLoadEnded_` is set by both.
            endDataLoad();
        },
        [this](const std::exception_ptr& error) {
            logLoadFailure(error);
            endDataLoad();
        });
}

void LumoStudioViewModel::logLoadFailure(const std::exception_ptr& error) {
    // Nothing stored is shown, and nothing is saved over the files, which may hold it all; the
    // rest of the app starts all the same.
    logger_.error("Failed to load the data files: " + vexaUserText(error, VexaLanguage::en),
                  "storage");
}

// Runs on the main thread. The areas get their data before `isDataLoaded_` is set and dataLoaded
// is emitted, so a listener finds all four filled.
void LumoStudioViewModel::takeStoredData(LumoStudioStoredData&& data) {
    conversations_.takeStored(std::move(data.conversations));
    vault_.takeStored(std::move(data.vault));
    tools_.takeStored(std::move(data.mcpServers));
    arena_.takeStored(std::move(data.arenaHistory));
    isDataLoaded_ = true;
    // The problems are logged here, once for the load; noticeStoreProblems only raises and
    // withdraws notices, since it runs again and again.
    for (const LumoDataFileProblem& problem : store_.loadProblems()) {
        logger_.warn(problem.detail, "storage");
    }
    noticeStoreProblems();
    if (const auto problem = VexaUserDefaults::standard().readProblem()) {
        logger_.warn(*problem, "storage");
        dataNotices_.raise({.kind = LumoDataFileNotice::Kind::unreadable,
                            .file = VexaUserDefaults::standard().filePath(),
                            .reason = *problem});
    }
    // The save that persistConversations held back is made only now that `conversations_` has
    // taken the stored list. The exchange clears the flag with it.
    if (std::exchange(conversationsSaveWaits_, false)) persistConversations();
    emit dataLoaded();
}

void LumoStudioViewModel::endDataLoad() {
    // Set before anything else, so that a step below which calls whenDataLoaded runs its own step
    // at once instead of queueing it where nothing would run it.
    dataLoadEnded_ = true;
    // Comes before runStartUp, which may start the gateway.
    gateway_.configureGatewayCallbacks();
    if (startUpAsked_) runStartUp();
    // The list is emptied before its steps run, so none of them can change the vector being
    // walked.
    for (const auto& step : std::exchange(afterDataLoaded_, {})) step();
}

// "Loaded" here means that the read has ended, well or not: after a failure the steps run too,
// with `isDataLoaded_` still false.
void LumoStudioViewModel::whenDataLoaded(std::function<void()> step) {
    if (dataLoadEnded_) {
        step();
    } else {
        afterDataLoaded_.push_back(std::move(step));
    }
}

// Three cases: a held read is started now, and its end runs start-up; a read under way finds
// `startUpAsked_` set when it ends; a read already over leaves start-up to be run here.
void LumoStudioViewModel::startUp() {
    startUpAsked_ = true;
    if (heldDataRead_) {
        // The exchange empties the optional, so a second call cannot start the read twice.
        loadStoredData(std::move(*std::exchange(heldDataRead_, std::nullopt)));
        return;
    }
    if (dataLoadEnded_) runStartUp();
}

void LumoStudioViewModel::runStartUp() {
    // The exchange marks start-up as done on the first pass, so repeated requests do nothing.
    // While terminating, the test stops before it and the mark is left alone.
    if (terminating_ || std::exchange(startedUp_, true)) return;
    models_.refreshLocalModels(true);
    if (settingsRecord_.gatewayEnabled) gateway_.startGateway();
    publishLiveSuiteTile();
}

void LumoStudioViewModel::refreshTick() {
    // The snapshot is refreshed only while the window is visible. The tile is renewed only while a
    // stream or the gateway runs; their end is published by the callbacks given to chat and
    // gateway, not by this tick.
    if (isStudioWindowVisible_) models_.refreshMemorySnapshot();
    if (streamBuffer_.isStreaming() || gateway_.isGatewayRunning()) publishLiveSuiteTile();
    heapGiveBack_.check();
}
