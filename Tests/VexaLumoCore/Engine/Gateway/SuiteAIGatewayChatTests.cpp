/*
 * Checks the gateway's chat completion route from the request body to the answer, with a scripted
 * fake peer in place of the model runtime. ChatGateway ties the parts together: it starts the
 * peer, points a runtime context at it, builds the server from that context and hands requests
 * straight to route(). A test then looks at three places: the HTTP answer, the request the peer
 * received and the newest log entry. Tests that need another context in mid-run replace it through
 * updateContext(), and the next request is answered from the new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "SuiteAIGatewayTestSupport.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

using namespace gateway_test;
using vexa_test::FakePeer;

// Members of `extra` replace those of the same name, so a caller can override "kind" or "events"
// as well as add to them.
Json ollamaAnswer(Json events, Json extra = Json::object()) {
    Json answer{{"kind", "ndjson"}, {"events", std::move(events)}};
    answer.update(extra);
    return answer;
}

// Only the chat route is scripted. Several tests list a single answer and post repeatedly,
// expecting that answer each time; where two are listed, they are given in order.
Json script(Json answers) { return Json{{"routes", {{"POST /api/chat", std::move(answers)}}}}; }

// The closing event carries no token counts, so a test using this answer sees the gateway's
// estimated usage.
const Json kHello = ollamaAnswer({{{"message", {{"content", "Hello"}}}}, {{"done", true}}});

// Roles are passed on exactly as written, which lets tests send "User" or "System" in capitals,
// and the order of the turns is kept.
Json messages(std::vector<std::pair<std::string, std::string>> turns) {
    Json list = Json::array();
    for (auto& [role, content] : turns) list.push_back({{"role", role}, {"content", content}});
    return list;
}

// A gateway answering from a scripted runtime, called through route().
class ChatGateway {
public:
    // `adjust` changes the context before the server is built from it, so the first request
    // already sees the change. The peer has to be running by then, because the context takes its
    // base URL.
    explicit ChatGateway(
        Json answers, const std::function<void(LumoGatewayRuntimeContext&)>& adjust =
                          [](LumoGatewayRuntimeContext&) {})
        : peer_(FakePeer::runtime(script(std::move(answers)))), ctx_(context(peer_->baseURL())) {
        adjust(ctx_);
        server_ = std::make_unique<SuiteAIGatewayServer>(StreamingInferenceEngine(),
                                                         OfflineRAGEngine(), fixed(ctx_));
    }

    HTTPAnswer post(const Json& body, std::string path = "/v1/chat/completions") {
        return postText(body.dump(), std::move(path));
    }
    // Takes the body as raw text, so a test can send what no Json value would dump, such as an
    // empty body. The request goes to route() directly, without a connection to the gateway.
    HTTPAnswer postText(std::string body, std::string path = "/v1/chat/completions") {
        return parseAnswer(server_->route(parsedRequest("POST", std::move(path), std::move(body))));
    }

    // The body of the last request the runtime received.
    Json sent() const {
        // Gives a null Json when the runtime has received nothing, which at() in sentTurns() then
        // rejects by throwing.
        const auto requests = peer_->requests();
        if (requests.empty()) return Json();
        return Json::parse(requests.back().at("body").get<std::string>());
    }
    std::size_t sentCount() const { return peer_->requests().size(); }
    std::vector<std::pair<std::string, std::string>> sentTurns() const {
        std::vector<std::pair<std::string, std::string>> turns;
        const Json body = sent();
        for (const auto& message : body.at("messages")) {
            turns.emplace_back(message.at("role"), message.at("content"));
        }
        return turns;
    }
    // The log lists the newest request first. front() needs at least one entry, so call this after
    // a post.
    LumoGatewayRequestLog lastLog() const { return server_->logs().front(); }
    const LumoGatewayRuntimeContext& ctx() const { return ctx_; }
    SuiteAIGatewayServer& server() { return *server_; }

    // The grounded-context turn retrieval would build for `query` over `ids`.
    std::string groundedContext(const std::string& query, const std::set<std::string>& ids) const {
        // Builds the expected text with the same search, index and hit limit as the gateway's
        // starting context, so the tests need not spell out its wording. It does not follow a
        // context set later through updateContext().
        const auto citations =
            OfflineRAGEngine().search(query, *ctx_.searchIndex, ids, ctx_.ragTopK);
        return OfflineRAGEngine::buildGroundedContext(citations);
    }

private:
    // The order of these members matters. The context is initialised from the peer's URL, so the
    // peer must come before it; destruction runs in reverse, so the server is gone before the peer
    // it calls.
    std::unique_ptr<FakePeer> peer_;
    LumoGatewayRuntimeContext ctx_;
    std::unique_ptr<SuiteAIGatewayServer> server_;
};

// Comparing the whole set of names makes an unexpected member fail a test, not just a missing one.
std::set<std::string> keysOf(const Json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

TEST(SuiteAIGatewayChat, AnswersWithTheWholeCompletionAsJSON) {
    // The content arrives in two events and must be joined into "Hello world", with the thinking
    // kept apart as reasoning_content. The last event's counts become the usage: 5 prompt and 20
    // completion tokens, 25 in total.
    ChatGateway gateway(Json::array({
        ollamaAnswer({{{"message", {{"thinking", "Let me think"}, {"content", "Hello"}}}},
                      {{"message", {{"content", " world"}}}},
                      {{"done", true}, {"eval_count", 20}, {"prompt_eval_count", 5}}}),
        kHello,
    }));
    // Taken in whole seconds before the request, so a `created` time within the same second still
    // passes the comparison.
    const auto before = vexa_json::nowSeconds().time_since_epoch().count();
    const HTTPAnswer answer = gateway.post({{"messages", messages({{"user", "Hi"}})}});

    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-type"), "application/json; charset=utf-8");
    const Json json = answer.json();
    EXPECT_EQ(keysOf(json),
              (std::set<std::string>{"id", "object", "created", "model", "choices", "usage"}));
    EXPECT_TRUE(std::regex_match(json.at("id").get<std::string>(),
                                 std::regex("vexalumo-[0-9A-F]{8}-[0-9A-F]{3}")));
    EXPECT_EQ(json.at("object"), "chat.completion");
    EXPECT_GE(json.at("created").get<std::int64_t>(), before);
    EXPECT_EQ(json.at("model"), "qwen3:8b");
    EXPECT_EQ(json.at("choices"), Json::parse(R"([{"index":0,"finish_reason":"stop",
        "message":{"role":"assistant","content":"Hello world","reasoning_content":"Let me think"}}])"));
    EXPECT_EQ(json.at("usage"),
              Json::parse(R"({"prompt_tokens":5,"completion_tokens":20,"total_tokens":25})"));
    const auto log = gateway.lastLog();
    EXPECT_EQ(log.method, "POST");
    EXPECT_EQ(log.path, "/v1/chat/completions");
    EXPECT_EQ(log.model, "qwen3:8b");
    EXPECT_EQ(log.statusCode, 200);
    EXPECT_FALSE(log.usedRAG);

    // No reasoning: no member. No metrics from the runtime: estimated counts.
    const Json plain =
        gateway.post({{"messages", messages({{"user", "Hi"}})}}, "/chat/completions").json();
    EXPECT_EQ(keysOf(plain.at("choices")[0].at("message")),
              (std::set<std::string>{"role", "content"}));
    EXPECT_EQ(plain.at("usage"),
              Json::parse(R"({"prompt_tokens":0,"completion_tokens":1,"total_tokens":1})"));
    EXPECT_EQ(gateway.lastLog().path, "/chat/completions");
    EXPECT_EQ(gateway.server().totalRequests(), 2);
}

TEST(SuiteAIGatewayChat, StreamsTheWholeAnswerAsOneEventFollowedByDone) {
    ChatGateway gateway(Json::array(
        {ollamaAnswer({{{"message", {{"thinking", "hidden"}, {"content", "Streamed answer"}}}},
                       {{"done", true}, {"eval_count", 3}}})}));

    // An explicit false and an explicit null both mean no streaming, as if the member were absent.
    for (const Json& stream : {Json(false), Json(nullptr)}) {
        const HTTPAnswer answer =
            gateway.post({{"messages", messages({{"user", "Hi"}})}, {"stream", stream}});
        EXPECT_EQ(answer.header("content-type"), "application/json; charset=utf-8");
    }

    const HTTPAnswer answer =
        gateway.post({{"messages", messages({{"user", "Hi"}})}, {"stream", true}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-type"), "text/event-stream; charset=utf-8");
    const std::string& body = answer.body;
    ASSERT_TRUE(body.starts_with("data: "));
    ASSERT_TRUE(body.ends_with("\n\ndata: [DONE]\n\n"));
    // Strips the framing by length: "data: " is 6 characters, and the ending is 16, made of two
    // line breaks, the 12 of "data: [DONE]" and two more.
    const std::string chunkText = body.substr(6, body.size() - 6 - 16);
    // A line break inside the JSON would end the event's data line early, and a client would read
    // a broken chunk.
    EXPECT_EQ(chunkText.find('\n'), std::string::npos);
    const Json chunk = Json::parse(chunkText);
    EXPECT_TRUE(std::regex_match(chunk.at("id").get<std::string>(),
                                 std::regex("vexalumo-[0-9A-F]{8}-[0-9A-F]{3}")));
    EXPECT_EQ(chunk.at("object"), "chat.completion.chunk");
    EXPECT_EQ(chunk.at("model"), "qwen3:8b");
    EXPECT_TRUE(chunk.at("created").is_number_integer());
    // The exact comparison also shows that the thinking text is left out of the stream and that
    // the finish reason comes in the same chunk as the content.
    EXPECT_EQ(chunk.at("choices"), Json::parse(R"([{"index":0,"finish_reason":"stop",
        "delta":{"role":"assistant","content":"Streamed answer"}}])"));
    EXPECT_EQ(gateway.lastLog().statusCode, 200);
}

TEST(SuiteAIGatewayChat, UsesTheRequestedModelUnlessItIsBlank) {
    ChatGateway gateway(Json::array({kHello}));
    struct Case {
        Json model;
        std::string want;
    };
    // Blankness is judged after trimming, but a name that is not blank goes through untrimmed: "
    // llama3 " keeps its spaces.
    const Case cases[] = {
        {nullptr, "qwen3:8b"}, {"", "qwen3:8b"}, {" \n\t", "qwen3:8b"}, {" llama3 ", " llama3 "}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.model.dump());
        Json body{{"messages", messages({{"user", "Hi"}})}};
        // A null in the table stands for leaving the member out of the request.
        if (!item.model.is_null()) body["model"] = item.model;
        EXPECT_EQ(gateway.post(body).json().at("model"), item.want);
        EXPECT_EQ(gateway.lastLog().model, item.want);
    }
}

TEST(SuiteAIGatewayChat, PutsGroundedContextOrTheAppPromptAheadOfTheMessages) {
    using Turns = std::vector<std::pair<std::string, std::string>>;
    // `extraAhead` holds the app prompt turn where one is expected. Grounding and the app prompt
    // exclude each other, so no row has both.
    struct Case {
        std::string_view name;
        Turns request;
        std::optional<std::string> selector;
        std::string systemPrompt;
        // The collections grounding draws from; none: not grounded.
        std::set<std::string> groundedIn;
        Turns extraAhead;
    };
    const RetrievalData data;
    const std::set<std::string> both{data.gardenID, data.spaceID};
    // The app prompt is added when there is no grounding, the prompt is not blank and the request
    // has no system turn, wherever that turn stands. The role must match exactly, so a "System"
    // turn does not hold the prompt back.
    const Case cases[] = {
        {"grounded: no app prompt",
         {{"user", "How do rocket engines burn?"}},
         "all",
         "App prompt",
         both,
         {}},
        {"grounded beside a request system turn",
         {{"system", "Be brief"}, {"user", "rocket engines"}},
         "Space Log",
         "App prompt",
         {data.spaceID},
         {}},
        {"request system turn first",
         {{"system", "Be brief"}, {"user", "Hi"}},
         std::nullopt,
         "App prompt",
         {},
         {}},
        {"request system turn in the middle",
         {{"user", "Hi"}, {"system", "Mid"}, {"assistant", "Yes"}},
         std::nullopt,
         "App prompt",
         {},
         {}},
        {"app prompt",
         {{"user", "Hi"}, {"assistant", "Hello"}, {"user", "More"}},
         std::nullopt,
         "  App prompt kept as is  ",
         {},
         {{"system", "  App prompt kept as is  "}}},
        {"capital System is no system turn",
         {{"System", "x"}, {"User", "Hi"}},
         std::nullopt,
         "App prompt",
         {},
         {{"system", "App prompt"}}},
        {"blank app prompt", {{"user", "Hi"}}, std::nullopt, " \n\t ", {}, {}},
        {"unknown collection disables grounding",
         {{"user", "rocket engines"}},
         "no such collection",
         "App prompt",
         {},
         {{"system", "App prompt"}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ChatGateway gateway(Json::array({kHello}), [&](LumoGatewayRuntimeContext& ctx) {
            ctx.systemPrompt = item.systemPrompt;
            // Both collections are active in every row. The row with the unknown name would match
            // them on "rocket engines", so it shows that a bad selector does not fall back to the
            // active ones.
            ctx.activeCollectionIDs = both;
        });
        Json body{{"messages", messages(item.request)}};
        if (item.selector) body["vexa_rag_collection"] = *item.selector;
        const Json json = gateway.post(body).json();

        const bool grounded = !item.groundedIn.empty();
        // The expected order is the turn put ahead, then the request's own turns unchanged. The
        // row that has "Be brief" with grounding therefore sends the grounded context, "Be brief"
        // and "rocket engines".
        Turns want = item.extraAhead;
        if (grounded) {
            std::string query;
            for (const auto& [role, content] : item.request) {
                // Each user turn overwrites the one before it, which leaves the last as the query,
                // as in the gateway.
                if (role == "user") query = content;
            }
            const std::string context = gateway.groundedContext(query, item.groundedIn);
            // An empty context would mean that the search found nothing and that the row proves
            // nothing about grounding.
            ASSERT_FALSE(context.empty());
            want.emplace_back("system", context);
        }
        want.insert(want.end(), item.request.begin(), item.request.end());
        EXPECT_EQ(gateway.sentTurns(), want);
        EXPECT_EQ(gateway.lastLog().usedRAG, grounded);
        EXPECT_EQ(json.contains("vexa_citations"), grounded);
    }
}

TEST(SuiteAIGatewayChat, ResolvesTheCollectionSelector) {
    const RetrievalData data;
    // `inject` and `active` describe the context, and `selector` the request. `wantPaths` lists
    // the files that must be cited, with an empty list meaning no grounding.
    struct Case {
        std::optional<std::string> selector;
        bool inject;
        std::set<std::string> active;
        std::vector<std::string> wantPaths;
    };
    const std::vector<std::string> both{"/docs/rockets.md", "/docs/apples.md"};
    const std::vector<std::string> space{"/docs/rockets.md"};
    const std::vector<std::string> garden{"/docs/apples.md"};
    const std::vector<std::string> none;
    const std::string lowerSpace = "b2b2b2b2-2222-4222-8222-22222222222c";
    // A selector is trimmed and matched without regard to case, as "all", a collection's name or
    // its ID, and works even when `inject` is false. One that matches nothing selects nothing,
    // whatever is active. An absent or blank selector leaves the choice to the active collections,
    // and those count only when `inject` is true.
    const Case cases[] = {
        {"all", true, {}, both},
        {"  ALL \n", false, {}, both},
        {"Space Log", false, {}, space},
        {"space log", true, {data.gardenID}, space},
        {"  GARDEN NOTES ", false, {}, garden},
        {lowerSpace, false, {}, space},
        {"33333333-3333-4333-8333-333333333333", true, {data.spaceID}, none},
        {"Nothing Like It", true, {data.spaceID}, none},
        {std::nullopt, true, {data.spaceID}, space},
        {"", true, {data.gardenID}, garden},
        {"   ", true, {data.gardenID, data.spaceID}, both},
        {std::nullopt, false, {data.spaceID}, none},
        {std::nullopt, true, {}, none},
    };
    ChatGateway gateway(Json::array({kHello}));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.selector.value_or("(absent)"));
        // Each row edits a fresh copy of the starting context, so the settings of one row do not
        // leak into the next.
        auto ctx = gateway.ctx();
        ctx.injectActiveRAG = item.inject;
        ctx.activeCollectionIDs = item.active;
        gateway.server().updateContext(fixed(ctx));

        // Words of both documents, so each selected collection yields its chunk.
        Json body{{"messages", messages({{"user", "rocket engines and apple trees"}})}};
        if (item.selector) body["vexa_rag_collection"] = *item.selector;
        const Json json = gateway.post(body).json();

        std::vector<std::string> paths;
        if (json.contains("vexa_citations")) {
            for (const auto& citation : json.at("vexa_citations")) {
                paths.push_back(citation.at("path"));
                EXPECT_EQ(citation.at("location"), "L1-L3");
                EXPECT_LE(citation.at("score").get<double>(), 1.0);
                EXPECT_EQ(keysOf(citation),
                          (std::set<std::string>{"document", "location", "path", "score"}));
            }
        }
        // Both lists are sorted because the order of citations depends on their scores, which this
        // test does not look at.
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> want = item.wantPaths;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(paths, want);
        EXPECT_EQ(gateway.lastLog().usedRAG, !want.empty());
    }
}

TEST(SuiteAIGatewayChat, RetrievesForTheLastExactUserTurnOnly) {
    ChatGateway gateway(Json::array({kHello}));
    const auto citedPaths = [&](const Json& turns) {
        const Json json =
            gateway.post({{"messages", turns}, {"vexa_rag_collection", "all"}}).json();
        std::vector<std::string> paths;
        // The member is missing when nothing was cited, so the default of an empty array turns
        // that case into an empty list.
        for (const auto& citation : json.value("vexa_citations", Json::array())) {
            paths.push_back(citation.at("path"));
        }
        return paths;
    };
    // Only the last user turn is searched: the earlier question about apple trees must not bring
    // in its document.
    EXPECT_EQ(citedPaths(messages(
                  {{"user", "apple trees"}, {"assistant", "ok"}, {"user", "rocket engines"}})),
              std::vector<std::string>{"/docs/rockets.md"});
    // "User" is not the exact role, so the turn before it is still the last user turn and apples
    // are cited.
    EXPECT_EQ(citedPaths(messages({{"user", "apple trees"}, {"User", "rocket engines"}})),
              std::vector<std::string>{"/docs/apples.md"});
    // With no user turn there is nothing to search for, even though other turns mention both
    // documents. The system turn then stays first, with nothing placed ahead of it.
    EXPECT_EQ(citedPaths(messages({{"system", "rocket engines"}, {"assistant", "apple trees"}})),
              std::vector<std::string>{});
    EXPECT_FALSE(gateway.lastLog().usedRAG);
    EXPECT_EQ(gateway.sentTurns().front(),
              (std::pair<std::string, std::string>{"system", "rocket engines"}));
}

// A new context with other chunks must be searched in its own index, never in the one it
// replaced.
TEST(SuiteAIGatewayChat, GroundsInTheChunksOfTheContextInForce) {
    const RetrievalData data;
    ChatGateway gateway(Json::array({kHello}));
    const auto citedPaths = [&] {
        const Json json =
            gateway
                .post({{"messages", messages({{"user", "rocket engines apple trees"}})},
                       {"vexa_rag_collection", "all"}})
                .json();
        std::vector<std::string> paths;
        for (const auto& citation : json.value("vexa_citations", Json::array())) {
            paths.push_back(citation.at("path"));
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    const std::vector<std::string> both{"/docs/apples.md", "/docs/rockets.md"};
    // Establishes that both documents are found before the index is replaced, so that a missing
    // path further down is due to the new chunks.
    ASSERT_EQ(citedPaths(), both);

    struct Case {
        std::string name;
        std::vector<LumoRAGChunk> chunks;
        std::vector<std::string> wantPaths;
    };
    // The rows run in turn on one server, so each also checks that nothing is left of the previous
    // index. Going back to the full chunks after the shorter list must bring the second document
    // back, and "Quiet moons." shares no word with the query, which leaves apples alone.
    const Case cases[] = {
        {"fewer chunks", {data.chunks[0]}, {"/docs/apples.md"}},
        {"the same chunks again", data.chunks, both},
        {"changed text",
         {data.chunks[0], makeChunk(data.spaceID, "rockets.md", "Quiet moons.")},
         {"/docs/apples.md"}},
        {"other chunks", {data.chunks[1]}, {"/docs/rockets.md"}},
        {"no chunks", {}, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto ctx = gateway.ctx();
        ctx.searchIndex = lumo_rag_test::searchIndexOf(item.chunks);
        gateway.server().updateContext(fixed(ctx));
        EXPECT_EQ(citedPaths(), item.wantPaths);
    }
}

// A context whose shared index reads files another program then cut short: a grounded request is
// answered from the knowledge base read anew where the owner can read it, and refused with the
// reason where it cannot, or where the read anew fails for any other reason; never a crash, never
// citations read from the wrong place.
TEST(SuiteAIGatewayChat, AnIndexWhoseFilesWereCutShortIsReadAnewOrRefused) {
    const RetrievalData data;
    const vexa_test::TemporaryDirectory root;
    LumoPersistenceStore store(root.path());
    // The lock is a temporary that lives until the end of this statement, so it is released before
    // the store is read below.
    store.rag().saveRAGIndex(
        {lumo_rag_test::collectionsOf(data.chunks, {data.gardenID, data.spaceID}), data.chunks},
        LumoDataFolderLock(root.path()));
    ChatGateway gateway(Json::array({kHello}));
    auto ctx = gateway.ctx();
    ctx.searchIndex = std::make_shared<const LumoRAGQueryIndex>(store.rag().loadRAGQueryView());
    // The index must really be backed by the cache file. One held wholly in memory would not
    // notice the cut, and the rest of the test would prove nothing.
    ASSERT_NE(ctx.searchIndex->cacheFile(), nullptr);
    gateway.server().updateContext(fixed(ctx));
    // The cut comes after the index was loaded and handed to the server, so the damage first shows
    // during a search.
    std::filesystem::resize_file(root.path() / ".rag-index", 0);
    const auto ask = [&] {
        return gateway.post(
            {{"messages", messages({{"user", "rocket engines"}})}, {"vexa_rag_collection", "all"}});
    };

    // No recovery has been set at this point, so the request is refused with the reason, and the
    // runtime is not called.
    const HTTPAnswer refused = ask();
    EXPECT_EQ(refused.status, 500);
    EXPECT_TRUE(refused.errorMessage().starts_with("The knowledge base could not be read: "))
        << refused.errorMessage();
    EXPECT_EQ(gateway.sentCount(), 0u);

    // A fault of the program's own in the read anew refuses that request alone.
    gateway.server().setSearchIndexRecovery(
        [&](const LumoRAGQueryIndex&,
            const LumoRAGSearchIndex::DecodeError&) -> std::shared_ptr<const LumoRAGQueryIndex> {
            throw std::logic_error("a fault of the program's");
        });
    const HTTPAnswer faulted = ask();
    EXPECT_EQ(faulted.status, 500);
    EXPECT_NE(faulted.errorMessage().find("a fault of the program's"), std::string::npos)
        << faulted.errorMessage();
    EXPECT_EQ(gateway.sentCount(), 0u);

    int readsAnew = 0;
    // The recovery reports the failed index to the store first and only then loads a new view. It
    // captures `store` and `readsAnew` by reference, so the server must get no request that could
    // call it once they are gone.
    gateway.server().setSearchIndexRecovery(
        [&](const LumoRAGQueryIndex& failed, const LumoRAGSearchIndex::DecodeError& error) {
            ++readsAnew;
            lumo_rag_search::distrust(store.rag(), failed, error);
            return std::make_shared<const LumoRAGQueryIndex>(store.rag().loadRAGQueryView());
        });
    const HTTPAnswer answered = ask();
    EXPECT_EQ(answered.status, 200);
    std::vector<std::string> paths;
    for (const auto& citation : answered.json().value("vexa_citations", Json::array())) {
        paths.push_back(citation.at("path"));
    }
    EXPECT_EQ(paths, std::vector<std::string>{"/docs/rockets.md"});
    // One recovery is enough for the request: the search is repeated on the index it returned.
    EXPECT_EQ(readsAnew, 1);
    EXPECT_TRUE(gateway.lastLog().usedRAG);
}

TEST(SuiteAIGatewayChat, TakesSamplingValuesFromTheRequestOrTheApp) {
    ChatGateway gateway(Json::array({kHello}));
    // A temperature of 0 is a real value and must not be mistaken for an absent one. max_tokens
    // reaches the runtime under the name num_predict.
    gateway.post({{"messages", messages({{"user", "Hi"}})},
                  {"temperature", 0},
                  {"top_p", 0.25},
                  {"max_tokens", 64}});
    EXPECT_EQ(gateway.sent().at("options"),
              Json::parse(R"({"temperature":0,"top_p":0.25,"num_predict":64})"));
    // Each value falls back on its own: the request gives the temperature, while top_p and
    // num_predict come from the context.
    gateway.post({{"messages", messages({{"user", "Hi"}})}, {"temperature", 1}});
    EXPECT_EQ(gateway.sent().at("options"),
              Json::parse(R"({"temperature":1.0,"top_p":0.9,"num_predict":2048})"));
}

TEST(SuiteAIGatewayChat, RefusesUnreadableRequestsWithoutCallingTheRuntime) {
    ChatGateway gateway(Json::array({kHello}));
    // Together with the object around it this makes 71 levels. The body is otherwise well formed,
    // so the depth is what gets it refused.
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    // These bodies fail at different stages, from no JSON through missing or empty messages to
    // unusable content and a "stream" that is a string, yet the client gets the same status and
    // message for each.
    for (const std::string& body : {
             std::string(""),
             std::string("{}"),
             std::string(R"({"messages":[]})"),
             std::string(R"({"messages":[{"role":"user","content":null}]})"),
             std::string(R"({"messages":[{"role":"user","content":[{"type":"text"}]}]})"),
             std::string(R"({"messages":[{"role":"user","content":"Hi"}],"stream":"true"})"),
             std::string(R"({"messages":[{"role":"user","content":"Hi"}],"x":)") + deep + "}",
         }) {
        SCOPED_TRACE(body);
        const HTTPAnswer answer = gateway.postText(body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.statusText, "Bad Request");
        EXPECT_EQ(answer.errorMessage(),
                  "Invalid chat completion JSON payload or empty messages array.");
        const auto log = gateway.lastLog();
        EXPECT_EQ(log.statusCode, 400);
        // The refused request names no usable model, so the log shows the context's default.
        EXPECT_EQ(log.model, "qwen3:8b");
        EXPECT_FALSE(log.usedRAG);
    }
    EXPECT_EQ(gateway.sentCount(), 0u);
}

TEST(SuiteAIGatewayChat, RuntimeFailuresBecomeBadGatewayOrPaymentRequired) {
    // `body` is compared for the 502 rows only. The 402 rows leave it null and have their members
    // checked one by one, because the wording of their message is not fixed here.
    struct Case {
        std::string_view name;
        Json answer;
        int status;
        Json body;
    };
    const auto bodyAnswer = [](int status, Json body) {
        return Json{{"status", status}, {"body", std::move(body)}};
    };
    // A runtime error's text is trimmed and put behind its status, so "  model crashed \n" with
    // 500 reads "HTTP 500: model crashed"; without text the message is "HTTP error 404". Status
    // 402 is passed on as itself instead of becoming 502.
    const Case cases[] = {
        {"runtime 500", bodyAnswer(500, "  model crashed \n"), 502,
         Json{{"error",
               {{"message", "HTTP 500: model crashed"}, {"type", "vexalumo_gateway_error"}}}}},
        {"runtime 404 without a body", bodyAnswer(404, ""), 502,
         Json{{"error", {{"message", "HTTP error 404"}, {"type", "vexalumo_gateway_error"}}}}},
        // Any local client may read the answer: the app's key stays out of it.
        {"runtime 401 quoting the key",
         bodyAnswer(401, "Incorrect API key provided: sk-app-key-77"), 502,
         Json{{"error",
               {{"message", "HTTP 401: Incorrect API key provided: [REDACTED_KEY]"},
                {"type", "vexalumo_gateway_error"}}}}},
        {"budget with app",
         bodyAnswer(402, Json{{"error", "app_budget_exceeded"}, {"app", "VexaLumo"}}), 402,
         nullptr},
        {"budget without app", bodyAnswer(402, Json{{"error", "app_budget_exceeded"}, {"app", ""}}),
         402, nullptr},
        {"credits", bodyAnswer(402, Json{{"error", "insufficient_credits"}}), 402, nullptr},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ChatGateway gateway(Json::array({item.answer}), [](LumoGatewayRuntimeContext& ctx) {
            // Activates a collection that matches the question, so that grounding has taken place
            // before the runtime fails and the log can be checked for it. This relies on each
            // RetrievalData having the same IDs.
            ctx.activeCollectionIDs = {RetrievalData().spaceID};
            ctx.apiKey = "sk-app-key-77";
        });
        const HTTPAnswer answer =
            gateway.post({{"model", "m1"}, {"messages", messages({{"user", "rocket engines"}})}});
        EXPECT_EQ(answer.status, item.status);
        const Json json = answer.json();
        if (item.status == 502) {
            EXPECT_EQ(answer.statusText, "Bad Gateway");
            EXPECT_EQ(json, item.body);
        } else {
            EXPECT_EQ(answer.statusText, "Payment Required");
            EXPECT_TRUE(json.at("message").is_string());
            EXPECT_FALSE(json.at("message").get<std::string>().empty());
            if (item.name == "credits") {
                EXPECT_EQ(json.at("error"), "insufficient_credits");
                EXPECT_EQ(keysOf(json), (std::set<std::string>{"error", "message"}));
            } else if (item.name == "budget with app") {
                EXPECT_EQ(json.at("error"), "app_budget_exceeded");
                EXPECT_EQ(json.at("app"), "VexaLumo");
            } else {
                // An empty app name is left out of the answer altogether and not sent as an empty
                // string.
                EXPECT_EQ(keysOf(json), (std::set<std::string>{"error", "message"}));
            }
        }
        const auto log = gateway.lastLog();
        EXPECT_EQ(log.statusCode, item.status);
        EXPECT_EQ(log.model, "m1");
        // The log records grounding even though the request failed.
        EXPECT_TRUE(log.usedRAG);
    }
}

TEST(SuiteAIGatewayChat, AnUnreachableRuntimeIsABadGateway) {
    ChatGateway gateway(Json::array({kHello}), [](LumoGatewayRuntimeContext& ctx) {
        // Replaces the peer's address with a port where no runtime is expected to listen, so the
        // connection itself fails and there is no HTTP status to report.
        ctx.endpoint = "http://127.0.0.1:1";
    });
    const HTTPAnswer answer = gateway.post({{"messages", messages({{"user", "Hi"}})}});
    EXPECT_EQ(answer.status, 502);
    EXPECT_FALSE(answer.errorMessage().empty());
    EXPECT_EQ(gateway.lastLog().statusCode, 502);

    ChatGateway noModel(Json::array({kHello}),
                        [](LumoGatewayRuntimeContext& ctx) { ctx.defaultModel = ""; });
    // A no-break space counts as blank too, so the requested model is passed over, and the default
    // is empty as well. The answer is the same 502 as for a failing runtime, but with a message
    // telling the user to choose a model.
    const HTTPAnswer missing =
        noModel.post({{"messages", messages({{"user", "Hi"}})}, {"model", "\u00a0\n"}});
    EXPECT_EQ(missing.status, 502);
    EXPECT_EQ(missing.errorMessage(), "No model selected. Pick or pull a local model first.");
}

}  // namespace
