/*
 * Tests what the streaming inference engine relies on around a chat: request addresses, error
 * texts, billing figures, and the JSON records exchanged with the runtimes. Many tests walk a
 * table of inputs and wanted results, with SCOPED_TRACE naming the row that fails. Most
 * conversions are called directly, without a network; the test of streamed error bodies instead
 * sends a chat request to a FakePeer through the shared collect helper. The address tests hold a
 * CloudAccount for their whole length, because the gateway address depends on an environment
 * variable of the process. Decoding is checked for refused input as well as accepted input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "StreamingInferenceTestSupport.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOllamaAPI.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOpenAIAPI.hpp"

namespace {

using namespace inference_test;
using vexa_test::FakePeer;
using Engine = StreamingInferenceEngine;

// Has to match the engine's built-in gateway host: the gateway rows expect the /v1/ai path while
// TRELVIN_API_URL is unset.
constexpr std::string_view kGateway = "https://api.trelvin.example";

std::string gateway(std::string_view path) { return std::string(kGateway) + std::string(path); }

// The base is what a user configures and the path is what the engine asks for. The provider also
// picks the function under test: a row with one goes through resolveOpenAIURL.
struct AddressCase {
    std::string_view name;
    std::string base;
    std::string_view path;
    std::optional<LumoProviderKind> openAIProvider;  // absent: Ollama's resolveURL
    std::string want;
};

// Blanks and a trailing slash are dropped from the base, exactly one slash joins the path, and
// letter case is kept. OpenAI-style bases gain /v1 unless they end in /v1 or contain /v1/ already;
// that match is case-sensitive, so /V1 is followed by a second /v1. A base that is a complete chat
// address serves chat as it stands, and for /models its /chat/completions ending is replaced.
std::vector<AddressCase> addressCases() {
    using P = LumoProviderKind;
    // Gateway rows lead to /v1/ai whether the base is bare, ends in /v1 or /v1/ai, or is one of
    // the two chat addresses. The host decides this, in any letter case, even under
    // openAICompatible. An unfamiliar path such as /custom gets the ordinary /v1 treatment
    // instead.
    return {
        {"blanks and trailing slash", " http://127.0.0.1:11434/ \n", "/api/tags", std::nullopt,
         "http://127.0.0.1:11434/api/tags"},
        {"path without its slash", "http://127.0.0.1:11434", "api/tags", std::nullopt,
         "http://127.0.0.1:11434/api/tags"},
        {"scheme in capitals", "HTTP://LOCALHOST:11434", "/api/ps", std::nullopt,
         "HTTP://LOCALHOST:11434/api/ps"},
        {"path in front of the runtime", "http://10.0.0.2:8080/ollama", "/api/chat", std::nullopt,
         "http://10.0.0.2:8080/ollama/api/chat"},
        {"base ending in /v1", "http://127.0.0.1:1234/v1", "/models", P::lmStudio,
         "http://127.0.0.1:1234/v1/models"},
        {"version segment put in", "http://127.0.0.1:8080", "/chat/completions", P::mlxServer,
         "http://127.0.0.1:8080/v1/chat/completions"},
        {"full chat address used alone", "https://llm.example/v1/chat/completions",
         "/chat/completions", P::openAICompatible, "https://llm.example/v1/chat/completions"},
        {"full chat address lists models beside it", "https://llm.example/v1/chat/completions",
         "/models", P::openAICompatible, "https://llm.example/v1/models"},
        {"contains /v1/", "https://llm.example/openai/v1/deploy", "/models", P::openAICompatible,
         "https://llm.example/openai/v1/deploy/models"},
        {"/V1 in capitals is no version", "https://llm.example/V1", "/models", P::openAICompatible,
         "https://llm.example/V1/v1/models"},
        {"gateway base", gateway(""), "/chat/completions", P::trelvinCredits,
         gateway("/v1/ai/chat/completions")},
        {"gateway + /v1", gateway("/v1"), "/models", P::trelvinCredits, gateway("/v1/ai/models")},
        {"gateway + /v1/ai", gateway("/v1/ai/"), "/chat/completions", P::trelvinCredits,
         gateway("/v1/ai/chat/completions")},
        {"older chat address", gateway("/v1/chat/completions"), "/models", P::trelvinCredits,
         gateway("/v1/ai/models")},
        {"current chat address", gateway("/v1/ai/chat/completions"), "/chat/completions",
         P::trelvinCredits, gateway("/v1/ai/chat/completions")},
        {"gateway host under another provider", "HTTPS://API.TRELVIN.EXAMPLE/v1", "/models",
         P::openAICompatible, "HTTPS://API.TRELVIN.EXAMPLE/v1/ai/models"},
        {"gateway host with another path", gateway("/custom"), "/models", P::openAICompatible,
         gateway("/custom/v1/models")},
    };
}

TEST(StreamingInferenceAddresses, BuildsRequestAddressesFromConfiguredEndpoints) {
    // Unsets TRELVIN_API_URL, since an address left in the environment would change which host the
    // gateway rows are matched against.
    const CloudAccount builtInGateway(std::nullopt);
    for (const AddressCase& item : addressCases()) {
        SCOPED_TRACE(item.name);
        const std::string url = item.openAIProvider ? Engine::resolveOpenAIURL(item.base, item.path,
                                                                               *item.openAIProvider)
                                                    : Engine::resolveURL(item.base, item.path);
        EXPECT_EQ(url, item.want);
    }
}

TEST(StreamingInferenceAddresses, RefusesEndpointsThatAreNoHTTPAddressNamingThemAsGiven) {
    // Keeps trelvinCredits on the built-in gateway, so that the outcome depends on the listed
    // endpoint alone.
    const CloudAccount builtInGateway(std::nullopt);
    for (const std::string endpoint :
         {"localhost:11434", "ftp://127.0.0.1:11434", "  ", "", "http://a b"}) {
        SCOPED_TRACE(endpoint);
        // The gateway provider is included to show that a bad endpoint is an error there too and
        // is not replaced by the built-in address.
        for (const auto provider :
             {LumoProviderKind::trelvinCredits, LumoProviderKind::openAICompatible}) {
            const auto openAI = thrown<LumoInferenceError>(
                [&] { Engine::resolveOpenAIURL(endpoint, "/models", provider); });
            // Stops the test before the optional is dereferenced; thrown has already recorded a
            // failure when nothing was thrown.
            ASSERT_TRUE(openAI);
            EXPECT_EQ(*openAI, LumoInferenceError::invalidEndpoint(endpoint));
        }
        const auto ollama =
            thrown<LumoInferenceError>([&] { Engine::resolveURL(endpoint, "/api/tags"); });
        ASSERT_TRUE(ollama);
        // The error carries the endpoint untrimmed: the two-blank entry must come back as two
        // blanks, although valid addresses have their blanks removed.
        EXPECT_EQ(*ollama, LumoInferenceError::invalidEndpoint(endpoint));
    }
    EXPECT_EQ(LumoInferenceError::invalidEndpoint("x").errorDescription(),
              "Invalid endpoint URL: x");
}

TEST(StreamingInferenceErrors, WordsEachCaseAndCutsQuotedBodies) {
    // Cutting comes before trimming. The first 240 characters are 3 blanks and 237 letters, so 237
    // letters remain; trimming first would leave 240.
    std::string longBody = "  \n" + std::string(300, 'a');
    // All of the first 240 characters are blank, so nothing is left to quote and the shorter "HTTP
    // error 503" form is used.
    std::string blanksThenText = std::string(240, ' ') + "late text";
    std::string turkish;
    // Each letter takes two bytes in UTF-8. The wanted text keeps 240 letters, which is 480 bytes,
    // so the limit counts characters and cannot split one.
    for (int i = 0; i < 250; ++i) turkish += "ş";
    struct Case {
        LumoInferenceError error;
        std::string want;
    };
    const Case cases[] = {
        {LumoInferenceError::httpStatus(503, blanksThenText), "HTTP error 503"},
        {LumoInferenceError::httpStatus(500, "  boom\n"), "HTTP 500: boom"},
        {LumoInferenceError::httpStatus(500, longBody), "HTTP 500: " + std::string(237, 'a')},
        {LumoInferenceError::httpStatus(400, turkish),
         "HTTP 400: " + turkish.substr(0, 240 * std::string("ş").size())},
        {LumoInferenceError::emptyAPIKey(LumoProviderKind::ollama),
         "Ollama (Local) requires an API key saved in Settings (Keyring)."},
        {LumoInferenceError::emptyAPIKey(LumoProviderKind::openAICompatible),
         "OpenAI-Compatible API requires an API key saved in Settings (Keyring)."},
        {LumoInferenceError::invalidResponse(),
         "Unexpected non-HTTP response from inference endpoint."},
        {LumoInferenceError::insufficientCredits("low"),
         "Insufficient Trelvin Credits. Top up at trelvin.example/en/credits or switch to your "
         "own API key / local Ollama. (low)"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.want);
        EXPECT_EQ(item.error.localizedDescription(VexaLanguage::en), item.want);
        // The exception text is the English description, whatever language the interface uses.
        EXPECT_STREQ(item.error.what(), item.want.c_str());
    }
    // Only the credits texts follow the interface language.
    EXPECT_EQ(LumoInferenceError::missingModel().localizedDescription(VexaLanguage::tr),
              "No model selected. Pick or pull a local model first.");
    EXPECT_TRUE(LumoInferenceError::insufficientCredits(std::nullopt)
                    .localizedDescription(VexaLanguage::tr)
                    .starts_with("Trelvin Krediniz yetersiz."));
}

TEST(StreamingInferenceErrors, MapsFailedStatusesAndPaymentRequiredBodies) {
    // Status 402 is the one whose body is interpreted: a known error code selects its own case and
    // carries the app name, while a body that is not JSON falls back to insufficient credits
    // without a detail.
    EXPECT_EQ(Engine::mapHTTPError(402, R"({"error":{"code":"app_budget_exceeded","app":"A"}})"),
              LumoInferenceError::appBudgetExceeded("A", std::nullopt));
    EXPECT_EQ(Engine::mapHTTPError(402, "no money"),
              LumoInferenceError::insufficientCredits(std::nullopt));
    EXPECT_EQ(Engine::mapHTTPError(401, "denied"), LumoInferenceError::httpStatus(401, "denied"));
    // The byte 0xFF cannot occur in UTF-8, so the body is reported as empty text while the status
    // is kept.
    EXPECT_EQ(Engine::mapHTTPError(500, "\xff"), LumoInferenceError::httpStatus(500, ""));
}

TEST(StreamingInferenceErrors, StreamedErrorBodiesStopAtEightKilobytesOnACharacterBoundary) {
    // 8,191 ASCII bytes, then a two-byte character across the cut.
    const std::string body = std::string(8191, 'e') + "ğ" + std::string(50, 'z');
    // The peer answers the chat route with status 404 and the long body, so the limit is tested on
    // the path a real stream takes rather than on mapHTTPError.
    const auto peer = FakePeer::runtime(
        Json{{"routes", {{"POST /api/chat", Json::array({{{"status", 404}, {"body", body}}})}}}});
    const auto error = thrown<LumoInferenceError>(
        [&] { collect(chatRequest(LumoProviderKind::ollama, peer->baseURL())); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LumoInferenceError::Kind::httpStatus);
    // The limit is 8,192 bytes, which would take in only the first half of the two-byte letter.
    // The whole letter is dropped, leaving 8,191 bytes.
    EXPECT_EQ(error->text(), std::string(8191, 'e'));
}

TEST(StreamingInferenceBilling, ReadsTheBalanceFromTheBodyFirstThenTheHeaders) {
    using Billing = Engine::TrelvinBilling;
    // The lower-case name and the blanks around 1.25 are deliberate: header names match in any
    // letter case and values are trimmed before parsing.
    const VexaHTTPHeaders headers{{"x-trelvin-available-usd", " 1.25 "},
                                  {"X-Trelvin-Credits-Available", "1250"}};
    // The text "inf" can parse as a floating-point number, so this row also requires a balance to
    // be finite.
    const VexaHTTPHeaders badHeaders{{"X-Trelvin-Available-Usd", "inf"},
                                     {"X-Trelvin-Credits-Available", "lots"}};
    // A null headers pointer and an absent body each mean that the source is not there, which
    // differs from a source without billing figures.
    struct Case {
        std::string_view name;
        const VexaHTTPHeaders* headers;
        std::optional<std::string_view> body;
        Billing want;
    };
    // Each wanted pair is dollars, then credits. 2,500,000 micro-dollars give 2.5 dollars, and
    // numbers may arrive as text. The two figures are chosen separately: a body with only credits
    // 7 still takes its 1.25 dollars from the header.
    const Case cases[] = {
        {"micro-dollars and credits as text",
         nullptr,
         R"({"trelvin_billing":{"available_micros":2500000,"credits_available":"120"}})",
         {2.5, 120.0}},
        {"dollars win over micro-dollars",
         nullptr,
         R"({"trelvin_billing":{"available_usd":3,"available_micros":2500000}})",
         {3.0, std::nullopt}},
        {"body without billing uses both headers", &headers, R"({"choices":[]})", {1.25, 1250.0}},
        {"body wins over headers field by field",
         &headers,
         R"({"trelvin_billing":{"credits_available":7}})",
         {1.25, 7.0}},
        {"unreadable numbers give nothing", &badHeaders, std::nullopt, {}},
        {"non-JSON body", nullptr, "not json", {}},
        {"billing that is no object", nullptr, R"({"trelvin_billing":5})", {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Engine::extractTrelvinBilling(item.headers, item.body), item.want);
    }
}

TEST(StreamingInferenceRecords, PullProgressFractionsAndTokenEstimates) {
    struct FractionCase {
        LumoPullProgress progress;
        double want;
    };
    // Fields are status, completed and total. With a positive total the quotient is held between 0
    // and 1, so 150 of 100 gives 1.0. With a total of 0 the status decides: "success" in any
    // letter case counts as finished, but a trailing blank makes it another text.
    const FractionCase fractions[] = {
        {{"downloading", 5, 10}, 0.5},   {{"downloading", 150, 100}, 1.0},
        {{"downloading", -5, 100}, 0.0}, {{"SUCCESS", 0, 0}, 1.0},
        {{"success ", 0, 0}, 0.0},       {{"verifying", 3, -1}, 0.0},
    };
    for (const auto& item : fractions) {
        SCOPED_TRACE(item.progress.status);
        EXPECT_DOUBLE_EQ(item.progress.fractionCompleted(), item.want);
    }
    struct EstimateCase {
        std::string_view text;
        std::int64_t want;
    };
    // The estimate is about one token for four characters and at least 1: 6 characters give 2 and
    // 19 give 5. The last text has 6 characters in 12 bytes; counting bytes would give 3.
    const EstimateCase estimates[] = {
        {"", 1}, {"ab", 1}, {"abcdef", 2}, {"0123456789abcdefghi", 5}, {"çççççç", 2}};
    for (const auto& item : estimates) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(Engine::estimateTokenCount(item.text), item.want);
    }
}

TEST(StreamingInferenceRecords, ChatTurnsReadStrictlyAndDropUnknownKeys) {
    EXPECT_EQ(Json::parse(R"({"role":"user","content":"hi","name":"x"})").get<LumoChatTurn>(),
              (LumoChatTurn{"user", "hi"}));
    EXPECT_THROW(Json::parse(R"({"role":"user"})").get<LumoChatTurn>(), VexaDecodingError);
    EXPECT_THROW(Json::parse(R"({"role":"user","content":3})").get<LumoChatTurn>(),
                 VexaDecodingError);
    EXPECT_EQ(Json(LumoChatTurn{"system", "be brief"}),
              (Json{{"role", "system"}, {"content", "be brief"}}));
}

// The body is written without building the messages into one document; the bytes must be the
// ones the document would give, wherever "messages" falls among the other members.
TEST(StreamingInferenceRecords, RequestBodiesWriteTheirMessagesAsTheWholeDocumentWould) {
    // The second turn holds what an encoder can get wrong: quotes, a backslash, multi-byte
    // characters, a control character and a byte that is not valid UTF-8.
    const std::vector<LumoChatTurn> turns{{"system", "Be brief."},
                                          {"user", "\"Quoted\" \\ ç \xf0\x9f\x98\x80 \x01 \xff"}};
    // In byte order "messages" comes before "model", between "max_tokens" and "model", and after
    // "a". The last set has keys that begin with the same word, where a prefix comparison could
    // misplace it.
    const Json memberSets[] = {
        Json::object(),
        Json{{"model", "m"}, {"stream", true}, {"options", {{"top_p", 0.5}}}},
        Json{{"max_tokens", 5}, {"model", "m/\"x\""}, {"temperature", 0.25}},
        Json{{"a", 1}},
        Json{{"messagesZ", 1}, {"messages ", 2}},
    };
    for (const Json& members : memberSets) {
        // Zero messages must still write an empty array, one needs no comma, and two need a
        // separator.
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, turns.size()}) {
            SCOPED_TRACE(members.dump() + " with " + std::to_string(count) + " messages");
            const std::span<const LumoChatTurn> messages(turns.data(), count);
            Json whole = members;
            whole["messages"] = Json(std::vector<LumoChatTurn>(messages.begin(), messages.end()));
            EXPECT_EQ(encodeWithMessages(members, messages), vexa_json::dumpCompact(whole));
        }
    }
    // JSON has no way to write NaN, so encoding has to throw rather than send a damaged body.
    EXPECT_THROW(encodeWithMessages(Json{{"temperature", std::nan("")}}, turns), VexaEncodingError);
}

TEST(StreamingInferenceRecords, OllamaLinesDecodeStrictly) {
    const auto chunk = [](std::string_view text) {
        return Json::parse(text).get<OllamaChatStreamChunk>();
    };
    // A missing message and a null one both read as absent, and unknown keys are ignored.
    EXPECT_FALSE(chunk("{}").message.has_value());
    EXPECT_FALSE(chunk(R"({"message":null,"other":[1]})").message.has_value());
    // A count written as 3.0 is a whole number and is accepted, while 12.5 further down is refused
    // rather than rounded.
    const auto line = chunk(R"({"message":{"content":"a"},"eval_count":3.0})");
    EXPECT_EQ(line.message->content, "a");
    EXPECT_FALSE(line.message->thinking.has_value());
    EXPECT_EQ(line.evalCount, 3);
    EXPECT_THROW(chunk(R"({"done":"true"})"), VexaDecodingError);
    EXPECT_THROW(chunk(R"({"eval_count":12.5})"), VexaDecodingError);
    EXPECT_THROW(chunk("[]"), VexaDecodingError);

    // The list may be empty but its key is required. One entry without a name fails the whole
    // response instead of being skipped.
    EXPECT_TRUE(Json::parse(R"({"models":[]})").get<OllamaTagsResponse>().models.empty());
    EXPECT_THROW(Json::parse("{}").get<OllamaTagsResponse>(), VexaDecodingError);
    EXPECT_THROW(Json::parse(R"({"models":[{"name":"a"},{"size":1}]})").get<OllamaTagsResponse>(),
                 VexaDecodingError);
    // Copies the entry out, because the decoded response is a temporary that ends with this
    // statement.
    const auto tag =
        Json::parse(R"({"models":[{"name":"a","size":null}]})").get<OllamaTagsResponse>().models[0];
    EXPECT_FALSE(tag.size || tag.details || tag.modifiedAt);
    EXPECT_THROW(Json::parse(R"({"total":"10"})").get<OllamaPullChunk>(), VexaDecodingError);
}

TEST(StreamingInferenceRecords, OpenAIEventsAndListsDecodeStrictly) {
    const auto event = [](std::string_view text) {
        return Json::parse(text).get<OpenAIStreamEvent>();
    };
    // A delta may carry only the role; its content is then absent rather than an empty string.
    const auto roleOnly = event(R"({"choices":[{"delta":{"role":"assistant"}}]})");
    ASSERT_EQ(roleOnly.choices->size(), 1u);
    EXPECT_FALSE(roleOnly.choices->at(0).delta->content.has_value());
    // Usage can arrive in an event whose choices are null. An empty choices array, checked below,
    // stays distinct from that: it is present with no elements.
    const auto usage = event(
        R"({"choices":null,"usage":{"prompt_tokens":9,"completion_tokens":12,"total_tokens":21}})");
    EXPECT_FALSE(usage.choices.has_value());
    EXPECT_EQ(usage.usage->promptTokens, 9);
    EXPECT_EQ(usage.usage->completionTokens, 12);
    EXPECT_TRUE(event(R"({"choices":[]})").choices->empty());
    // The two reasoning keys fill separate fields, so neither overwrites the other when both are
    // sent.
    const auto both = event(
        R"({"choices":[{"delta":{"reasoning":"a","reasoning_content":"b","content":null}}]})");
    EXPECT_EQ(both.choices->at(0).delta->reasoning, "a");
    EXPECT_EQ(both.choices->at(0).delta->reasoningContent, "b");
    EXPECT_FALSE(both.choices->at(0).delta->content.has_value());
    // Content given as an array of parts is refused; only text or null is taken.
    EXPECT_THROW(event(R"({"choices":[{"delta":{"content":[{"text":"a"}]}}]})"), VexaDecodingError);
    EXPECT_THROW(event(R"({"usage":{"prompt_tokens":"9"}})"), VexaDecodingError);

    // The unknown keys are dropped, and owned_by fills ownedBy.
    const auto list =
        Json::parse(R"({"data":[{"id":"m","object":"model","created":1,"owned_by":"o"}]})")
            .get<OpenAIModelsResponse>();
    EXPECT_EQ(list.data.at(0).id, "m");
    EXPECT_EQ(list.data.at(0).ownedBy, "o");
    EXPECT_THROW(Json::parse(R"({"data":[{"id":5}]})").get<OpenAIModelsResponse>(),
                 VexaDecodingError);
    EXPECT_THROW(Json::parse("{}").get<OpenAIModelsResponse>(), VexaDecodingError);
}

}  // namespace
