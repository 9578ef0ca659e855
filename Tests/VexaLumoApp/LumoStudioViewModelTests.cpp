// The studio view model on a temporary data folder, offscreen: what start-up loads and makes,
// settings and conversation saves, toasts and the live activity tile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "Support/VexaTestSupport.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace {

class LumoStudioViewModelTest : public testing::Test {
protected:
    void SetUp() override { VEXA_REQUIRE_GUI_APPLICATION(); }

    std::unique_ptr<LumoStudioViewModel> makeStudio() {
        return std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = dataFolder(), .telemetryBus = bus_, .logger = &logger_});
    }

    std::filesystem::path dataFolder() const { return data_.path() / "VexaLumo"; }
    std::filesystem::path dataFile(std::string_view name) const { return dataFolder() / name; }

    std::optional<VexaLiveActivityTile> liveTile() const {
        for (const VexaLiveActivityTile& tile :
             bus_.readLiveTiles(std::chrono::system_clock::now(), 60)) {
            if (tile.app == VexaSuiteApp::vexaLumo) return tile;
        }
        return std::nullopt;
    }

    std::vector<std::string> errorLines() const {
        std::vector<std::string> lines;
        for (const VexaLogEntry& entry : logger_.recentEntries(50, VexaLogLevel::error))
            lines.push_back(entry.category + ": " + entry.message);
        return lines;
    }

    vexa_test::TemporaryDirectory data_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
};

TEST_F(LumoStudioViewModelTest, EmptyDataGivesOneUnsavedNewChatSelected) {
    const auto studio = makeStudio();
    const auto& conversations = studio->conversations()->all();
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_EQ(conversations.front().title, "New Chat");
    EXPECT_EQ(conversations.front().modelName, LumoSettings().selectedModel);
    EXPECT_EQ(studio->conversations()->selectedConversationID(), conversations.front().id);
    EXPECT_EQ(studio->conversations()->rowCount(), 1);
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);
    EXPECT_FALSE(studio->toastMessageValue().isValid());
    EXPECT_EQ(studio->vault()->selectedCollectionID(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(dataFile("conversations.json")));

    studio->conversations()->togglePinConversation(
        QString::fromStdString(conversations.front().id));
    EXPECT_TRUE(std::filesystem::exists(dataFile("conversations.json")));
}

TEST_F(LumoStudioViewModelTest, StoredDataIsLoadedAndBothArenaSidesTakeTheSettings) {
    {
        LumoPersistenceStore store(dataFolder());
        LumoSettings settings;
        settings.language = VexaLanguage::tr;
        settings.selectedModel = "gemma3:4b";
        settings.selectedProvider = LumoProviderKind::lmStudio;
        settings.gatewayPort = 11440;
        store.saveSettings(settings);
        LumoConversation first, second;
        first.id = vexa_json::makeUUID();
        second.id = vexa_json::makeUUID();
        store.saveConversations({first, second});
        LumoRAGCollection collection;
        collection.id = vexa_json::makeUUID();
        collection.name = "Docs";
        store.saveRAGCollections({collection});
    }
    const auto studio = makeStudio();
    EXPECT_EQ(studio->conversations()->all().size(), 2u);
    EXPECT_EQ(studio->conversations()->selectedConversationID(),
              studio->conversations()->all().front().id);
    EXPECT_EQ(studio->vault()->selectedCollectionID(),
              studio->vault()->ragCollections().front().id);
    EXPECT_EQ(studio->gateway()->gatewayBoundPort(), 11440);
    EXPECT_EQ(studio->arena()->modelA(), "gemma3:4b");
    EXPECT_EQ(studio->arena()->modelB(), "gemma3:4b");
    EXPECT_EQ(studio->arena()->providerB(), LumoProviderKind::lmStudio);
    EXPECT_EQ(studio->settings()->language(), "tr");
}

TEST_F(LumoStudioViewModelTest, TurkishSettingsNameTheFirstChatInTurkish) {
    LumoSettings settings;
    settings.language = VexaLanguage::tr;
    LumoPersistenceStore(dataFolder()).saveSettings(settings);
    const auto studio = makeStudio();
    EXPECT_EQ(studio->conversations()->all().front().title, "Yeni Sohbet");
}

TEST_F(LumoStudioViewModelTest, SettingsSettersSaveTheNormalisedValue) {
    const auto studio = makeStudio();
    QSignalSpy changed(studio->settings(), &LumoStudioSettings::changed);
    studio->settings()->setSelectedModel("llama3");
    studio->settings()->setRagTopK(99);
    studio->settings()->setRagTopK(99);  // no change, no save, no signal
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(studio->settings()->ragTopK(), 15);
    const LumoSettings saved = LumoPersistenceStore(dataFolder()).loadSettings();
    EXPECT_EQ(saved.selectedModel, "llama3");
    EXPECT_EQ(saved.ragTopK, 15);

    QSignalSpy dock(studio.get(), &LumoStudioViewModel::hideDockIconChanged);
    studio->settings()->setHideDockIcon(true);
    ASSERT_EQ(dock.count(), 1);
    EXPECT_TRUE(dock.front().front().toBool());
}

TEST_F(LumoStudioViewModelTest, AFailedSaveIsLoggedAndKeepsTheChange) {
    // A folder where the file belongs: the store refuses to replace what it cannot read.
    std::filesystem::create_directories(dataFile("conversations.json"));
    std::filesystem::create_directories(dataFile("settings.json"));
    const auto studio = makeStudio();
    const std::string id = studio->conversations()->all().front().id;
    studio->conversations()->renameConversation(QString::fromStdString(id), "Kept");
    studio->settings()->setSelectedModel("kept-model");
    EXPECT_EQ(studio->conversations()->all().front().title, "Kept");
    EXPECT_EQ(studio->settingsRecord().selectedModel, "kept-model");
    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("storage: Failed to save settings: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("storage: Failed to save conversations: ")) << lines[1];
}

TEST_F(LumoStudioViewModelTest, ANewerToastReplacesTheOlderAndLivesItsFullTime) {
    const auto studio = makeStudio();
    QSignalSpy toasts(studio.get(), &LumoStudioViewModel::toastChanged);
    studio->showToast(std::string("first"), false);
    QTest::qWait(500);
    studio->showToast(std::string("second"), true);
    // The first toast's 3.2 s end passes here; the second must still show.
    QTest::qWait(2900);
    EXPECT_EQ(studio->toastMessageValue().toString(), "second");
    QTRY_VERIFY_WITH_TIMEOUT(!studio->toastMessageValue().isValid(), 2000);
    EXPECT_EQ(toasts.count(), 3);
    // The error style stays with the last toast until the next one.
    EXPECT_TRUE(studio->toastIsError());
}

TEST_F(LumoStudioViewModelTest, LiveTileFollowsTheStreamAndGoesWhenIdle) {
    const auto studio = makeStudio();
    QSignalSpy indicator(studio.get(), &LumoStudioViewModel::statusIndicatorChanged);
    studio->streamBuffer()->beginChatStream("C", "M", "llama3", {});
    studio->publishLiveSuiteTile();
    auto tile = liveTile();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->primaryMetric, "Thinking…");
    EXPECT_EQ(tile->secondaryMetric, "llama3");
    EXPECT_EQ(tile->priority, 82);
    EXPECT_EQ(tile->senderPID, static_cast<std::int32_t>(getpid()));

    studio->streamBuffer()->finishChatStream();
    studio->publishLiveSuiteTile();
    EXPECT_EQ(liveTile(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(bus_.baseDirectory() / "LiveTiles"));
    EXPECT_EQ(indicator.count(), 2);
}

TEST_F(LumoStudioViewModelTest, GatewayLogsKeepTheNewestFortyAndTheReportedCount) {
    const auto studio = makeStudio();
    for (int i = 1; i <= 41; ++i) {
        LumoGatewayRequestLog log;
        log.path = "/v1/chat/completions#" + std::to_string(i);
        studio->gateway()->recordRequest(log, 100 + i);
    }
    const auto& logs = studio->gateway()->recentLogs();
    ASSERT_EQ(logs.size(), 40u);
    EXPECT_EQ(logs.front().path, "/v1/chat/completions#41");
    EXPECT_EQ(logs.back().path, "/v1/chat/completions#2");
    EXPECT_EQ(studio->gateway()->gatewayRequestCount(), 141);
}

}  // namespace
