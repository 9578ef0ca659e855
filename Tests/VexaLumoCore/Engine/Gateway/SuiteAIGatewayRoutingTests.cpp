// The gateway's routes called directly, with a scripted runtime in place of the inference engine:
// no server, no sockets, no request log.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "SuiteAIGatewayTestSupport.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayRouting.hpp"
#include "VexaLumoCore/Engine/Inference/LumoInferenceError.hpp"

namespace {

using namespace gateway_test;
using Record = GatewayRouteResponse::Record;

constexpr std::string_view kJSON = "application/json; charset=utf-8";
// Expected when the request asks for a stream; the other answers, even the empty 204, carry the
// JSON type.
constexpr std::string_view kEventStream = "text/event-stream; charset=utf-8";

// Answers every completion with `answer` (or throws what `fail` throws) and keeps the requests.
struct ScriptedRuntime {
    LumoChatCompletion answer{"Hello", "", {}};
    // Left empty, it lets the runtime answer normally.
    std::function<void()> fail;
    std::vector<LumoChatRequest> received;
    // Runs parallel to `received`: whether a stop had already been requested when that call came
    // in.
    std::vector<bool> stopRequested;

    // The returned function refers to this object, so the runtime must outlive the services. The
    // stop token given here comes back as the function's second argument if the route passes it
    // on.
    GatewayRouteServices services(std::stop_token stop = {}) {
        return {[this](const LumoChatRequest& request, std::stop_token token) {
                    received.push_back(request);
                    stopRequested.push_back(token.stop_requested());
                    // Runs after the request is stored, so a failing call still shows up in
                    // `received`.
                    if (fail) fail();
                    return answer;
                },
                OfflineRAGEngine(), stop};
    }
};

// Top-level keys in `extra` are added to the default body or replace those of the same name, so
// passing "messages" would replace the question itself.
std::string chatBody(Json extra = Json::object()) {
    Json body{{"messages", {{{"role", "user"}, {"content", "How do I prune apple trees?"}}}}};
    body.update(extra);
    return body.dump();
}

TEST(SuiteAIGatewayRouting, EachRouteAnswersAndSaysWhatToRecord) {
    struct Case {
        std::string method;
        std::string path;
        std::string body;
        int status;
        std::string statusText;
        std::string_view contentType;
        // Empty means that the request is to be left out of the count and the log, as for OPTIONS.
        std::optional<Record> record;
        bool callsRuntime;
    };
    // The app's default model is recorded when a request names none, and also for a chat body
    // rejected with 400. The second value says whether the answer was grounded.
    const Record appModel{"qwen3:8b", false};
    const Record notFound{"-", false};
    // Some rows hold finer rules. A model name is recorded as sent, so " llama3 " keeps its
    // spaces. "garden notes" in lower case still finds its collection. Naming a collection does
    // not set the grounded flag by itself: "Space Log" leaves it false for this question about
    // apple trees.
    const Case cases[] = {
        {"OPTIONS", "/anything", "", 204, "No Content", kJSON, std::nullopt, false},
        {"GET", "/health", "", 200, "OK", kJSON, appModel, false},
        {"GET", "/v1/models", "", 200, "OK", kJSON, appModel, false},
        {"GET", "/models", "", 200, "OK", kJSON, appModel, false},
        {"GET", "/health/", "", 404, "Not Found", kJSON, notFound, false},
        {"HEAD", "/health", "", 404, "Not Found", kJSON, notFound, false},
        {"POST", "/health", "", 404, "Not Found", kJSON, notFound, false},
        {"GET", "/v1/chat/completions", "", 404, "Not Found", kJSON, notFound, false},
        {"POST", "/v1/chat/completions", "{}", 400, "Bad Request", kJSON, appModel, false},
        {"POST", "/chat/completions", R"({"messages":[]})", 400, "Bad Request", kJSON, appModel,
         false},
        {"POST", "/v1/chat/completions", chatBody(), 200, "OK", kJSON, appModel, true},
        {"POST", "/chat/completions", chatBody({{"model", " llama3 "}, {"stream", true}}), 200,
         "OK", kEventStream, Record{" llama3 ", false}, true},
        {"POST", "/v1/chat/completions", chatBody({{"vexa_rag_collection", "garden notes"}}), 200,
         "OK", kJSON, Record{"qwen3:8b", true}, true},
        {"POST", "/v1/chat/completions", chatBody({{"vexa_rag_collection", "Space Log"}}), 200,
         "OK", kJSON, Record{"qwen3:8b", false}, true},
    };
    const LumoGatewayRuntimeContext ctx = context("http://127.0.0.1:9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
        // A fresh runtime per case keeps the call count below from including earlier cases.
        ScriptedRuntime runtime;
        const GatewayRouteResponse response =
            gateway_routes::route(parsedRequest(c.method, c.path, c.body), ctx, runtime.services());
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.statusText, c.statusText);
        EXPECT_EQ(response.contentType, c.contentType);
        EXPECT_EQ(response.record, c.record);
        // Rejected and unmatched requests must end before the runtime is called.
        EXPECT_EQ(runtime.received.size(), c.callsRuntime ? 1u : 0u);
        // Only the health check's body waits for its count.
        EXPECT_EQ(response.countedBody != nullptr, c.path == "/health" && c.method == "GET");
        if (c.status == 404) {
            EXPECT_EQ(Json::parse(response.body).at("error").at("message"),
                      "Route not found: " + c.method + " " + c.path);
        }
    }
}

// The server fills the count in under the lock that records the request, after routing; by then
// the body must no longer need the context it was routed with.
TEST(SuiteAIGatewayRouting, TheHealthBodyReportsTheCountItIsGivenAndOutlivesTheContext) {
    // Held by pointer so that it can be destroyed between routing and building the body.
    auto ctx = std::make_unique<LumoGatewayRuntimeContext>(context("http://127.0.0.1:9"));
    ctx->provider = LumoProviderKind::trelvinCredits;
    ScriptedRuntime runtime;
    const GatewayRouteResponse response =
        gateway_routes::route(parsedRequest("GET", "/health"), *ctx, runtime.services());
    ctx.reset();
    // Calling an empty std::function would throw, so the test stops here if there is none.
    ASSERT_TRUE(response.countedBody);
    // Two different counts from the same function show that the number comes from the argument and
    // that the function can be called more than once.
    for (const std::int64_t count : {1, 41}) {
        EXPECT_EQ(Json::parse(response.countedBody(count)),
                  (Json{{"status", "ok"},
                        {"service", "VexaLumo Suite AI Gateway"},
                        {"provider", "trelvinCredits"},
                        {"model", "qwen3:8b"},
                        {"requests", count},
                        {"loopback_only", true},
                        {"rag_chunks", 2}}));
    }
}

TEST(SuiteAIGatewayRouting, TheRuntimeGetsTheTurnsAndSamplingOfTheRequestAndTheApp) {
    struct Case {
        std::string tag;
        Json body;
        // Roles of the turns sent; "grounded" stands for the grounded-context system turn.
        std::vector<std::string> roles;
        std::string model;
        double temperature;
        std::int64_t maxTokens;
    };
    const Json user = {{"role", "user"}, {"content", "How do I prune apple trees?"}};
    const Json system = {{"role", "system"}, {"content", "Be brief."}};
    // The request's own system turn keeps its place and suppresses the app prompt, and a blank
    // model name means the default. "ALL" matches in any case, and a temperature of 0 is used, not
    // taken as missing. In the last case "System" is not a system turn, so the app prompt is
    // added, and "User" is not a user turn, so nothing is grounded although "all" was asked for.
    // Both turns are sent on unchanged.
    const Case cases[] = {
        {"app prompt first", {{"messages", {user}}}, {"app", "user"}, "qwen3:8b", 0.7, 2048},
        {"request's own system turn",
         {{"messages", {user, system}}, {"model", "  "}},
         {"user", "system"},
         "qwen3:8b",
         0.7,
         2048},
        {"grounded context replaces the app prompt",
         {{"messages", {user}}, {"vexa_rag_collection", "ALL"}, {"temperature", 0}},
         {"grounded", "user"},
         "qwen3:8b",
         0,
         2048},
        {"capitalised roles count for nothing",
         {{"messages",
           {{{"role", "System"}, {"content", "x"}}, {{"role", "User"}, {"content", "y"}}}},
          {"vexa_rag_collection", "all"},
          {"model", "llama3"},
          {"max_tokens", 64}},
         {"app", "System", "User"},
         "llama3",
         0.7,
         64},
    };
    const LumoGatewayRuntimeContext ctx = context("http://127.0.0.1:9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ScriptedRuntime runtime;
        gateway_routes::route(parsedRequest("POST", "/v1/chat/completions", c.body.dump()), ctx,
                              runtime.services());
        // Stops the test before front() is called on an empty list.
        ASSERT_EQ(runtime.received.size(), 1u);
        const LumoChatRequest& sent = runtime.received.front();
        std::vector<std::string> roles;
        for (const auto& turn : sent.messages) {
            // System turns are told apart by content: the app prompt by an exact match, the
            // grounded turn by the document it cites. Others keep their role as sent, so "Be
            // brief." shows up as "system" and "User" keeps its capital.
            if (turn.role == "system" && turn.content == ctx.systemPrompt) {
                roles.push_back("app");
            } else if (turn.role == "system" &&
                       turn.content.find("apples.md") != std::string::npos) {
                roles.push_back("grounded");
            } else {
                roles.push_back(turn.role);
            }
        }
        EXPECT_EQ(roles, c.roles);
        EXPECT_EQ(sent.model, c.model);
        EXPECT_EQ(sent.endpoint, ctx.endpoint);
        EXPECT_EQ(sent.temperature, c.temperature);
        // No case sets this value in its body, so the app's setting is expected throughout.
        EXPECT_EQ(sent.topP, ctx.topP);
        EXPECT_EQ(sent.maxTokens, c.maxTokens);
    }
}

TEST(SuiteAIGatewayRouting, RuntimeFailuresAnswerByKindAndKeepWhatWasRecorded) {
    struct Case {
        std::string tag;
        std::function<void()> fail;
        int status;
        Json body;
    };
    // Each error is built once, then both thrown and asked for its description, so the expected
    // text follows the error's wording and is not copied here.
    const auto credits = LumoInferenceError::insufficientCredits(std::nullopt);
    const auto budget = LumoInferenceError::appBudgetExceeded("Writer", std::nullopt);
    // An empty app name must leave the "app" key out of the answer, not send it empty.
    const auto unnamedBudget = LumoInferenceError::appBudgetExceeded("", std::nullopt);
    const auto missing = LumoInferenceError::missingModel();
    const VexaHTTPError unreachable(VexaHTTPError::Kind::cannotConnect, "refused");
    // Errors have two shapes: the 402 answers are flat, with a code as the value of "error", while
    // the 502 answers nest the message and type inside it.
    const auto nested = [](const std::string& message) {
        return Json{{"error", {{"message", message}, {"type", "vexalumo_gateway_error"}}}};
    };
    // The lambdas capture the errors above by reference, which works because those outlive the
    // loop that throws them.
    const Case cases[] = {
        {"credits",
         [&] { throw credits; },
         402,
         {{"error", "insufficient_credits"}, {"message", credits.errorDescription()}}},
        {"budget with an app",
         [&] { throw budget; },
         402,
         {{"error", "app_budget_exceeded"},
          {"message", budget.errorDescription()},
          {"app", "Writer"}}},
        {"budget without an app name",
         [&] { throw unnamedBudget; },
         402,
         {{"error", "app_budget_exceeded"}, {"message", unnamedBudget.errorDescription()}}},
        {"other inference error", [&] { throw missing; }, 502, nested(missing.errorDescription())},
        {"transport", [&] { throw unreachable; }, 502,
         nested(unreachable.localizedDescription(VexaLanguage::current()))},
        {"plain exception", [] { throw std::runtime_error("boom"); }, 502, nested("boom")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ScriptedRuntime runtime;
        // The error is thrown inside the runtime call, so route has to turn it into an answer; one
        // that escaped would fail the test.
        runtime.fail = c.fail;
        const GatewayRouteResponse response = gateway_routes::route(
            parsedRequest("POST", "/v1/chat/completions",
                          chatBody({{"vexa_rag_collection", "all"}, {"model", "m"}})),
            context("http://127.0.0.1:9"), runtime.services());
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.statusText, c.status == 402 ? "Payment Required" : "Bad Gateway");
        EXPECT_EQ(response.contentType, kJSON);
        // Whole bodies are compared, so an unexpected extra key fails as well.
        EXPECT_EQ(Json::parse(response.body), c.body);
        // Grounding happened before the runtime failed.
        EXPECT_EQ(response.record, (Record{"m", true}));
    }
}

// A runtime ends a stopped answer quietly with what it had; that part must not pass as whole.
TEST(SuiteAIGatewayRouting, AnAnswerCutShortByShutdownIsABadGateway) {
    // The stop is requested before routing begins, so the runtime is called with a token that is
    // already stopped.
    std::stop_source shutdown;
    shutdown.request_stop();
    ScriptedRuntime runtime;
    // The scripted runtime ignores the token and returns this text as if nothing had happened. The
    // route must therefore look at the token itself to notice the cut.
    runtime.answer.content = "Half an ans";
    const GatewayRouteResponse response = gateway_routes::route(
        parsedRequest("POST", "/v1/chat/completions", chatBody()), context("http://127.0.0.1:9"),
        runtime.services(shutdown.get_token()));
    // Shows both that the runtime was called once and that the shutdown token reached it.
    ASSERT_EQ(runtime.stopRequested, std::vector<bool>{true});
    EXPECT_EQ(response.statusCode, 502);
    // The client gets the same message as for a cancelled transport call, in the current language.
    EXPECT_EQ(Json::parse(response.body).at("error").at("message"),
              VexaHTTPError(VexaHTTPError::Kind::cancelled, "")
                  .localizedDescription(VexaLanguage::current()));
    // The partial text must not appear anywhere in the body, not even inside the error message.
    EXPECT_EQ(response.body.find("Half an ans"), std::string::npos);
}

}  // namespace
