// Gateway control from the studio: starting on a free port and answering curl, a busy port, the
// request log, the snapshot handed over, and the texts offered for copying.
#include <poll.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaLoopbackTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaLumoApp/ViewModels/LumoGatewayRules.hpp"

namespace {

using namespace lumo_studio_test;

// What curl prints for `arguments`, run without a shell.
std::string runCurl(const std::vector<std::string>& arguments) {
    // A missing curl throws, which fails the calling test with a clear reason instead of an odd
    // comparison against empty output.
    const auto curl = VexaBinaryLocator::locate("curl", std::nullopt);
    if (!curl) throw std::runtime_error("curl is needed");
    const auto child = VexaChildProcess::launch(*curl, arguments);
    // The pipe does not block: wait for data until curl closes it.
    std::string output;
    // The descriptor still belongs to the child, which has to stay alive for as long as the loop
    // reads from it.
    const int fd = child->standardOutput().get();
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        // Waits up to 30 seconds for the next piece of output. A timeout or a failed poll ends the
        // loop, and the caller gets what was read so far.
        if (::poll(&entry, 1, 30000) <= 0) break;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Zero means curl has closed its end. A negative result, such as when nothing is ready
        // yet, adds nothing and goes back to poll.
        if (got == 0) break;
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    }
    // Comes after the reading, because curl could otherwise block on a full pipe while this side
    // waits for it to exit.
    child->waitForExit();
    return output;
}

TEST(LumoGatewayRules, CurlSnippetKeepsAnyModelNameInsideItsQuotes) {
    EXPECT_EQ(lumo_gateway::baseURL(11439), "http://127.0.0.1:11439/v1");
    EXPECT_EQ(lumo_gateway::curlSnippet(8080, "qwen3:8b"),
              "curl -s http://127.0.0.1:8080/v1/chat/completions \\\n"
              "  -H \"Content-Type: application/json\" \\\n"
              "  -d '{\"model\":\"qwen3:8b\",\"messages\":[{\"role\":\"user\",\"content\":"
              "\"Hello from Trelvin Suite!\"}]}'");
    const std::string hostile = lumo_gateway::curlSnippet(1, "it's \"x\"\\'; rm -rf ~");
    EXPECT_NE(hostile.find(R"({"model":"it'\''s \"x\"\\'\''; rm -rf ~")"), std::string::npos)
        << hostile;
}

// A test saves the gateway port, makes a studio that has finished starting, and then starts, stops
// or queries its gateway. The port has to be saved first, because the start takes it from the
// studio's settings.
class LumoStudioGatewayFlowTest : public StudioTest {
protected:
    // With its start-up work done, so that it cannot start the gateway in the middle of a test.
    std::unique_ptr<LumoStudioViewModel> makeStartedStudio() {
        auto studio = makeStudio();
        QCoreApplication::processEvents();
        return studio;
    }

    // Started with port 0 in the settings: the address it listens on.
    std::string startOnAFreePort(LumoStudioViewModel& studio) {
        // The callbacks are in place before the server listens, so even the first request finds
        // them.
        studio.gateway()->configureGatewayCallbacks();
        studio.gateway()->startGateway();
        // Expectations and not assertions, because a fatal assertion returns without a value and
        // cannot be used in a function that gives back a string.
        EXPECT_TRUE(studio.gateway()->isGatewayRunning());
        EXPECT_GT(studio.gateway()->gatewayBoundPort(), 0);
        return "127.0.0.1:" + std::to_string(studio.gateway()->gatewayBoundPort());
    }
};

TEST_F(LumoStudioGatewayFlowTest, PortZeroStartsOnAFreePortThatAnswersCurl) {
    // Port 0 lets the system pick a free port, so the test does not depend on what else is
    // listening on the machine.
    saveSettings([](LumoSettings& settings) { settings.gatewayPort = 0; });
    const auto studio = makeStartedStudio();
    LumoStudioGateway& gateway = *studio->gateway();
    const std::string address = startOnAFreePort(*studio);
    // Kept because it is needed again after the stop, to check both the remembered port and the
    // closed connection.
    const int port = gateway.gatewayBoundPort();
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(),
              "Loopback AI Gateway active on " + address);
    EXPECT_TRUE(
        logged("gateway: Loopback Suite AI Gateway listening on http://" + address + "/v1"));
    EXPECT_EQ(gateway.gatewayBaseURLString(), "http://" + address + "/v1");
    EXPECT_TRUE(store().settings().loadSettings().gatewayEnabled);

    // runCurl blocks this thread without running its event loop, so the health answer has to come
    // from another thread. Empty output would make the parse throw and fail the test.
    const Json health = Json::parse(runCurl({"-s", address + "/health"}));
    EXPECT_EQ(health.at("status"), "ok") << health.dump();

    gateway.copyGatewayCurlSnippet();
    // The copied command must name the port actually bound, not the 0 that the settings hold.
    EXPECT_NE(QGuiApplication::clipboard()->text().indexOf(QString::fromStdString(address)), -1);
    EXPECT_EQ(studio->toastMessageValue().toString(), "Copied curl command");

    gateway.toggleGateway();
    EXPECT_FALSE(gateway.isGatewayRunning());
    // Stopping clears the running state but keeps the last bound port readable.
    EXPECT_EQ(gateway.gatewayBoundPort(), port);
    EXPECT_FALSE(store().settings().loadSettings().gatewayEnabled);
    EXPECT_TRUE(logged("gateway: Loopback Suite AI Gateway stopped"));
    // Connecting for real shows that the listening socket is gone, which the running flag alone
    // would not prove.
    EXPECT_EQ(vexa_test::exchangeWithLoopback(port, ""), "<no connection>");
}

TEST_F(LumoStudioGatewayFlowTest, ABusyPortFailsTheStartAndLeavesTheSettings) {
    // Held until the end of the test, so the port is still taken when the gateway tries to bind
    // it.
    const vexa_test::BusyLoopbackPort busy = vexa_test::busyLoopbackPort();
    ASSERT_NE(busy.port, 0);
    const int port = busy.port;

    saveSettings([&](LumoSettings& settings) { settings.gatewayPort = port; });
    const auto studio = makeStartedStudio();
    // Read only after the start-up work, so anything written there is not mistaken for an effect
    // of the failed start.
    const std::string settingsBefore = vexa_test::readFile(dataFolder() / "settings.json");
    studio->gateway()->startGateway();
    EXPECT_FALSE(studio->gateway()->isGatewayRunning());
    // Asserted because the next line reads the optional's value.
    ASSERT_TRUE(studio->gateway()->lastError());
    const std::string description = *studio->gateway()->lastError();
    EXPECT_TRUE(studio->toastIsError());
    // One description serves the error, the toast and the log line, so what the user sees can be
    // matched to the log.
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(), description);
    EXPECT_TRUE(logged("gateway: Gateway start failed: " + description));
    // The file must be the same byte for byte, and the record in memory must not say enabled
    // either, or a later save would store a gateway that did not start.
    EXPECT_EQ(vexa_test::readFile(dataFolder() / "settings.json"), settingsBefore);
    EXPECT_FALSE(studio->settingsRecord().gatewayEnabled);
}

// The requests curl makes are all recorded before the main thread runs again: they reach the
// studio as one update, however many they are, and a later burst as another.
TEST_F(LumoStudioGatewayFlowTest, RequestLogKeepsTheNewestFortyOfABurstInOneUpdate) {
    saveSettings([](LumoSettings& settings) { settings.gatewayPort = 0; });
    const auto studio = makeStartedStudio();
    LumoStudioGateway& gateway = *studio->gateway();
    const std::string base = startOnAFreePort(*studio);
    const QSignalSpy updates(&gateway, &LumoStudioGateway::requestsChanged);
    std::vector<std::string> arguments{"-s"};
    // With the models request below this makes 41, one more than the log keeps. The newest comes
    // first, so the models request is at the front, 39 of the health requests fill most of the
    // rest and the oldest one drops out.
    for (int i = 0; i < 40; ++i) arguments.push_back(base + "/health");
    arguments.push_back(base + "/v1/models");
    runCurl(arguments);
    // The count is of all requests and is not capped at the 40 entries kept. Waiting lets the main
    // thread run, which is when the recorded burst arrives.
    VEXA_TRY_COMPARE(gateway.gatewayRequestCount(), 41, vexa_test::kGuiWaitMs);
    EXPECT_EQ(updates.count(), 1);
    ASSERT_EQ(gateway.recentLogs().size(), 40u);
    EXPECT_EQ(gateway.recentLogs().front().path, "/v1/models");
    EXPECT_EQ(gateway.recentLogs().back().path, "/health");

    // Two more requests push out the two oldest entries. From the front the log then reads
    // missing, models, the models request of the first burst, and health, and a path the gateway
    // does not know is recorded like the others.
    runCurl({"-s", base + "/v1/models", base + "/missing"});
    VEXA_TRY_COMPARE(gateway.gatewayRequestCount(), 43, vexa_test::kGuiWaitMs);
    EXPECT_EQ(updates.count(), 2);
    ASSERT_EQ(gateway.recentLogs().size(), 40u);
    EXPECT_EQ(gateway.recentLogs()[0].path, "/missing");
    EXPECT_EQ(gateway.recentLogs()[1].path, "/v1/models");
    EXPECT_EQ(gateway.recentLogs()[2].path, "/v1/models");
    EXPECT_EQ(gateway.recentLogs()[3].path, "/health");
}

// The gateway works from a copy of the model and collections, so a change in the studio counts for
// it only once it has been handed over.
TEST_F(LumoStudioGatewayFlowTest, TheSnapshotIsTakenAtEachHandOverOnly) {
    saveSettings([](LumoSettings& settings) {
        settings.selectedModel = "qwen3:8b";
        settings.gatewayPort = 11440;
    });
    const auto studio = makeStartedStudio();
    LumoStudioGateway& gateway = *studio->gateway();
    // Before any start the address follows the settings' port.
    EXPECT_EQ(gateway.gatewayBaseURLString(), "http://127.0.0.1:11440/v1");
    studio->settings()->setGatewayPort(11441);
    EXPECT_EQ(gateway.gatewayBaseURLString(), "http://127.0.0.1:11441/v1");

    gateway.configureGatewayCallbacks();
    // This is the snapshot of the first handover. The later checks ask the server again instead of
    // reusing this pointer, since they are about what was handed over since.
    auto context = LumoStudioTestAccess::gatewayServer(*studio).context();
    EXPECT_EQ(context->availableModelNames, std::vector<std::string>{"qwen3:8b"});
    EXPECT_TRUE(context->activeCollectionIDs.empty());

    LumoStudioConversations& conversations = *studio->conversations();
    conversations.toggleRAGCollectionForCurrentChat("C1");
    // Remembered before the next line, because creating a chat also selects it. The new chat is
    // given an empty list so that it does not copy C1.
    const std::string first = *conversations.selectedConversationID();
    conversations.createNewConversation(std::nullopt, std::vector<std::string>{});
    gateway.syncGatewayContext();
    EXPECT_TRUE(
        LumoStudioTestAccess::gatewayServer(*studio).context()->activeCollectionIDs.empty());
    // Selecting hands nothing over; the next change does.
    conversations.selectConversation(first);
    EXPECT_TRUE(
        LumoStudioTestAccess::gatewayServer(*studio).context()->activeCollectionIDs.empty());
    // Changing the model causes a handover, and the new snapshot carries the whole current state:
    // the new model, and C1 from the chat that was reselected earlier.
    studio->settings()->setSelectedModel("llama3");
    EXPECT_EQ(LumoStudioTestAccess::gatewayServer(*studio).context()->activeCollectionIDs,
              std::set<std::string>{"C1"});
    EXPECT_EQ(LumoStudioTestAccess::gatewayServer(*studio).context()->defaultModel, "llama3");
}

}  // namespace
