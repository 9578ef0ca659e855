// What URLs, items opened with the app and suite commands make the studio do, and its shutdown.
#include <QSignalSpy>

#include "LumoStudioTestSupport.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace {

using namespace lumo_studio_test;

class LumoStudioCommandsTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        saveSettings();
    }

    static VexaSuiteCommandEnvelope envelope(VexaSuiteCommandKind kind,
                                             std::optional<std::string> payload) {
        return VexaSuiteCommandEnvelope{.id = vexa_json::makeUUID(),
                                        .timestamp = vexa_json::nowSeconds(),
                                        .sourceApp = VexaSuiteApp::vexaKill,
                                        .targetApp = VexaSuiteApp::vexaLumo,
                                        .kind = kind,
                                        .payload = std::move(payload)};
    }
};

TEST_F(LumoStudioCommandsTest, URLsSwitchWorkspacesAndOpenedFilesBecomeOneCollection) {
    const auto studio = makeStudio();
    QSignalSpy openStudio(studio.get(), &LumoStudioViewModel::openStudioRequested);
    QSignalSpy quick(studio.get(), &LumoStudioViewModel::toggleQuickAskRequested);

    studio->openURLs({QUrl("vexalumo://arena")});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::arena);
    studio->openURLs({QUrl("VEXALUMO://quick"), QUrl("vexalumo://nonsense"),
                      QUrl("https://example.org/")});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::arena);
    EXPECT_EQ(quick.count(), 1);
    EXPECT_EQ(openStudio.count(), 1);

    vexa_test::TemporaryDirectory files;
    vexa_test::writeFile(files.path() / "one.txt", "first file");
    vexa_test::writeFile(files.path() / "two.txt", "second file");
    studio->openURLs({QUrl::fromLocalFile(QString::fromStdString((files.path() / "one.txt").string())),
                      QUrl("vexalumo://gateway"),
                      QUrl::fromLocalFile(QString::fromStdString((files.path() / "two.txt").string()))});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
    VEXA_TRY_VERIFY(!studio->vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
    ASSERT_EQ(studio->vault()->ragCollections().size(), 1u);
    EXPECT_EQ(studio->vault()->ragCollections().front().name, "one.txt +1");
}

TEST_F(LumoStudioCommandsTest, AnIndexURLExpandsATildeToTheHomeFolder) {
    const std::filesystem::path folder = vexa_paths::homeDirectory() / "tilde-docs";
    vexa_test::writeFile(folder / "readme.txt", "home notes");
    const auto studio = makeStudio();
    studio->handleURLCommand(LumoURLCommand::index("~/tilde-docs"));
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
    VEXA_TRY_VERIFY(!studio->vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
    ASSERT_EQ(studio->vault()->ragCollections().size(), 1u);
    const LumoRAGCollection& collection = studio->vault()->ragCollections().front();
    EXPECT_EQ(collection.name, "tilde-docs");
    EXPECT_EQ(collection.rootPaths,
              std::vector<std::string>{OfflineRAGEngine::canonicalPath(folder)});
}

TEST_F(LumoStudioCommandsTest, SuiteCommandsAreCheckedThenActedOn) {
    const auto studio = makeStudio();
    QSignalSpy openStudio(studio.get(), &LumoStudioViewModel::openStudioRequested);
    QSignalSpy picker(studio->vault(), &LumoStudioVault::pickerRequested);
    QSignalSpy quick(studio.get(), &LumoStudioViewModel::toggleQuickAskRequested);
    const std::size_t messagesBefore =
        studio->conversations()->selectedConversation()->messages.size();

    studio->setSelectedTab(LumoStudioTab::arena);
    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::lumoAskPrompt, " \n\t "));
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);
    EXPECT_EQ(openStudio.count(), 1);
    EXPECT_EQ(studio->conversations()->selectedConversation()->messages.size(), messagesBefore);
    EXPECT_FALSE(studio->chat()->hasActiveTask());

    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::lumoIndexFolder, std::nullopt));
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
    ASSERT_EQ(picker.count(), 1);
    EXPECT_FALSE(picker.front().at(0).toBool());
    EXPECT_EQ(picker.front().at(2).toString(), "Index Offline");

    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::lumoToggleQuickBar, std::nullopt));
    EXPECT_EQ(quick.count(), 1);
    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::ramThawAll, std::nullopt));
    EXPECT_TRUE(logged("suite-bus: Received suite command ramThawAll from VexaKill"));

    // Not for this app, or stamped outside the bus's window: nothing happens.
    auto elsewhere = envelope(VexaSuiteCommandKind::lumoToggleQuickBar, std::nullopt);
    elsewhere.targetApp = VexaSuiteApp::vexaKill;
    auto stale = envelope(VexaSuiteCommandKind::lumoToggleQuickBar, std::nullopt);
    stale.timestamp -= std::chrono::seconds(60);
    studio->handleSuiteCommand(elsewhere);
    studio->handleSuiteCommand(stale);
    EXPECT_EQ(quick.count(), 1);
    EXPECT_EQ(openStudio.count(), 2);
}

TEST_F(LumoStudioCommandsTest, ShutdownRemovesTheTileAndLogs) {
    const auto studio = makeStudio();
    studio->streamBuffer()->beginChatStream("C", "M", "llama3", {});
    studio->publishLiveSuiteTile();
    ASSERT_FALSE(std::filesystem::is_empty(bus_.baseDirectory() / "LiveTiles"));
    studio->prepareForTermination();
    EXPECT_TRUE(std::filesystem::is_empty(bus_.baseDirectory() / "LiveTiles"));
    EXPECT_TRUE(logged("lifecycle: VexaLumo cleanly shut down"));
}

}  // namespace
