/*
 * Exercises the server object in process by handing parsed requests to its route method and
 * reading back the HTTP text it returns. The focus is on what the server keeps around routing: a
 * running request count, a bounded log with the newest record first, a callback per recorded
 * request, and a context snapshot that can be swapped between requests. Most tests start from a
 * fixed context, send a few requests, then compare answers, count and log with one another. No
 * test here posts a chat completion, so the inference engine is never asked for an answer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SuiteAIGatewayTestSupport.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace {

using namespace gateway_test;

// Parses the raw response text back into status, headers and body, so the tests compare what a
// client would receive.
HTTPAnswer routed(SuiteAIGatewayServer& server, GatewayHTTPRequest request) {
    return parseAnswer(server.route(request));
}

TEST(SuiteAIGatewayRoutes, HealthCountsRequestsAndOptionsAreNeitherCountedNorRecorded) {
    auto ctx = context("http://127.0.0.1:9");
    // Differs from the built-in provider, so the health body can only match if it was filled from
    // this context.
    ctx.provider = LumoProviderKind::trelvinCredits;
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(), fixed(ctx));

    const HTTPAnswer first = routed(server, parsedRequest("GET", "/health"));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.statusText, "OK");
    EXPECT_EQ(first.header("content-type"), "application/json; charset=utf-8");
    // The count includes the request being answered, so the first health check reports 1, not 0.
    EXPECT_EQ(first.json(), Json::parse(R"({"status":"ok","service":"VexaLumo Suite AI Gateway",
        "provider":"trelvinCredits","model":"qwen3:8b","requests":1,"loopback_only":true,
        "rag_chunks":2})"));

    // The raw text is compared here, without parsing, so a stray header or body byte in the empty
    // answer would fail the test.
    const std::string options = server.route(parsedRequest("OPTIONS", "/anything"));
    EXPECT_EQ(options, GatewayHTTPParser::buildResponse(204, "No Content",
                                                        "application/json; charset=utf-8", ""));
    EXPECT_EQ(server.totalRequests(), 1);
    EXPECT_EQ(server.logs().size(), 1u);

    // The OPTIONS request in between left no trace: this is the second counted request, not the
    // third.
    EXPECT_EQ(routed(server, parsedRequest("GET", "/health")).json().at("requests"), 2);
    const auto logs = server.logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].method, "GET");
    EXPECT_EQ(logs[0].path, "/health");
    EXPECT_EQ(logs[0].model, "qwen3:8b");
    EXPECT_EQ(logs[0].statusCode, 200);
    EXPECT_FALSE(logs[0].usedRAG);
    // Zero is allowed because a call in process can finish within a millisecond.
    EXPECT_GE(logs[0].latencyMs, 0);
    EXPECT_NE(logs[0].id, logs[1].id);
    EXPECT_TRUE(vexa_json::canonicalUUID(logs[0].id).has_value());
}

TEST(SuiteAIGatewayRoutes, ModelListKeepsOrderAndDuplicatesOrFallsBackToTheDefault) {
    auto ctx = context("http://127.0.0.1:9");
    // The repeated name checks that the list is passed on as given, neither sorted nor reduced to
    // unique names.
    ctx.availableModelNames = {"a", "b", "a"};
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(), fixed(ctx));

    for (const std::string path : {"/v1/models", "/models"}) {
        const Json list = routed(server, parsedRequest("GET", path)).json();
        EXPECT_EQ(list.at("object"), "list");
        ASSERT_EQ(list.at("data").size(), 3u);
        // The later entries are compared with the first one's time, since its exact value depends
        // on when the test runs. Within one answer they must agree.
        const Json created = list.at("data")[0].at("created");
        EXPECT_TRUE(created.is_number_integer());
        std::vector<std::string> ids;
        for (const auto& entry : list.at("data")) {
            ids.push_back(entry.at("id"));
            EXPECT_EQ(entry.at("object"), "model");
            EXPECT_EQ(entry.at("owned_by"), "vexalumo-ollama");
            EXPECT_EQ(entry.at("created"), created);
        }
        EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "a"}));
    }

    // With no names available the list falls back to the default model, even an empty one: the
    // answer holds one entry with an empty id, not an empty list.
    ctx.availableModelNames.clear();
    ctx.defaultModel = "";
    server.updateContext(fixed(ctx));
    const Json fallback = routed(server, parsedRequest("GET", "/v1/models")).json();
    ASSERT_EQ(fallback.at("data").size(), 1u);
    EXPECT_EQ(fallback.at("data")[0].at("id"), "");
    EXPECT_EQ(server.logs().front().model, "");
}

TEST(SuiteAIGatewayRoutes, UnmatchedMethodsAndPathsAnswerNotFound) {
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context("http://127.0.0.1:9")));
    // Routes match exactly: a trailing slash, a capital letter or the wrong method each miss. HEAD
    // is not treated as GET, and the chat path exists for POST alone.
    const std::pair<std::string, std::string> cases[] = {
        {"GET", "/nope"},     {"GET", "/health/"}, {"GET", "/V1/models"},
        {"HEAD", "/health"},  {"POST", "/health"}, {"GET", "/v1/chat/completions"},
        {"DELETE", "/models"}};
    for (const auto& [method, path] : cases) {
        SCOPED_TRACE(method + " " + path);
        const HTTPAnswer answer = routed(server, parsedRequest(method, path));
        EXPECT_EQ(answer.status, 404);
        EXPECT_EQ(answer.statusText, "Not Found");
        EXPECT_EQ(answer.json(), (Json{{"error",
                                        {{"message", "Route not found: " + method + " " + path},
                                         {"type", "vexalumo_gateway_error"}}}}));
        // The newest record comes first, so front() belongs to the request just routed. A request
        // without a route is still logged, with "-" in place of a model.
        const auto record = server.logs().front();
        EXPECT_EQ(record.model, "-");
        EXPECT_EQ(record.statusCode, 404);
        EXPECT_EQ(record.path, path);
    }
}

TEST(SuiteAIGatewayRoutes, KeepsTheNewestFiftyRecordsAndReportsEachWithItsCount) {
    // Declared before the server, so it outlives the callback that writes to it.
    std::vector<std::pair<std::string, std::int64_t>> reported;
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context("http://127.0.0.1:9")),
                                [&](const LumoGatewayRequestLog& log, std::int64_t count) {
                                    reported.emplace_back(log.path, count);
                                });
    // None of these paths has a route, which does not matter: unmatched requests are counted and
    // logged too. One more than the limit pushes out exactly the oldest record, /r1.
    for (int i = 1; i <= 51; ++i) server.route(parsedRequest("GET", "/r" + std::to_string(i)));

    // The limit applies to the log alone; the count goes on past fifty.
    EXPECT_EQ(server.totalRequests(), 51);
    const auto logs = server.logs();
    ASSERT_EQ(logs.size(), 50u);
    EXPECT_EQ(logs.front().path, "/r51");
    EXPECT_EQ(logs.back().path, "/r2");
    ASSERT_EQ(reported.size(), 51u);
    for (std::size_t i = 0; i < reported.size(); ++i) {
        EXPECT_EQ(reported[i].first, "/r" + std::to_string(i + 1));
        EXPECT_EQ(reported[i].second, static_cast<std::int64_t>(i + 1));
    }

    // An empty callback turns reporting off. The next request still raises the count to 52, but
    // the list of reports stays at 51.
    server.setLogCallback({});
    server.route(parsedRequest("GET", "/health"));
    EXPECT_EQ(reported.size(), 51u);
    EXPECT_EQ(server.totalRequests(), 52);
}

TEST(SuiteAIGatewayRoutes, ConcurrentRequestsReportCountsInOrderAndCallbacksMayCallBack) {
    std::mutex lock;
    std::vector<std::int64_t> counts;
    // The callback has to be passed to the constructor before the server's address can be stored.
    // It is not called until a request is routed, and the pointer is set before that.
    SuiteAIGatewayServer* serverPointer = nullptr;
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context("http://127.0.0.1:9")),
                                [&](const LumoGatewayRequestLog&, std::int64_t count) {
                                    // Reading the server from its own callback must not block.
                                    EXPECT_GE(serverPointer->totalRequests(), count);
                                    const std::lock_guard guard(lock);
                                    counts.push_back(count);
                                });
    serverPointer = &server;
    {
        // Leaving this block joins the threads, so the checks below can read the counts without
        // the lock.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 25; ++i) server.route(parsedRequest("GET", "/health"));
            });
        }
    }
    ASSERT_EQ(counts.size(), 200u);
    // The test's mutex protects the vector but does not order it. The sequence 1 to 200 therefore
    // depends on the server reporting counts one after another, in the order it gave them out.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i], static_cast<std::int64_t>(i + 1));
    }
    EXPECT_EQ(server.logs().size(), 50u);
}

TEST(SuiteAIGatewayRoutes, ANewContextProviderServesLaterRequests) {
    // A server built without arguments already answers, using its built-in context.
    SuiteAIGatewayServer server;
    EXPECT_EQ(routed(server, parsedRequest("GET", "/health")).json().at("model"), "qwen3:8b");
    EXPECT_EQ(routed(server, parsedRequest("GET", "/health")).json().at("provider"), "ollama");

    auto ctx = context("http://127.0.0.1:9");
    ctx.defaultModel = "llama3";
    server.updateContext(fixed(ctx));
    EXPECT_EQ(routed(server, parsedRequest("GET", "/health")).json().at("model"), "llama3");
}

// However large the index, a request only takes another reference to the snapshot the owner
// handed over; a new snapshot replaces the old one whole.
TEST(SuiteAIGatewayRoutes, RequestsShareTheOwnersSnapshotInsteadOfCopyingIt) {
    const auto snapshot =
        std::make_shared<const LumoGatewayRuntimeContext>(context("http://127.0.0.1:9"));
    std::vector<long> holdersDuringRequests;
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(), snapshot,
                                [&](const LumoGatewayRequestLog&, std::int64_t) {
                                    // The callback captures the pointer by reference, so it adds
                                    // no holder of its own. It runs while the request still has
                                    // its snapshot, which makes this the moment to count.
                                    holdersDuringRequests.push_back(snapshot.use_count());
                                });
    EXPECT_EQ(server.context(), snapshot);
    for (const std::string path : {"/health", "/v1/models", "/nope"}) {
        routed(server, parsedRequest("GET", path));
    }
    // This test, the server and the request in progress.
    EXPECT_EQ(holdersDuringRequests, (std::vector<long>{3, 3, 3}));
    // The finished requests gave their references back, leaving this test and the server.
    EXPECT_EQ(snapshot.use_count(), 2);

    auto next = context("http://127.0.0.1:9");
    next.defaultModel = "llama3";
    server.updateContext(std::make_shared<const LumoGatewayRuntimeContext>(std::move(next)));
    // The swap releases the old snapshot at once, and only this test still holds it.
    EXPECT_EQ(snapshot.use_count(), 1);
    EXPECT_EQ(routed(server, parsedRequest("GET", "/health")).json().at("model"), "llama3");

    // Without a snapshot the server falls back to its built-in context.
    server.updateContext(nullptr);
    // Compares the contents, not the pointers.
    EXPECT_EQ(*server.context(), SuiteAIGatewayServer::defaultContext());
}

TEST(SuiteAIGatewayRoutes, TheBuiltInContextServesOllamaDefaults) {
    const LumoGatewayRuntimeContext ctx = SuiteAIGatewayServer::defaultContext();
    EXPECT_EQ(ctx.provider, LumoProviderKind::ollama);
    EXPECT_EQ(ctx.endpoint, defaultEndpoint(LumoProviderKind::ollama));
    EXPECT_EQ(ctx.apiKey, std::nullopt);
    EXPECT_EQ(ctx.defaultModel, "qwen3:8b");
    EXPECT_EQ(ctx.availableModelNames, std::vector<std::string>{"qwen3:8b"});
    EXPECT_EQ(ctx.systemPrompt, LumoSettings::defaultSystemPrompt);
    EXPECT_EQ(ctx.temperature, 0.7);
    EXPECT_EQ(ctx.topP, 0.9);
    EXPECT_EQ(ctx.maxTokens, 2048);
    // Grounding is switched on by default, but with no collections and no search index, as checked
    // below, there is nothing to ground on until a real context is supplied.
    EXPECT_TRUE(ctx.injectActiveRAG);
    EXPECT_EQ(ctx.ragTopK, 5);
    EXPECT_TRUE(ctx.activeCollectionIDs.empty());
    EXPECT_TRUE(ctx.collections.empty());
    EXPECT_EQ(ctx.searchIndex, nullptr);
}

// The quotes and the newline must be escaped for the text to parse at all, and must come back
// unchanged.
TEST(SuiteAIGatewayRoutes, ErrorBodiesAreNestedObjects) {
    EXPECT_EQ(
        Json::parse(SuiteAIGatewayServer::jsonError("Bad \"thing\"\n")),
        (Json{{"error", {{"message", "Bad \"thing\"\n"}, {"type", "vexalumo_gateway_error"}}}}));
}

}  // namespace
