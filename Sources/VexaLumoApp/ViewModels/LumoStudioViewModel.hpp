// The desktop app's one state object, shown to QML as the singleton `LumoStudio`: it owns the
// store, the engines, the loopback gateway and the stream buffer, keeps the workspace, sheet and
// toast state, and groups everything else in one child per area (`LumoStudio.chat`, ...).
// The app's main makes it once; views, controllers and the tray read it and call its methods.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumoGroundingSearch.hpp"
#include "LumoHeapGiveBack.hpp"
#include "LumoIndexLinkPrompt.hpp"
#include "LumoLeftOutNotice.hpp"
#include "LumoStreamBuffer.hpp"
#include "LumoStudioAreaContext.hpp"
#include "LumoStudioArena.hpp"
#include "LumoStudioChat.hpp"
#include "LumoStudioConversations.hpp"
#include "LumoStudioDataNotices.hpp"
#include "LumoStudioGateway.hpp"
#include "LumoStudioModels.hpp"
#include "LumoStudioQuickAsk.hpp"
#include "LumoStudioSettings.hpp"
#include "LumoStudioTab.hpp"
#include "LumoStudioTools.hpp"
#include "LumoStudioVault.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Cloud/VexaLiveBillingBalance.hpp"
#include "VexaKit/Design/VexaAppLoggerObject.hpp"
#include "VexaKit/System/VexaSuiteCommandEnvelope.hpp"
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaLumoCore/Engine/Gateway/SuiteAIGatewayServer.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"
#include "VexaLumoCore/Engine/Inference/UnifiedMemoryFitEngine.hpp"
#include "VexaLumoCore/Engine/MCP/LocalMCPBridgeEngine.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"
#include "VexaLumoCore/Models/LumoURLCommand.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFileWriter.hpp"

class QJSEngine;
class QQmlEngine;

// The data files the studio reads at start, read off the main thread.
struct LumoStudioStoredData {
    LumoStudioConversations::Stored conversations;
    LumoStudioVault::Stored vault;
    std::vector<LumoMCPServerConfig> mcpServers;
    std::vector<LumoArenaComparison> arenaHistory;
};

// What tests swap; the defaults are what the app runs with.
struct LumoStudioEnvironment {
    // The store's base folder; absent: the default data folder.
    std::optional<std::filesystem::path> dataFolder;
    // Every inference engine's HTTP transport (the scripted runtime's, in tests); null: the
    // engine makes its own. Endpoints come from the settings.
    std::shared_ptr<const VexaHTTPTransport> transport;
    // Where the cloud account's token is read and reported balances go.
    StreamingInferenceEngine::AccountTokenSource accountToken;
    vexa_live_billing::Sink onBillingUpdate;
    // Where the live tile goes and the memory picture comes from; absent: the shared bus.
    std::optional<VexaSuiteTelemetryBus> telemetryBus;
    // Null: the process's logger for "VexaLumo".
    VexaAppLogger* logger = nullptr;
    // Runs on the thread that reads the data files, before it reads them; none: nothing. Tests
    // hold the reading here to see what the app does meanwhile.
    std::function<void()> testHookBeforeReadingData;
    // Runs on the thread that builds the vault's chunks and search index after a change, before
    // each build; none: nothing. Tests hold a build here to act while it is under way.
    std::function<void()> testHookBeforeBuildingRAGIndex;
    // Runs on the thread that reads a provider's key for a send, a listing or the gateway, before
    // each read; none: nothing. Tests hold a read here to see where it runs.
    std::function<void()> testHookBeforeReadingAPIKey;
    // Whether the start-up work waits for LumoStudioViewModel::startUp() (the app asks once
    // the studio's first frame is drawn, so that frame comes sooner); false: it runs once the
    // data files are read.
    bool startUpWhenAsked = false;
    // Whether the data files too are read only once startUp() is asked, so the first frame
    // costs nothing of theirs; false: reading starts at construction.
    bool readDataWhenAsked = false;
    // Whether a panel hosts tray items now, asked by the shell at launch and when a panel's
    // tray watcher appears; none: the session bus and the X server are asked.
    std::function<bool()> trayHostRunning;
};

// Main thread only. Reads the settings in its constructor and never fails there; the other
// data files are read off the main thread (from the start, or once startUp() is asked:
// readDataWhenAsked), so the window and the event loop serve meanwhile, and published together
// when read (dataLoaded). Then the gateway gets its context, and the
// start-up work (model refresh, gateway start, tile) runs, at once or when the shell asks for
// it (startUpWhenAsked). A refresh loop runs every 5 seconds from the start.
class LumoStudioViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LumoStudio)
    QML_SINGLETON
    Q_PROPERTY(LumoStudioChat* chat READ chat CONSTANT)
    Q_PROPERTY(LumoStudioConversations* conversations READ conversations CONSTANT)
    Q_PROPERTY(LumoStudioModels* models READ models CONSTANT)
    Q_PROPERTY(LumoStudioVault* vault READ vault CONSTANT)
    Q_PROPERTY(LumoStudioTools* tools READ tools CONSTANT)
    Q_PROPERTY(LumoStudioGateway* gateway READ gateway CONSTANT)
    Q_PROPERTY(LumoStudioArena* arena READ arena CONSTANT)
    Q_PROPERTY(LumoStudioQuickAsk* quickAsk READ quickAsk CONSTANT)
    Q_PROPERTY(LumoStudioSettings* settings READ settings CONSTANT)
    Q_PROPERTY(LumoStreamBuffer* streamBuffer READ streamBuffer CONSTANT)
    Q_PROPERTY(LumoIndexLinkPrompt* indexLinkPrompt READ indexLinkPrompt CONSTANT)
    Q_PROPERTY(LumoStudioDataNotices* dataNotices READ dataNotices CONSTANT)
    Q_PROPERTY(LumoLeftOutNotice* leftOutNotice READ leftOutNotice CONSTANT)
    // The logger below, for the kit's version-and-logs views.
    Q_PROPERTY(VexaAppLoggerObject* appLogger READ appLogger CONSTANT)
    Q_PROPERTY(
        Tab selectedTab READ selectedTabValue WRITE setSelectedTabValue NOTIFY selectedTabChanged)
    Q_PROPERTY(bool isSettingsPresented READ isSettingsPresented WRITE setSettingsPresented NOTIFY
                   isSettingsPresentedChanged)
    Q_PROPERTY(bool isTemplatePickerFocused READ isTemplatePickerFocused WRITE
                   setTemplatePickerFocused NOTIFY isTemplatePickerFocusedChanged)
    // Undefined while no toast shows.
    Q_PROPERTY(QVariant toastMessage READ toastMessageValue NOTIFY toastChanged)
    Q_PROPERTY(bool toastIsError READ toastIsError NOTIFY toastChanged)

public:
    // The workspaces as QML names them (LumoStudio.Chat, ...), case for case.
    enum class Tab {
        Chat = static_cast<int>(LumoStudioTab::chat),
        RagVault = static_cast<int>(LumoStudioTab::ragVault),
        ModelsAndMemory = static_cast<int>(LumoStudioTab::modelsAndMemory),
        Arena = static_cast<int>(LumoStudioTab::arena),
        McpAndGateway = static_cast<int>(LumoStudioTab::mcpAndGateway),
    };
    Q_ENUM(Tab)

    static constexpr std::chrono::milliseconds kToastLifetime{3200};
    static constexpr std::chrono::milliseconds kRefreshInterval{5000};

    using Environment = LumoStudioEnvironment;

    // QML's access to the instance the app's main made (see VexaQmlSingleton).
    static LumoStudioViewModel* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // No default argument: Qt builds a default-constructible singleton itself instead of
    // asking create(), which would give QML a second view model of its own.
    explicit LumoStudioViewModel(Environment environment, QObject* parent = nullptr);
    ~LumoStudioViewModel() override;

    LumoStudioChat* chat() { return &chat_; }
    LumoStudioConversations* conversations() { return &conversations_; }
    LumoStudioModels* models() { return &models_; }
    LumoStudioVault* vault() { return &vault_; }
    LumoStudioTools* tools() { return &tools_; }
    LumoStudioGateway* gateway() { return &gateway_; }
    LumoStudioArena* arena() { return &arena_; }
    LumoStudioQuickAsk* quickAsk() { return &quickAsk_; }
    LumoStudioSettings* settings() { return &settings_; }
    LumoStreamBuffer* streamBuffer() { return &streamBuffer_; }
    LumoIndexLinkPrompt* indexLinkPrompt() { return &indexLinkPrompt_; }
    LumoLeftOutNotice* leftOutNotice() { return &leftOutNotice_; }
    LumoStudioDataNotices* dataNotices() { return &dataNotices_; }

    // The owned services.
    VexaAppLogger& logger() { return logger_; }
    VexaAppLoggerObject* appLogger() { return &appLogger_; }
    // A provider's key from the keyring: a synchronous D-Bus call, so called from workers only.
    std::optional<std::string> readAPIKey(LumoProviderKind provider);

    // The settings as loaded and changed since; change them through settings() or
    // updateSettings, which saves.
    const LumoSettings& settingsRecord() const { return settingsRecord_; }
    VexaLanguage language() const { return settingsRecord_.language; }
    // Applies `change` to the settings, then persistSettings() when anything differs.
    void updateSettings(const std::function<void(LumoSettings&)>& change);

    LumoStudioTab selectedTab() const { return selectedTab_; }
    void setSelectedTab(LumoStudioTab tab);
    Tab selectedTabValue() const { return static_cast<Tab>(selectedTab_); }
    void setSelectedTabValue(Tab tab) { setSelectedTab(static_cast<LumoStudioTab>(tab)); }
    bool isSettingsPresented() const { return isSettingsPresented_; }
    void setSettingsPresented(bool presented);
    bool isTemplatePickerFocused() const { return isTemplatePickerFocused_; }
    void setTemplatePickerFocused(bool focused);
    const std::optional<std::string>& toastMessage() const { return toastMessage_; }
    QVariant toastMessageValue() const;
    bool toastIsError() const { return toastIsError_; }

    // Runs `step` once the stored conversations, knowledge base, tool servers and arena history
    // are in (or failed to load): at once when they are. Until then the lists hold only what was
    // made meanwhile, and saves that would write over the stored files wait for them.
    void whenDataLoaded(std::function<void()> step);
    // Lets the start-up work run: now when the data files are read, else once they are. Only
    // the first call counts, and none after prepareForTermination().
    void startUp();

    // Kept by the studio window's controller; only the refresh loop reads it.
    bool isStudioWindowVisible() const { return isStudioWindowVisible_; }
    void setStudioWindowVisible(bool visible) { isStudioWindowVisible_ = visible; }

    // Saves the settings (a failure is logged, the change stays in memory), then hands the
    // gateway a fresh context.
    Q_INVOKABLE void persistSettings();
    // Saves the conversation list; a failure is logged and the list stays as changed. Before
    // the stored list is in, the save waits for it and then saves both.
    void persistConversations();
    // Hands `save` of the data file `fileName` to the data-file writer, off the main thread;
    // `save` owns the state it writes. A failure comes back here, is logged at error level in
    // `category` as `failurePrefix` + the error's text and told in the data notices, and goes
    // no further: the state in memory is what the next save writes.
    void saveLoggingFailure(std::string_view fileName, std::string_view failurePrefix,
                            std::function<void()> save, std::string_view category = "storage");
    // Replaces any toast at once; each lives 3.2 seconds from its own showing. The error flag
    // stays after the toast is gone, until the next one.
    void showToast(std::string message, bool isError);
    Q_INVOKABLE void showToast(const QString& message, bool isError);
    // Where the toast stands in the studio's content (see lumo_toast::toastY).
    Q_INVOKABLE double toastY(double areaHeight, double toastHeight, double inputBandHeight,
                              double topInset) const;
    // Writes the streaming or gateway tile, or removes the app's tile when neither runs; then
    // emits statusIndicatorChanged().
    void publishLiveSuiteTile();

    // What the outside world asks for (the app's own URL scheme, items opened with the app, the
    // suite command bus) and the app's end. The shell calls these on the main thread.
    //
    // In order: each "vexalumo" URL runs its command (one that parses to nothing is ignored),
    // each file URL is collected, and the collected items are indexed together into one new
    // collection in the retrieval vault, which is brought forward. Other URLs are ignored.
    // Commands that arrive before the stored data is in run once it is. A link's index command
    // brings the vault forward and asks first (indexLinkPrompt); items handed over are the
    // user's own choice and are indexed at once; one that names no existing folder or file is
    // left out and told in the left-out notice.
    Q_INVOKABLE void openURLs(const QList<QUrl>& urls);
    void handleURLCommand(const LumoURLCommand& command);
    // Acts only on a command addressed to this app and stamped within the bus's 25 seconds.
    void handleSuiteCommand(const VexaSuiteCommandEnvelope& envelope);
    // Stops every answer, download, tool-server exchange and the refresh loop, asks the gateway
    // to stop without changing its setting, removes the live tile and logs the shutdown. Before
    // the stored data is in, it is read here, so that what was made meanwhile is saved with it.
    Q_INVOKABLE void prepareForTermination();

signals:
    void selectedTabChanged();
    void isSettingsPresentedChanged();
    void isTemplatePickerFocusedChanged();
    void toastChanged();
    // The stored data is in (isDataLoaded_).
    void dataLoaded();

    // Requests to the shell; nothing happens while nobody listens.
    void openStudioRequested();
    void toggleQuickAskRequested();
    void hideDockIconChanged(bool hidden);
    // The state the tray's status item shows may have changed.
    void statusIndicatorChanged();

private:
    // What tests and the screenshot tool reach that the app never does: the store, the gateway,
    // the telemetry bus and the data-file writer (Tests/Support/LumoStudioTestAccess.hpp).
    friend struct LumoStudioTestAccess;

    // Sets the workspace, then asks the shell to bring the studio forward.
    void openWorkspace(LumoStudioTab tab);
    // Items handed over to index, in one new collection; those that name no existing folder or
    // file are left out, each logged under `logCategory`, and told in the left-out notice.
    void indexHandedOverItems(std::vector<std::filesystem::path> items,
                              std::string_view logCategory);
    // Reads the data files off the main thread, then publishes them and starts up.
    void loadStoredData(std::function<void()> testHookBeforeReadingData);
    // The data files as they are now; on any thread.
    static LumoStudioStoredData readStoredData(LumoPersistenceStore& store);
    // The areas take the stored data, and the saves that waited for it run.
    void takeStoredData(LumoStudioStoredData&& data);
    void logLoadFailure(const std::exception_ptr& error);
    // A save's outcome, back on the main thread.
    void takeSaveOutcome(const std::string& fileName, const std::string& prefix,
                         const std::string& category, const std::exception_ptr& error);
    // Tells the data notices of every file the store could not load or moved aside.
    void noticeStoreProblems();
    // Loaded or not, the start-up work and the commands that waited for the data run.
    void endDataLoad();
    void runStartUp();
    void refreshTick();
    void clearToast();
    // A link handed over that names no command or file: logged, nothing else.
    void logIgnoredLink(const QUrl& url);
    // A file a reveal could not show: logged and said in an error toast.
    void reportUnshownFile(const std::filesystem::path& shown);
    // What every area is handed: the services above and the calls back to this studio.
    LumoStudioAreaContext makeAreaContext();
    // The areas' requests to each other, wired once they are all made.
    void connectAreas();

    VexaAppLogger& logger_;
    VexaAppLoggerObject appLogger_{logger_, this};
    const VexaSuiteTelemetryBus telemetryBus_;
    LumoPersistenceStore store_;
    const std::function<void()> testHookBeforeReadingAPIKey_;
    // After the store, which its saves use: it writes what is pending before the store goes.
    LumoDataFileWriter writer_;
    const UnifiedMemoryFitEngine memoryEngine_{};
    const StreamingInferenceEngine inferenceEngine_;
    const OfflineRAGEngine ragEngine_{};
    const LocalMCPBridgeEngine mcpEngine_{};
    std::unique_ptr<SuiteAIGatewayServer> gatewayServer_;
    LumoStreamBuffer streamBuffer_;

    LumoSettings settingsRecord_;
    LumoStudioTab selectedTab_ = LumoStudioTab::chat;
    bool isSettingsPresented_ = false;
    bool isTemplatePickerFocused_ = false;
    std::optional<std::string> toastMessage_;
    bool toastIsError_ = false;
    bool isStudioWindowVisible_ = true;
    bool isDataLoaded_ = false;
    // Loaded, or failed to: nothing more comes.
    bool dataLoadEnded_ = false;
    // A conversations save asked for before the stored list was in.
    bool conversationsSaveWaits_ = false;
    // startUp() was called (or needs no call); the start-up work ran; the app is ending.
    bool startUpAsked_ = false;
    // The read held back for startUp(), with what runs before it.
    std::optional<std::function<void()>> heldDataRead_;
    bool startedUp_ = false;
    bool terminating_ = false;
    std::vector<std::function<void()>> afterDataLoaded_;
    // Before the areas, which keep a copy of it.
    const LumoStudioAreaContext areaContext_{makeAreaContext()};
    // Where the chat and Quick Ask find their grounding: the vault below.
    const lumo_grounding::Source grounding_;
    // Before the areas: their saves may tell of failures as soon as they run.
    LumoStudioDataNotices dataNotices_{areaContext_};

    // The areas; made after the state above, which they read when made (the settings), and in
    // start-up order: the memory picture before the conversations, then the retrieval data,
    // tool servers and arena history.
    LumoStudioSettings settings_;
    LumoStudioModels models_;
    LumoStudioConversations conversations_;
    LumoStudioChat chat_;
    LumoStudioQuickAsk quickAsk_;
    LumoStudioVault vault_;
    LumoStudioTools tools_;
    LumoStudioArena arena_;
    LumoStudioGateway gateway_;
    LumoIndexLinkPrompt indexLinkPrompt_;

    LumoLeftOutNotice leftOutNotice_{kToastLifetime};
    QTimer toastTimer_;
    QTimer refreshTimer_;
    LumoHeapGiveBack heapGiveBack_{this};
    // After the areas its result goes to: it joins its worker before they go.
    VexaAsyncTask dataLoad_{this};
    // Brings the writer's outcomes to the main thread; none arrives once the studio is gone.
    VexaAsyncTask saveOutcomes_{this};
};
