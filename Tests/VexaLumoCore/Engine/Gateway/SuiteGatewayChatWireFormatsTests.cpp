/*
 * Checks how chat completion requests are decoded from JSON text and how responses and stream
 * chunks are turned into JSON. Decoding yields a request or throws VexaDecodingError, so the
 * refusal tests look for one exception type. One test sends each body down two routes, the direct
 * decoder and a parsed document, and demands the same result from both instead of naming it.
 * Output is compared as JSON values or sets of keys, not as text, so spacing does not matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VexaLumoCore/Engine/Gateway/GatewayChatWireFormats.hpp"

namespace {

using Request = GatewayChatCompletionRequest;

// The innermost value adds no level of its own: nested(2) gives [[1]], which is two deep.
std::string nested(std::size_t depth, std::string_view inner = "1") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

std::set<std::string> keysOf(const Json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

TEST(SuiteGatewayChatWireFormats, ReadsRequestsWithOptionalMembersAbsentOrNull) {
    const Request minimal = Request::decode(R"({"messages":[{"role":"user","content":"Hi"}]})");
    EXPECT_EQ(minimal, (Request{std::nullopt, {{"user", "Hi"}}}));

    const Request nulls = Request::decode(
        R"({"model":null,"messages":[{"role":"user","content":"Hi"}],"temperature":null,
            "top_p":null,"max_tokens":null,"stream":null,"vexa_rag_collection":null})");
    EXPECT_EQ(nulls, minimal);

    // Numbers convert where the value allows it: temperature 1 becomes 1.0 and max_tokens 256.0
    // becomes 256. The model keeps its spaces, an empty content is valid, and members the request
    // has no field for (name, user, tools, n) are ignored.
    const Request full = Request::decode(
        R"({"model":" m ","messages":[{"role":"system","content":"S","name":"x"},
            {"role":"tool","content":""}],"temperature":1,"top_p":0.5,"max_tokens":256.0,
            "stream":true,"vexa_rag_collection":"all","user":"u","tools":[],"n":2})");
    EXPECT_EQ(full, (Request{" m ", {{"system", "S"}, {"tool", ""}}, 1.0, 0.5, 256, true, "all"}));
}

TEST(SuiteGatewayChatWireFormats, RefusesRequestsOfTheWrongShape) {
    // Nothing is coerced from another type: the string "0.7" is no temperature, and neither "true"
    // nor 1 is a stream flag. For max_tokens the value decides, so 1.5 is refused while the 256.0
    // of the test above passes.
    for (const std::string_view body : {
             "",
             "not json",
             R"([{"role":"user","content":"Hi"}])",
             R"({})",
             R"({"messages":null})",
             R"({"messages":{"role":"user","content":"Hi"}})",
             R"({"messages":[{"role":"user"}]})",
             R"({"messages":[{"content":"Hi"}]})",
             R"({"messages":[{"role":"user","content":null}]})",
             R"({"messages":[{"role":"user","content":[{"type":"text","text":"Hi"}]}]})",
             R"({"messages":[{"role":"user","content":5}]})",
             R"({"messages":["Hi"]})",
             R"({"messages":[{"role":"user","content":"Hi"}],"temperature":"0.7"})",
             R"({"messages":[{"role":"user","content":"Hi"}],"stream":"true"})",
             R"({"messages":[{"role":"user","content":"Hi"}],"stream":1})",
             R"({"messages":[{"role":"user","content":"Hi"}],"max_tokens":1.5})",
             R"({"messages":[{"role":"user","content":"Hi"}],"max_tokens":"5"})",
             R"({"messages":[{"role":"user","content":"Hi"}],"model":7})",
             R"({"messages":[{"role":"user","content":"Hi"}],"vexa_rag_collection":["all"]})",
         }) {
        SCOPED_TRACE(body);
        EXPECT_THROW(Request::decode(body), VexaDecodingError);
    }
}

// The request is read from the parser's events rather than a document; it must reach the same
// verdict as reading the document, members given twice included (the last one counts).
TEST(SuiteGatewayChatWireFormats, ReadsRequestsAsTheirDocumentReads) {
    // The last argument turns parser exceptions off, so bad syntax comes back as a discarded
    // value. Bad syntax and a wrong shape both end as nullopt, which makes this route comparable
    // with the decoder's.
    const auto fromDocument = [](std::string_view body) -> std::optional<Request> {
        const Json json = Json::parse(body, nullptr, false);
        if (json.is_discarded()) return std::nullopt;
        try {
            return json.get<Request>();
        } catch (const VexaDecodingError&) {
            return std::nullopt;
        }
    };
    const auto decoded = [](std::string_view body) -> std::optional<Request> {
        try {
            return Request::decode(body);
        } catch (const VexaDecodingError&) {
            return std::nullopt;
        }
    };
    // The extra members follow a valid `messages`, so they bring their own leading comma, and a
    // repeated `messages` comes second.
    const auto with = [](std::string_view members) {
        return R"({"messages":[{"role":"user","content":"Hi"}])" + std::string(members) + "}";
    };
    // Taking the first character off with("") removes its opening brace, so that a wrong
    // `messages` can be put ahead of the valid one. The long max_tokens values lie at the edges of
    // a signed 64-bit integer: its largest value, one above that, and its smallest. The last
    // bodies cover text after the document, a missing opening brace and a trailing comma.
    const std::string bodies[] = {
        with(""),
        with(R"(,"model":"a","model":"b")"),
        with(R"(,"model":"a","model":null)"),
        with(R"(,"model":5,"model":"a")"),
        with(R"(,"model":"a","model":5)"),
        with(R"(,"model":{"x":["y"]},"model":"a")"),
        with(R"(,"messages":null)"),
        with(R"(,"messages":"Hi")"),
        with(R"(,"messages":[])"),
        with(R"(,"messages":[{"role":"user","content":"Again"}])"),
        R"({"messages":5,)" + with("").substr(1),
        R"({"messages":[{"role":"user","content":5}],)" + with("").substr(1),
        with(R"(,"stream":"yes","stream":true)"),
        with(R"(,"stream":true,"stream":null)"),
        with(R"(,"max_tokens":3.0,"temperature":1e308,"top_p":-0.5)"),
        with(R"(,"max_tokens":9223372036854775807)"),
        with(R"(,"max_tokens":9223372036854775808)"),
        with(R"(,"max_tokens":-9223372036854775808)"),
        with(R"(,"max_tokens":1e3)"),
        with(R"(,"temperature":true)"),
        with(R"(,"vexa_rag_collection":"all","vexa_rag_collection":["all"])"),
        with(R"(,"tools":[{"messages":5,"model":7}],"user":{"role":null})"),
        R"({"messages":[{"role":"user","content":"Hi","role":"system"}]})",
        R"({"messages":[{"role":5,"content":"Hi","role":"user"}]})",
        R"({"messages":[{"role":"user","content":"Hi","content":null}]})",
        R"({"messages":[{"role":"user","content":"Hi","name":{"a":[1,{"b":2}]}}]})",
        R"({"messages":[{"role":"user","content":"Hi"},[]]})",
        R"({"messages":[{"role":"user","content":"Hi"},null]})",
        R"({"messages":[{"role":"user","content":"\u00e7\ud83d\ude00\n"}]})",
        R"({"messages":[]})",
        R"({"model":"a"})",
        R"({})",
        R"([])",
        R"("text")",
        R"(null)",
        with("") + " ",
        with("") + "{}",
        with("").substr(1),
        R"({"messages":[{"role":"user","content":"Hi"}],})",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        // Equal means that both routes refuse, or that both read the same request; the table does
        // not say which of the two is expected.
        EXPECT_EQ(decoded(body), fromDocument(body));
    }
}

TEST(SuiteGatewayChatWireFormats, RefusesABodyWithARawNULByteWhereverItIs) {
    using namespace std::string_view_literals;
    constexpr std::string_view kRequest = R"({"messages":[{"role":"user","content":"Hi"}]})";
    // The sv suffix keeps the full length of each literal. A view built from a plain character
    // pointer would end at the first NUL, and the first two bodies would then look valid.
    for (const std::string_view body : {
             "{\"messages\":[{\"role\":\"user\",\"content\":\"Hi\"}]}\0{\"model\":\"x\"}"sv,
             "{\"messages\":[{\"role\":\"user\",\"content\":\"Hi\"}]}\0"sv,
             "{\"messages\":\0[{\"role\":\"user\",\"content\":\"Hi\"}]}"sv,
             "\0{\"messages\":[{\"role\":\"user\",\"content\":\"Hi\"}]}"sv,
         }) {
        // Dumping the body as a JSON string escapes the NUL, so the trace shows all of it.
        SCOPED_TRACE(Json(std::string(body)).dump());
        EXPECT_THROW(Request::decode(body), VexaDecodingError);
    }
    // Three of the bodies above are this text plus one NUL, so its passing shows that the NUL
    // alone causes the refusal.
    EXPECT_NO_THROW(Request::decode(kRequest));
    // An escaped NUL is ordinary JSON and decodes to a real one, hence the explicit length of 3
    // for the expected string.
    EXPECT_EQ(Request::decode(R"({"messages":[{"role":"user","content":"a\u0000b"}]})")
                  .messages.front()
                  .content,
              std::string("a\0b", 3));
}

TEST(SuiteGatewayChatWireFormats, RefusesDocumentsNestedDeeperThanSixtyFourLevels) {
    const auto withExtra = [](const std::string& extra) {
        return R"({"messages":[{"role":"user","content":"Hi"}],"extra":)" + extra + "}";
    };
    // The object itself is the first level.
    EXPECT_NO_THROW(Request::decode(withExtra(nested(63))));
    // One array level more makes 1 + 64 = 65.
    EXPECT_THROW(Request::decode(withExtra(nested(64))), VexaDecodingError);
    // This body is an array and would be refused at a small depth as well; the point here is that
    // an extreme depth ends in the same exception.
    EXPECT_THROW(Request::decode(nested(100'000)), VexaDecodingError);
    // Brackets inside strings, escaped quotes included, do not count.
    EXPECT_NO_THROW(Request::decode(withExtra("\"\\\"" + nested(200) + "\"")));

    EXPECT_FALSE(jsonNestingExceeds(nested(64), 64));
    EXPECT_TRUE(jsonNestingExceeds(nested(65), 64));
    // Braces count like square brackets, and an opening one counts even if it is never closed.
    EXPECT_TRUE(jsonNestingExceeds(std::string(65, '{'), 64));
    // Closing brackets with nothing to close must not take the depth below zero, where an unsigned
    // counter would wrap to a huge value and exceed the limit.
    EXPECT_FALSE(jsonNestingExceeds(std::string(100, ']') + nested(64), 64));
}

TEST(SuiteGatewayChatWireFormats, WritesACompletionWithOptionalMembersOnlyWhenPresent) {
    GatewayChatCompletionResponse response;
    response.id = "vexalumo-0123ABCD-456";
    response.object = "chat.completion";
    response.created = 1'700'000'000;
    response.model = "qwen3:8b";
    response.choices = {{0, {"assistant", "Answer", std::nullopt}, "stop"}};
    response.usage = {3, 4, 7};

    const Json plain = response;
    // Citations are not set, so their key must be missing altogether, not present as null. The
    // comparison of `choices` below checks the same for the reasoning.
    EXPECT_EQ(keysOf(plain),
              (std::set<std::string>{"id", "object", "created", "model", "choices", "usage"}));
    EXPECT_EQ(plain.at("choices"),
              Json::parse(R"([{"index":0,"message":{"role":"assistant","content":"Answer"},
                               "finish_reason":"stop"}])"));
    EXPECT_EQ(plain.at("usage"),
              Json::parse(R"({"prompt_tokens":3,"completion_tokens":4,"total_tokens":7})"));

    // A single space counts as present: it is written as it stands, neither trimmed nor dropped as
    // blank.
    response.choices[0].message.reasoningContent = " ";
    response.vexaCitations = {{{"notes.md", "L1-L3", "/docs/notes.md", 0.5}}};
    const Json full = response;
    EXPECT_EQ(full.at("choices")[0].at("message").at("reasoning_content"), " ");
    EXPECT_EQ(full.at("vexa_citations"),
              Json::parse(R"([{"document":"notes.md","location":"L1-L3","path":"/docs/notes.md",
                               "score":0.5}])"));
}

TEST(SuiteGatewayChatWireFormats, WritesTheStreamChunk) {
    GatewaySSEChunk chunk{"vexalumo-0123ABCD-456", "chat.completion.chunk", 1, "m", {}};
    chunk.choices.push_back({0, {"assistant", "Whole answer"}, "stop"});
    // A chunk carries its message under `delta`, where a full response uses `message`. Comparing
    // the whole value also catches a member too many, such as a null reasoning_content.
    EXPECT_EQ(Json(chunk), Json::parse(R"({"id":"vexalumo-0123ABCD-456",
        "object":"chat.completion.chunk","created":1,"model":"m",
        "choices":[{"index":0,"delta":{"role":"assistant","content":"Whole answer"},
                    "finish_reason":"stop"}]})"));
}

}  // namespace
