// Black-box tests of the gateway through the gateway-harness program, driven by curl and ss.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SuiteAIGatewayTestSupport.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace {

using namespace gateway_test;
using vexa_test::FakePeer;

// The harness on a free port, serving a data folder with the retrieval data, an app prompt and
// the "Space Log" collection active, answering from a scripted runtime.
class Harness {
public:
    // The settings, collections and chunks are written before the program is launched, so it finds
    // a complete folder whenever it reads it. The fake peer must exist by then too, because its
    // base URL goes on the command line.
    explicit Harness(const Json& runtimeScript) : peer_(FakePeer::runtime(runtimeScript)) {
        LumoPersistenceStore store(data_.path());
        LumoSettings settings;
        settings.selectedProvider = LumoProviderKind::ollama;
        settings.selectedModel = "qwen3:8b";
        settings.systemPrompt = "Harness app prompt";
        store.settings().saveSettings(settings);
        LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), retrieval_.collections);
        LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), retrieval_.chunks);

        // No port is passed in: the program reports the one it listens on, and readPort takes it
        // from the output. The endpoint argument points its completions at the fake peer.
        child_ =
            VexaChildProcess::launch(vexa_test::builtProgram("gateway-harness").string(),
                                     {"--data", data_.path().string(), "--endpoint",
                                      peer_->baseURL(), "--active-collection", retrieval_.spaceID});
        port_ = readPort();
    }
    // Waiting here, before the members are destroyed, means the child has ended by the time its
    // data folder and its runtime are torn down.
    ~Harness() {
        child_->requestTermination();
        child_->waitForExit();
    }

    std::uint16_t port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    const FakePeer& runtime() const { return *peer_; }

    // curl's view of one exchange: -i prints the head with the body.
    HTTPAnswer curl(std::vector<std::string> arguments) const {
        // A missing curl fails the test and yields a default answer, whereas a missing ss merely
        // skips the one test that needs it.
        const auto curl = VexaBinaryLocator::locate("curl", std::nullopt);
        if (!curl) {
            ADD_FAILURE() << "curl is needed for the gateway's black-box tests";
            return {};
        }
        // -sS hides the progress meter but keeps error messages for the check below, --noproxy "*"
        // ignores proxy settings in the environment that could divert loopback traffic, and
        // --max-time ends a hung exchange after 60 seconds.
        std::vector<std::string> argv{"-sS", "-i", "--noproxy", "*", "--max-time", "60"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        VexaProcessOptions options;
        options.captureFullStdout = true;
        const VexaProcessResult result = VexaProcessRunner::run(*curl, argv, options);
        // Without --fail curl exits with 0 even for a 403 or 502, so this catches failed
        // exchanges, not refusals by the gateway.
        EXPECT_EQ(result.exitCode, 0) << result.stderrString();
        return parseAnswer(result.stdout);
    }

    // The extra arguments go before the URL, for instance {"-H", "Origin: ..."} to add a header.
    // --data-binary would take a leading @ as a file name, but a JSON object starts with a brace.
    HTTPAnswer postChat(const Json& body, std::vector<std::string> extra = {}) const {
        std::vector<std::string> arguments{
            "-X", "POST", "-H", "Content-Type: application/json", "--data-binary", body.dump()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(url("/v1/chat/completions"));
        return curl(arguments);
    }

    // Returns the turns of the latest request to reach the runtime. The peer keeps the body as
    // text, hence the second parse. With no request the list is empty, so a size assertion in the
    // test fails instead of back() being called on nothing.
    std::vector<Json> sentMessages() const {
        const auto requests = peer_->requests();
        if (requests.empty()) return {};
        const Json body = Json::parse(requests.back().at("body").get<std::string>());
        return {body.at("messages").begin(), body.at("messages").end()};
    }

private:
    std::uint16_t readPort() {
        std::string text;
        const int fd = child_->standardOutput().get();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The port may arrive in pieces, so text is gathered until a newline shows that the number
        // is complete.
        while (text.find('\n') == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the harness did not report its port");
            }
            // Waiting in slices of 100 ms lets the loop recheck its 15-second deadline even if the
            // child prints nothing. A timeout and a poll error both lead to another try.
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            char buffer[64];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            // A read of zero bytes is end of file: the child closed its output before finishing
            // the line, so more waiting would be useless.
            if (count == 0) throw std::runtime_error("the harness exited before it listened");
            if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
        }
        // stoi stops at the first character that is not a digit, so "49152\n" gives 49152.
        return static_cast<std::uint16_t>(std::stoi(text));
    }

    // Members are built in this order, whatever the initializer list says, and destroyed in
    // reverse: the child object goes first, then the peer, then the folder.
    RetrievalData retrieval_;
    vexa_test::TemporaryDirectory data_;
    std::unique_ptr<FakePeer> peer_;
    std::shared_ptr<VexaChildProcess> child_;
    std::uint16_t port_ = 0;
};

// One route with one scripted answer of two newline-delimited events: a message carrying the text,
// then the end marker.
const Json kScript{
    {"routes",
     {{"POST /api/chat",
       {{{"kind", "ndjson"},
         {"events", {{{"message", {{"content", "From the runtime"}}}}, {{"done", true}}}}}}}}}};

TEST(SuiteAIGatewayHarness, ListensOnTheLoopbackAddressOnly) {
    const Harness harness(kScript);
    const auto ss = VexaBinaryLocator::locate("ss", std::nullopt);
    if (!ss) GTEST_SKIP() << "ss (iproute2) is not installed";
    VexaProcessOptions options;
    options.captureFullStdout = true;
    // -n keeps ports as numbers, which the suffix match below relies on, and -H drops the header
    // so that each line is a socket.
    const VexaProcessResult result = VexaProcessRunner::run(*ss, {"-ltnH"}, options);
    ASSERT_EQ(result.exitCode, 0);

    const std::string suffix = ":" + std::to_string(harness.port());
    std::vector<std::string> locals;
    std::istringstream lines(result.stdout);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string state, receiveQueue, sendQueue, local;
        fields >> state >> receiveQueue >> sendQueue >> local;
        if (local.ends_with(suffix)) locals.push_back(local);
    }
    // Comparing the whole list also fails if the port is open on a second address, such as a
    // wildcard or IPv6 one.
    EXPECT_EQ(locals, std::vector<std::string>{"127.0.0.1" + suffix});
}

TEST(SuiteAIGatewayHarness, AnswersCurlFromTheDataFolder) {
    const Harness harness(kScript);
    const HTTPAnswer health = harness.curl({harness.url("/health")});
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.header("x-vexalumo-gateway"), "loopback-only");
    // This count shows that the folder was read. The model and provider checked next equal the
    // server's built-in defaults, so they would not prove it alone.
    EXPECT_EQ(health.json().at("rag_chunks"), 2);
    EXPECT_EQ(health.json().at("model"), "qwen3:8b");
    EXPECT_EQ(health.json().at("provider"), "ollama");

    const HTTPAnswer models = harness.curl({harness.url("/models")});
    EXPECT_EQ(models.json().at("data")[0].at("id"), "qwen3:8b");

    const HTTPAnswer options = harness.curl({"-X", "OPTIONS", harness.url("/v1/chat/completions")});
    EXPECT_EQ(options.status, 204);
    EXPECT_EQ(options.body, "");
}

// The request names no collection, so the snippets must come from the one made active on the
// command line.
TEST(SuiteAIGatewayHarness, GroundsInTheActiveCollectionWithoutTheAppPrompt) {
    const Harness harness(kScript);
    const HTTPAnswer answer = harness.postChat(
        {{"messages", {{{"role", "user"}, {"content", "How do rocket engines burn?"}}}}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json().at("choices")[0].at("message").at("content"), "From the runtime");
    EXPECT_EQ(answer.json().at("vexa_citations")[0].at("document"), "rockets.md");

    const auto sent = harness.sentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("role"), "system");
    const std::string grounded = sent[0].at("content");
    EXPECT_TRUE(grounded.starts_with(
        "Use the following local offline knowledge snippets to answer accurately."));
    EXPECT_NE(grounded.find("[1] rockets.md (L1-L3)"), std::string::npos);
    EXPECT_NE(grounded.find("Rocket engines burn liquid oxygen and kerosene."), std::string::npos);
    // The two-turn count rules out a separate app prompt; this rules out one merged into the
    // grounded turn.
    EXPECT_EQ(grounded.find("Harness app prompt"), std::string::npos);
    EXPECT_EQ(sent[1], Json::parse(R"({"role":"user","content":"How do rocket engines burn?"})"));
}

// The active collection could answer this question, so the missing citations show that an unknown
// name does not fall back to it. With nothing grounded, the app prompt takes the system turn
// again.
TEST(SuiteAIGatewayHarness, AnUnknownCollectionNameGroundsNothing) {
    const Harness harness(kScript);
    const HTTPAnswer answer =
        harness.postChat({{"messages", {{{"role", "user"}, {"content", "rocket engines"}}}},
                          {"vexa_rag_collection", "Unknown Shelf"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.json().contains("vexa_citations"));
    const auto sent = harness.sentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Json::parse(R"({"role":"system","content":"Harness app prompt"})"));
}

TEST(SuiteAIGatewayHarness, ARuntimeErrorIsABadGateway) {
    const Harness harness(
        Json{{"routes", {{"POST /api/chat", {{{"status", 500}, {"body", "runtime exploded"}}}}}}});
    const HTTPAnswer answer =
        harness.postChat({{"messages", {{{"role", "user"}, {"content", "Hi"}}}}});
    EXPECT_EQ(answer.status, 502);
    EXPECT_EQ(answer.errorMessage(), "HTTP 500: runtime exploded");
}

TEST(SuiteAIGatewayHarness, RefusesAForeignOriginAndKeepsServing) {
    const Harness harness(kScript);
    const HTTPAnswer refused =
        harness.postChat({{"messages", {{{"role", "user"}, {"content", "Hi"}}}}},
                         {"-H", "Origin: https://example.com"});
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(harness.runtime().requests().empty());

    const HTTPAnswer health = harness.curl({harness.url("/health")});
    // The health check counts itself, so 1 means that the refused request was not counted.
    EXPECT_EQ(health.json().at("requests"), 1);
}

}  // namespace
