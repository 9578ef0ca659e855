/*
 * Drives VexaAIClient against FakePeer servers with scripted answers and compares the returned
 * text, thrown errors, recorded requests and reported balances with the wanted ones. A test lists
 * its answers in the order of its calls, since they share one route. Client gathers the two
 * callbacks of the client under test, text pieces and balance updates, in Recorded. Account
 * supplies a credits manager with its own folder, tied to a gateway address; it has to outlive the
 * Client that gets its pointer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIClient.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"

namespace {

using vexa_test::FakePeer;
using vexa_test::ScopedEnvironment;
using vexa_test::TemporaryDirectory;
using Error = VexaAIClientError;
using Pieces = std::vector<std::string>;

constexpr const char* kChatPath = "/v1/chat/completions";

// The tests count on the first answer going to the first request, the second to the second, so a
// changed order of calls needs the same change in this list.
Json routes(std::vector<Json> answers) {
    return Json{{"routes", {{std::string("POST ") + kChatPath, std::move(answers)}}}};
}

std::string chatURL(const FakePeer& peer) { return peer.baseURL() + kChatPath; }

Json sentBody(const Json& request) { return Json::parse(request.at("body").get<std::string>()); }

// The error `body` throws; a test failure when it throws none.
std::optional<Error> clientError(const std::function<void()>& body) {
    // Another exception type is not caught here and leaves the test body, so it cannot pass for
    // the expected error.
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    // ADD_FAILURE does not end the test. The empty result that follows is unequal to any Error, so
    // a comparison at the call site fails as well.
    ADD_FAILURE() << "no VexaAIClientError was thrown";
    return std::nullopt;
}

// An account file of its own whose token belongs to `gateway`.
class Account {
public:
    // Without a token nothing is saved, which leaves the credits provider with an account that
    // cannot authorise a request.
    explicit Account(std::string gateway, std::optional<std::string> token = std::nullopt)
        : manager_(folder_.path(), std::nullopt, std::move(gateway)) {
        if (token) manager_.saveToken(*token);
    }
    VexaCreditsAccountManager* manager() { return &manager_; }

private:
    // Declared before manager_, which is built from its path; in reverse order, the folder is
    // destroyed after the manager that uses it.
    TemporaryDirectory folder_;
    VexaCreditsAccountManager manager_;
};

// The pieces belong to the latest stream call, while the updates pile up over the life of the
// Client.
struct Recorded {
    Pieces pieces;
    std::vector<VexaAIClient::BillingBalance> updates;
};

class Client {
public:
    // The callback captures this, so a Client has to stay where it was built: in a copy, the
    // callback would still write to the first object.
    explicit Client(VexaCreditsAccountManager* manager = nullptr)
        : client_(nullptr, manager,
                  [this](std::optional<double> usd, std::optional<double> credits) {
                      recorded_.updates.push_back({usd, credits});
                  }) {}

    // When completeStreaming throws, nothing is returned, but the pieces that came before the
    // error stay in recorded_ and can be read through recorded().
    Pieces stream(const VexaAIConfig& config, std::optional<std::string> key = std::nullopt,
                  std::stop_source* stopper = nullptr) {
        recorded_.pieces.clear();
        client_.completeStreaming(
            "Be brief.", "Hi", config, key,
            [&](std::string_view piece) {
                recorded_.pieces.emplace_back(piece);
                // The stop is requested while the first piece is being delivered, so a test stops
                // at a known point without a second thread. Without a stopper, the default token
                // is passed, which can never be asked to stop.
                if (stopper) stopper->request_stop();
            },
            stopper ? stopper->get_token() : std::stop_token());
        return recorded_.pieces;
    }
    std::string complete(const VexaAIConfig& config,
                         std::optional<std::string> key = std::nullopt) {
        return client_.complete("Be brief.", "Hi", config, key);
    }
    const Recorded& recorded() const { return recorded_; }

private:
    // Comes before client_ so that it is destroyed after it; the callback held by client_ writes
    // into it.
    Recorded recorded_;
    VexaAIClient client_;
};

VexaAIConfig config(VexaAIProvider provider, const std::string& endpoint) {
    return VexaAIConfig::make(provider, endpoint, "test-model");
}

// An event given as text brings its own field names and line ends. A test that places its own
// [DONE] among the events passes false for done.
Json sse(std::vector<Json> events, Json headers = Json::object(), bool done = true) {
    return Json{{"kind", "sse"},
                {"events", std::move(events)},
                {"headers", std::move(headers)},
                {"done", done}};
}

// The extra braces make choices an array: delta("He") is {"choices":[{"delta":{"content":"He"}}]}.
Json delta(std::string text) { return Json{{"choices", {{{"delta", {{"content", text}}}}}}}; }

// --- Providers and configuration --------------------------------------------------------------

TEST(VexaAIClientConfig, FillsProviderDefaultsOnlyForAbsentValues) {
    const VexaAIConfig openAI = VexaAIConfig::make(VexaAIProvider::openAI);
    EXPECT_EQ(openAI.endpointURL, "https://api.openai.com/v1/chat/completions");
    EXPECT_EQ(openAI.model, "gpt-4o-mini");
    EXPECT_EQ(
        VexaAIConfig::make(VexaAIProvider::ollamaLocal),
        (VexaAIConfig{VexaAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2"}));
    {
        // The slash at the end of the variable must not be doubled: the expected address has one
        // slash before v1. The block limits the override to this check.
        ScopedEnvironment gateway("TRELVIN_API_URL", "https://gw.test/");
        EXPECT_EQ(VexaAIConfig::make(VexaAIProvider::trelvinCredits),
                  (VexaAIConfig{VexaAIProvider::trelvinCredits,
                                "https://gw.test/v1/ai/chat/completions", "trelvin-auto"}));
    }

    // Empty texts are values, not absences, so make keeps them instead of filling in defaults. The
    // request then fails on the empty address although a key is given.
    const VexaAIConfig empty = VexaAIConfig::make(VexaAIProvider::openAI, "", "");
    EXPECT_EQ(empty.endpointURL, "");
    EXPECT_EQ(empty.model, "");
    EXPECT_EQ(clientError([&] { Client().complete(empty, "sk-key"); }), Error::invalidEndpoint());
}

TEST(VexaAIClientConfig, CodesAllThreeKeysStrictly) {
    const VexaAIConfig config{VexaAIProvider::trelvinCredits, "https://gw.test/chat", "m"};
    const Json json = config;
    EXPECT_EQ(json, (Json{{"provider", "trelvinCredits"},
                          {"endpointURL", "https://gw.test/chat"},
                          {"model", "m"}}));
    EXPECT_EQ(json.get<VexaAIConfig>(), config);
    // Decoding does not fall back on provider defaults as make does: a missing endpointURL is an
    // error.
    EXPECT_THROW((Json{{"provider", "openAI"}, {"model", "m"}}.get<VexaAIConfig>()),
                 VexaDecodingError);
    EXPECT_THROW(
        (Json{{"provider", "claude"}, {"endpointURL", "u"}, {"model", "m"}}.get<VexaAIConfig>()),
        VexaDecodingError);
}

TEST(VexaAIClientConfig, DisplayNamesFollowTheLanguage) {
    EXPECT_EQ(displayName(VexaAIProvider::ollamaLocal, VexaLanguage::en),
              "Local Ollama (100% Offline)");
    EXPECT_EQ(displayName(VexaAIProvider::ollamaLocal, VexaLanguage::tr),
              "Yerel Ollama (%100 Çevrimdışı)");
    EXPECT_EQ(displayName(VexaAIProvider::openAI, VexaLanguage::tr),
              "OpenAI Uyumlu (Kendi Anahtarın)");
    EXPECT_EQ(displayName(VexaAIProvider::trelvinCredits, VexaLanguage::en),
              "Trelvin Credits (trelvin.example)");
    EXPECT_EQ(displayName(VexaAIProvider::trelvinCredits, VexaLanguage::tr),
              "Trelvin Kredisi (trelvin.example)");
}

// --- Requests ----------------------------------------------------------------------------------

TEST(VexaAIClientRequest, EachProviderSendsItsHeadersAndStreamFlag) {
    const Json whole = {{"body", {{"message", {{"content", "ok"}}}}}};
    const Json streamed = sse({delta("ok")});
    const auto peer = FakePeer::runtime(routes({whole, whole, streamed, streamed}));
    Client client;

    // Ollama is handed a key on purpose: its wanted rows have no Authorization header, so the key
    // must not be sent.
    client.complete(config(VexaAIProvider::ollamaLocal, chatURL(*peer)), "sk-ignored");
    client.complete(config(VexaAIProvider::openAI, chatURL(*peer)), "  sk-key \n");
    client.stream(config(VexaAIProvider::ollamaLocal, chatURL(*peer)), "sk-ignored");
    client.stream(config(VexaAIProvider::openAI, chatURL(*peer)), "sk-key");

    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 4u);
    struct Want {
        std::string_view name;
        std::optional<std::string> authorization;
        // Only event streams are asked for; otherwise the transport's default stands.
        bool asksForEvents;
        // No value means that the body has no stream key at all, which differs from false. Ollama
        // streams unless told otherwise, so a whole answer needs an explicit false there; the
        // OpenAI form can leave the key out.
        std::optional<bool> stream;
    };
    const Want wants[] = {
        {"whole Ollama", std::nullopt, false, false},
        {"whole OpenAI", "Bearer sk-key", false, std::nullopt},
        {"streamed Ollama", std::nullopt, false, true},
        {"streamed OpenAI", "Bearer sk-key", true, true},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(wants[i].name);
        EXPECT_EQ(requests[i]["method"], "POST");
        EXPECT_EQ(FakePeer::header(requests[i], "Content-Type"), "application/json");
        EXPECT_EQ(FakePeer::header(requests[i], "Authorization"), wants[i].authorization);
        EXPECT_EQ(FakePeer::header(requests[i], "Accept") == "text/event-stream",
                  wants[i].asksForEvents);
        EXPECT_EQ(FakePeer::header(requests[i], "X-Trelvin-App"), std::nullopt);
        const Json body = sentBody(requests[i]);
        EXPECT_EQ(body.contains("stream") ? std::optional<bool>(body["stream"].get<bool>())
                                          : std::nullopt,
                  wants[i].stream);
        EXPECT_EQ(body["model"], "test-model");
        EXPECT_EQ(body["messages"], (Json::array({{{"role", "system"}, {"content", "Be brief."}},
                                                  {{"role", "user"}, {"content", "Hi"}}})));
    }
}

TEST(VexaAIClientRequest, MissingOrMisdirectedCredentialsStopTheRequestBeforeItIsSent) {
    const auto gateway = FakePeer::runtime(routes({{{"body", {{"response", "ok"}}}}}));
    const auto stranger = FakePeer::runtime(routes({{{"body", {{"response", "ok"}}}}}));
    // Both accounts are tied to the gateway, so this token is at home at chatURL(*gateway) and
    // misdirected at chatURL(*stranger).
    Account withToken(gateway->baseURL(), "account-token");
    Account withoutToken(gateway->baseURL());
    struct Case {
        std::string_view name;
        VexaCreditsAccountManager* manager;
        VexaAIConfig config;
        std::optional<std::string> key;
        Error want;
    };
    // A key made of blanks counts as missing, and so does a credits account without a token.
    // Credentials that exist but have no acceptable target end in invalidEndpoint: a token bound
    // for a server other than its gateway, a typed key over plain http to a public host, and an
    // address that is no URL.
    const Case cases[] = {
        {"OpenAI without a key", nullptr, config(VexaAIProvider::openAI, chatURL(*stranger)),
         std::nullopt, Error::missingAPIKey()},
        {"OpenAI with a blank key", nullptr, config(VexaAIProvider::openAI, chatURL(*stranger)),
         " \n\t", Error::missingAPIKey()},
        {"credits without key or token", withoutToken.manager(),
         config(VexaAIProvider::trelvinCredits, chatURL(*gateway)), std::nullopt,
         Error::missingAPIKey()},
        {"account token to another server", withToken.manager(),
         config(VexaAIProvider::trelvinCredits, chatURL(*stranger)), std::nullopt,
         Error::invalidEndpoint()},
        {"a typed key in the clear across the internet", nullptr,
         config(VexaAIProvider::openAI, "http://203.0.113.5:9/v1/chat/completions"), "sk-key",
         Error::invalidEndpoint()},
        {"an address that is no URL", nullptr, config(VexaAIProvider::openAI, "not a url"),
         "sk-key", Error::invalidEndpoint()},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Client client(item.manager);
        EXPECT_EQ(clientError([&] { client.complete(item.config, item.key); }), item.want);
        EXPECT_EQ(clientError([&] { client.stream(item.config, item.key); }), item.want);
    }
    // An error thrown after sending would satisfy the comparisons above; the empty request logs
    // show that nothing reached either peer.
    EXPECT_TRUE(gateway->requests().empty());
    EXPECT_TRUE(stranger->requests().empty());
}

TEST(VexaAIClientRequest, CloudGatewayGetsTheSavedTokenAndTheAppHeader) {
    const auto gateway = FakePeer::runtime(routes({{{"body", {{"response", "ok"}}}}}));
    // Saved with blanks around it, yet the header below holds the bare token.
    Account account(gateway->baseURL(), "  account-token\n");
    Client client(account.manager());

    EXPECT_EQ(client.complete(config(VexaAIProvider::trelvinCredits, chatURL(*gateway))), "ok");

    const auto request = gateway->requests().at(0);
    EXPECT_EQ(FakePeer::header(request, "Authorization"), "Bearer account-token");
    EXPECT_EQ(FakePeer::header(request, "X-Trelvin-App"),
              VexaCreditsAccountManager::currentAppHeader());
    EXPECT_FALSE(sentBody(request).contains("stream"));
}

// --- Whole answers -----------------------------------------------------------------------------

TEST(VexaAIClientComplete, FindsTheTextInEachKnownPlace) {
    // No value in want stands for an emptyResponse error. An empty text is something else: content
    // was found, and trimming left nothing of it.
    struct Case {
        std::string_view name;
        Json body;
        std::optional<std::string> want;
    };
    // The search goes on when a place has no text: content parts that hold only an image lead to
    // the response field. Parts with text are joined by a line feed and the others leave no gap,
    // so "a", an image and "b" give "a\nb".
    const Case cases[] = {
        {"first choice, trimmed",
         {{"choices", {{{"message", {{"content", " word \n"}}}}}}},
         "word"},
        {"content parts joined by line feeds",
         {{"choices",
           {{{"message",
              {{"content", {{{"text", "a"}}, {{"type", "image"}}, {{"text", "b"}}}}}}}}}},
         "a\nb"},
        {"parts without text fall through",
         {{"choices", {{{"message", {{"content", {{{"type", "image"}}}}}}}}}, {"response", "r"}},
         "r"},
        {"Ollama message", {{"message", {{"content", "m"}}}}, "m"},
        {"top-level response", {{"response", " r "}}, "r"},
        {"blank content is an empty answer",
         {{"choices", {{{"message", {{"content", "  "}}}}}}},
         ""},
        {"empty object", Json::object(), std::nullopt},
        {"not an object", "just text", std::nullopt},
    };
    // Built in table order, since the loop below asks in that order and each request uses up one
    // answer.
    std::vector<Json> answers;
    for (const Case& item : cases) answers.push_back({{"body", item.body}});
    const auto peer = FakePeer::runtime(routes(answers));
    Client client;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The Ollama bodies are read under the OpenAI configuration too, so the shape of the
        // answer decides where the text is found.
        const VexaAIConfig openAI = config(VexaAIProvider::openAI, chatURL(*peer));
        if (item.want) {
            EXPECT_EQ(client.complete(openAI, "sk-key"), *item.want);
        } else {
            EXPECT_EQ(clientError([&] { client.complete(openAI, "sk-key"); }),
                      Error::emptyResponse());
        }
    }
}

TEST(VexaAIClientComplete, FailedStatusesBecomeTypedErrorsAndStreamsReadOnly8192Bytes) {
    // The budget code lies beyond the first 8192 bytes of the body.
    const std::string longBody = "{\"error\":{\"code\":\"no_funds\",\"message\":\"" +
                                 std::string(9000, 'x') + " app_budget_exceeded\"}}";
    const Json budget = {{"error", {{"code", "app_budget_exceeded"}, {"app", "VexaLumo"}}}};
    // The last two answers are identical, so their different errors come from how complete and
    // stream read the body.
    const auto peer = FakePeer::runtime(routes({
        {{"status", 402}, {"body", budget}},
        {{"status", 503}, {"body", {{"error", {{"message", "busy"}}}}}},
        {{"status", 402}, {"body", longBody}},
        {{"status", 402}, {"body", longBody}},
    }));
    Client client;
    const VexaAIConfig openAI = config(VexaAIProvider::openAI, chatURL(*peer));

    EXPECT_EQ(clientError([&] { client.complete(openAI, "k"); }),
              Error::appBudgetExceeded("VexaLumo", std::nullopt));
    EXPECT_EQ(clientError([&] { client.stream(openAI, "k"); }), Error::httpError(503, "busy"));
    // The whole body is read, and the budget code is found inside the message text although the
    // code field says no_funds. The body names no app, so the kind alone is compared.
    EXPECT_EQ(clientError([&] { client.complete(openAI, "k"); })->kind(),
              Error::Kind::appBudgetExceeded);
    // 39 bytes of JSON and 9000 letters come before the budget code, so a cut at 8192 falls among
    // the letters and leaves broken JSON. Status 402 alone then gives insufficientCredits, without
    // a message.
    EXPECT_EQ(clientError([&] { client.stream(openAI, "k"); }),
              Error::insufficientCredits(std::nullopt));
}

// --- Streams -----------------------------------------------------------------------------------

TEST(VexaAIClientStream, YieldsEventPiecesAndSkipsEverythingElse) {
    struct Case {
        std::string_view name;
        Json answer;
        Pieces want;
    };
    // Comment lines, event, id and retry fields, data that is no JSON and plain words are passed
    // over without an error. Content parts are put together with nothing between them, "a" and "b"
    // to "ab", unlike in whole answers. An empty list of parts or choices yields no piece at all,
    // not an empty one.
    const Case cases[] = {
        {"server-sent events until [DONE]", sse({delta("He"), delta("llo"), delta("after")}),
         Pieces{"He", "llo", "after"}},
        {"raw JSON lines until the end",
         {{"kind", "ndjson"}, {"events", {delta("He"), delta("llo")}}},
         Pieces{"He", "llo"}},
        {"comments and event fields",
         sse({": keep-alive\n\n", "event: message\n", "id: 7\n", "retry: 100\n", delta("x"),
              "data: not json\n\n", "plain words\n"}),
         Pieces{"x"}},
        {"content parts are concatenated",
         sse({{{"choices", {{{"delta", {{"content", {{{"text", "a"}}, {{"text", "b"}}}}}}}}}},
              {{"choices", {{{"delta", {{"content", Json::array()}}}}}}}}),
         Pieces{"ab"}},
        {"message and text forms",
         sse({{{"choices", {{{"message", {{"content", "m"}}}}}}},
              {{"choices", {{{"text", "t"}}}}},
              {{"choices", Json::array()}}}),
         Pieces{"m", "t"}},
    };
    std::vector<Json> answers;
    for (const Case& item : cases) answers.push_back(item.answer);
    const auto peer = FakePeer::runtime(routes(answers));
    Client client;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(client.stream(config(VexaAIProvider::openAI, chatURL(*peer)), "k"), item.want);
    }
}

TEST(VexaAIClientStream, DoneEndsStreamsAndDataAfterItIsNeverRead) {
    // Both streams carry a piece after their end that must not be delivered. The Ollama line with
    // done set has text of its own, so "c" still arrives before the stream ends.
    const auto peer = FakePeer::runtime(routes({
        {{"kind", "ndjson"},
         {"events",
          {{{"message", {{"content", "a"}}}},
           {{"response", "b"}},
           {{"message", {{"content", "c"}}}, {"done", true}},
           {{"message", {{"content", "never"}}}}}}},
        sse({delta("x"), "data: [DONE]\n\n", delta("never")}, Json::object(), false),
    }));
    Client client;

    EXPECT_EQ(client.stream(config(VexaAIProvider::ollamaLocal, chatURL(*peer))),
              (Pieces{"a", "b", "c"}));
    EXPECT_EQ(client.stream(config(VexaAIProvider::openAI, chatURL(*peer)), "k"), Pieces{"x"});
}

TEST(VexaAIClientStream, AnErrorLineEndsTheStreamWithThatError) {
    // A bare error text has no status and is reported as 500. Code 503 is passed on as it is, and
    // code 402 becomes insufficientCredits with the message.
    const auto peer = FakePeer::runtime(routes({
        {{"kind", "ndjson"},
         {"events", {{{"message", {{"content", "a"}}}}, {{"error", "model crashed"}}}}},
        sse({delta("b"), {{"error", {{"message", "overloaded"}, {"code", 503}}}}}),
        sse({{{"error", {{"code", 402}, {"message", "Balance too low"}}}}}),
    }));
    Client client;
    const auto first =
        clientError([&] { client.stream(config(VexaAIProvider::ollamaLocal, chatURL(*peer))); });
    EXPECT_EQ(first, Error::httpError(500, "model crashed"));
    // Pieces delivered before the error are not taken back.
    EXPECT_EQ(client.recorded().pieces, Pieces{"a"});
    EXPECT_EQ(
        clientError([&] { client.stream(config(VexaAIProvider::openAI, chatURL(*peer)), "k"); }),
        Error::httpError(503, "overloaded"));
    EXPECT_EQ(
        clientError([&] { client.stream(config(VexaAIProvider::openAI, chatURL(*peer)), "k"); }),
        Error::insufficientCredits("Balance too low"));
}

TEST(VexaAIClientBilling, CloudStreamReportsTheBalanceOnceAtItsEnd) {
    // In the first answer the event beats the header's 12.5: 12000000 micro-dollars / 1000000 =
    // 12.0. In the second, the body has credits alone, so 4250 beats the header's 1 while the
    // dollars come from the header, trimmed to 4.5.
    const auto gateway = FakePeer::runtime(routes({
        sse({delta("Hi"),
             {{"choices", Json::array()}, {"trelvin_billing", {{"available_micros", 12000000}}}}},
            {{"X-Trelvin-Available-Usd", "12.5"}}),
        {{"body", {{"response", "ok"}, {"trelvin_billing", {{"credits_available", "4250"}}}}},
         {"headers", {{"X-Trelvin-Available-Usd", " 4.5 "}, {"X-Trelvin-Credits-Available", "1"}}}},
    }));
    Account account(gateway->baseURL(), "token");
    Client client(account.manager());
    const VexaAIConfig credits = config(VexaAIProvider::trelvinCredits, chatURL(*gateway));

    EXPECT_EQ(client.stream(credits), Pieces{"Hi"});
    ASSERT_EQ(client.recorded().updates.size(), 1u);
    EXPECT_EQ(client.recorded().updates[0], (VexaAIClient::BillingBalance{12.0, std::nullopt}));

    EXPECT_EQ(client.complete(credits), "ok");
    // The count includes the update from the stream above, so complete has added one.
    ASSERT_EQ(client.recorded().updates.size(), 2u);
    EXPECT_EQ(client.recorded().updates[1], (VexaAIClient::BillingBalance{4.5, 4250.0}));
}

TEST(VexaAIClientBilling, BodyWinsOverHeadersFieldByFieldAndOnlyFiniteNumbersCount) {
    // The two names differ in case on purpose; the lookup has to ignore it.
    VexaHTTPHeaders headers{{"X-Trelvin-Available-Usd", "7"}, {"x-trelvin-credits-available", "9"}};
    struct Case {
        std::string_view name;
        Json body;
        bool withHeaders;
        VexaAIClient::BillingBalance want;
    };
    // Each field is settled by itself, body first and header second. In dollars, 1.5 beats 3000000
    // micro-dollars, which would be 3.0. A value that is not finite or is a Boolean is treated as
    // missing, so true does not turn into 1.0 and the header's 7 is used.
    const Case cases[] = {
        {"headers alone", Json::object(), true, {7.0, 9.0}},
        {"dollars win over micro-dollars",
         {{"trelvin_billing", {{"available_usd", 1.5}, {"available_micros", 3000000}}}},
         true,
         {1.5, 9.0}},
        {"micro-dollars",
         {{"trelvin_billing", {{"available_micros", "2500000"}}}},
         false,
         {2.5, std::nullopt}},
        {"number texts are trimmed",
         {{"trelvin_billing", {{"credits_available", " 42 "}}}},
         true,
         {7.0, 42.0}},
        {"not finite counts as absent",
         {{"trelvin_billing", {{"available_usd", "inf"}, {"credits_available", "nan"}}}},
         false,
         {std::nullopt, std::nullopt}},
        {"other types count as absent",
         {{"trelvin_billing", {{"available_usd", true}}}},
         true,
         {7.0, 9.0}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(
            VexaAIClient::extractBillingBalance(item.withHeaders ? &headers : nullptr, &item.body),
            item.want);
    }
}

TEST(VexaAIClientStream, StoppingEndsTheStreamQuietlyWithoutABalance) {
    // The pause between events leaves time for the stop to take effect before the second one. The
    // header carries a balance, so a missing update is due to the stop and not to missing data.
    const auto gateway = FakePeer::runtime(routes({
        {{"kind", "sse"},
         {"headers", {{"X-Trelvin-Available-Usd", "3"}}},
         {"interval_ms", 300},
         {"events", {delta("one"), delta("two"), delta("three")}}},
    }));
    Account account(gateway->baseURL(), "token");
    Client client(account.manager());
    std::stop_source stopper;

    const Pieces pieces = client.stream(config(VexaAIProvider::trelvinCredits, chatURL(*gateway)),
                                        std::nullopt, &stopper);

    EXPECT_EQ(pieces, Pieces{"one"});
    EXPECT_TRUE(client.recorded().updates.empty());
}

}  // namespace
