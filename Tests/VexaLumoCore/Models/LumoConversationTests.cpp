#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "Support/LumoRecordTestSupport.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

using namespace lumo_record_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

LumoCitation sampleCitation() {
    return LumoCitation{std::string(kUUID3), "Guide", "/docs/guide.md", "L3-L9",
                        "Install it.",       0.75};
}

LumoMessage sampleAnswer() {
    return LumoMessage{std::string(kUUID2),
                       LumoMessageRole::assistant,
                       "Run the installer.",
                       "The user asks how to install.",
                       {sampleCitation()},
                       date("2026-01-02T03:04:05Z"),
                       LumoInferenceMetrics(120.5, 42.25, 64, 512, 1800, "qwen3:8b")};
}

LumoConversation sampleConversation() {
    return LumoConversation{std::string(kUUID1),
                            "Installing",
                            {sampleAnswer()},
                            "qwen3:8b",
                            LumoProviderKind::lmStudio,
                            "Be brief.",
                            {std::string(kUUID3)},
                            true,
                            date("2026-01-01T00:00:00Z"),
                            date("2026-01-02T03:04:05Z")};
}

}  // namespace

TEST(LumoConversationRecords, MessageWritesExactKeysAndReadsBackEqual) {
    const Json json = sampleAnswer();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"id", "role", "content", "reasoningContent",
                                                   "citations", "createdAt", "metrics"}));
    EXPECT_EQ(json["id"], kUUID2);
    EXPECT_EQ(json["role"], "assistant");
    EXPECT_EQ(json["content"], "Run the installer.");
    EXPECT_EQ(json["reasoningContent"], "The user asks how to install.");
    EXPECT_EQ(json["createdAt"], "2026-01-02T03:04:05Z");

    const Json& citation = json["citations"].at(0);
    EXPECT_EQ(keysOf(citation), (std::set<std::string>{"id", "documentTitle", "filePath",
                                                       "lineOrPage", "excerpt", "score"}));
    EXPECT_EQ(citation["id"], kUUID3);
    EXPECT_EQ(citation["documentTitle"], "Guide");
    EXPECT_EQ(citation["filePath"], "/docs/guide.md");
    EXPECT_EQ(citation["lineOrPage"], "L3-L9");
    EXPECT_EQ(citation["excerpt"], "Install it.");
    EXPECT_EQ(citation["score"], 0.75);

    const Json& metrics = json["metrics"];
    EXPECT_EQ(keysOf(metrics),
              (std::set<std::string>{"ttftMs", "tokensPerSecond", "completionTokens",
                                     "promptTokens", "totalDurationMs", "modelName"}));
    EXPECT_EQ(metrics["ttftMs"], 120.5);
    EXPECT_EQ(metrics["tokensPerSecond"], 42.25);
    EXPECT_EQ(metrics["completionTokens"], 64);
    EXPECT_TRUE(metrics["completionTokens"].is_number_integer());
    EXPECT_EQ(metrics["promptTokens"], 512);
    EXPECT_EQ(metrics["totalDurationMs"], 1800.0);
    EXPECT_EQ(metrics["modelName"], "qwen3:8b");

    EXPECT_EQ(decode<LumoMessage>(Json::parse(vexa_json::dumpPretty(json))), sampleAnswer());
}

TEST(LumoConversationRecords, ConversationWritesExactKeysAndReadsBackEqual) {
    const Json json = sampleConversation();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{
                                "id", "title", "messages", "modelName", "provider", "systemPrompt",
                                "activeCollectionIDs", "isPinned", "createdAt", "updatedAt"}));
    EXPECT_EQ(json["id"], kUUID1);
    EXPECT_EQ(json["title"], "Installing");
    EXPECT_EQ(json["messages"].size(), 1u);
    EXPECT_EQ(json["modelName"], "qwen3:8b");
    EXPECT_EQ(json["provider"], "lmStudio");
    EXPECT_EQ(json["systemPrompt"], "Be brief.");
    EXPECT_EQ(json["activeCollectionIDs"], Json::array({kUUID3}));
    EXPECT_EQ(json["isPinned"], true);
    EXPECT_EQ(json["createdAt"], "2026-01-01T00:00:00Z");
    EXPECT_EQ(json["updatedAt"], "2026-01-02T03:04:05Z");

    EXPECT_EQ(decode<LumoConversation>(Json::parse(vexa_json::dumpPretty(json))),
              sampleConversation());
}

TEST(LumoConversationRecords, EmptyListsAreWrittenNotLeftOut) {
    LumoConversation conversation = sampleConversation();
    conversation.messages.clear();
    conversation.activeCollectionIDs.clear();
    const Json json = conversation;
    EXPECT_EQ(json["activeCollectionIDs"], Json::array());
    EXPECT_EQ(json["messages"], Json::array());

    LumoMessage message = sampleAnswer();
    message.citations.clear();
    message.reasoningContent.clear();
    const Json messageJson = message;
    EXPECT_EQ(messageJson["citations"], Json::array());
    EXPECT_EQ(messageJson["reasoningContent"], "");
}

TEST(LumoConversationRecords, EveryKeyButMetricsIsRequired) {
    expectEachKeyRequired<LumoMessage>(
        sampleAnswer(), {"id", "role", "content", "reasoningContent", "citations", "createdAt"});
    expectEachKeyRequired<LumoConversation>(
        sampleConversation(), {"id", "title", "messages", "modelName", "provider", "systemPrompt",
                               "activeCollectionIDs", "isPinned", "createdAt", "updatedAt"});
    expectEachKeyRequired<LumoCitation>(
        sampleCitation(), {"id", "documentTitle", "filePath", "lineOrPage", "excerpt", "score"});
    expectEachKeyRequired<LumoInferenceMetrics>(sampleAnswer().metrics.value(),
                                                {"ttftMs", "tokensPerSecond", "completionTokens",
                                                 "promptTokens", "totalDurationMs", "modelName"});
}

TEST(LumoConversationRecords, ABrokenMessageFailsItsConversationAndTheWholeList) {
    Json conversation = sampleConversation();
    conversation["messages"][0].erase("reasoningContent");
    EXPECT_THROW(decode<LumoConversation>(conversation), VexaDecodingError);

    const Json list = Json::array({Json(sampleConversation()), conversation});
    EXPECT_THROW(decode<std::vector<LumoConversation>>(list), VexaDecodingError);
}

TEST(LumoConversationRecords, WrongTypesAndMalformedValuesFailTheDecode) {
    const Json message = sampleAnswer();
    expectRejected<LumoMessage>(message, "role", 1);
    expectRejected<LumoMessage>(message, "content", Json());
    expectRejected<LumoMessage>(message, "citations", Json::object());
    expectRejected<LumoMessage>(message, "id", "not-a-uuid");
    expectRejected<LumoMessage>(message, "createdAt", 1767225600);
    expectRejected<LumoMessage>(message, "metrics", "none");

    const Json conversation = sampleConversation();
    expectRejected<LumoConversation>(conversation, "isPinned", "true");
    expectRejected<LumoConversation>(conversation, "activeCollectionIDs", Json::array({"x"}));
    expectRejected<LumoConversation>(conversation, "title", Json());

    const Json citation = sampleCitation();
    expectRejected<LumoCitation>(citation, "score", "high");

    const Json metrics = sampleAnswer().metrics.value();
    expectRejected<LumoInferenceMetrics>(metrics, "completionTokens", 1.5);
    expectRejected<LumoInferenceMetrics>(metrics, "promptTokens", "12");
}

TEST(LumoConversationRecords, RoleAndProviderTextsMustNameACaseExactly) {
    for (const char* role : {"system", "user", "assistant", "tool"}) {
        Json json = sampleAnswer();
        json["role"] = role;
        const auto decoded = decode<LumoMessage>(json);
        EXPECT_EQ(Json(decoded)["role"], role);
    }
    for (const char* role : {"developer", "User", ""}) {
        expectRejected<LumoMessage>(sampleAnswer(), "role", role);
    }
    EXPECT_FALSE(fromRaw<LumoMessageRole>("User").has_value());
    EXPECT_EQ(fromRaw<LumoMessageRole>("tool"), LumoMessageRole::tool);

    for (const char* provider : {"Ollama", "openai", "mlx"}) {
        expectRejected<LumoConversation>(sampleConversation(), "provider", provider);
    }
}

TEST(LumoConversationRecords, MetricsAreLeftOutWhenAbsentAndReadAsAbsentFromMissingOrNull) {
    LumoMessage question = sampleAnswer();
    question.role = LumoMessageRole::user;
    question.metrics.reset();
    const Json written = question;
    EXPECT_FALSE(written.contains("metrics"));
    EXPECT_EQ(decode<LumoMessage>(written), question);

    Json withNull = written;
    withNull["metrics"] = nullptr;
    EXPECT_FALSE(decode<LumoMessage>(withNull).metrics.has_value());
}

TEST(LumoConversationRecords, DatesAreWholeSecondUTCText) {
    for (const char* text : {"2026-01-01T00:00:00.5Z", "2026-01-01T00:00:00+00:00",
                             "2026-01-01 00:00:00Z", "2026-13-01T00:00:00Z", "yesterday"}) {
        expectRejected<LumoMessage>(sampleAnswer(), "createdAt", text);
        expectRejected<LumoConversation>(sampleConversation(), "updatedAt", text);
    }
}

TEST(LumoConversationRecords, LowerCaseUUIDsReadAsUpperCaseAndUnknownKeysAreIgnored) {
    Json json = sampleConversation();
    json["id"] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    json["activeCollectionIDs"] = Json::array({"a1b2c3d4-e5f6-4789-8abc-def012345678"});
    json["preview"] = "ignored";
    json["messages"][0]["tokens"] = 9;
    EXPECT_EQ(decode<LumoConversation>(json), sampleConversation());
}

TEST(LumoConversationRecords, MetricsConstructorTurnsNegativeAndNonFiniteNumbersIntoZero) {
    struct Case {
        const char* name;
        double ttftMs, tokensPerSecond;
        std::int64_t completionTokens, promptTokens;
        double totalDurationMs;
        double wantTTFT, wantSpeed;
        std::int64_t wantCompletion, wantPrompt;
        double wantDuration;
    };
    const Case cases[] = {
        {"negative and NaN", -5, kNaN, -1, -3, -0.5, 0, 0, 0, 0, 0},
        {"infinite", kInfinity, -kInfinity, 0, 0, kInfinity, 0, 0, 0, 0, 0},
        {"kept", 0, 12.5, 7, 9, 300, 0, 12.5, 7, 9, 300},
    };
    for (const auto& c : cases) {
        const LumoInferenceMetrics metrics(c.ttftMs, c.tokensPerSecond, c.completionTokens,
                                           c.promptTokens, c.totalDurationMs, "m");
        EXPECT_EQ(metrics.ttftMs, c.wantTTFT) << c.name;
        EXPECT_EQ(metrics.tokensPerSecond, c.wantSpeed) << c.name;
        EXPECT_EQ(metrics.completionTokens, c.wantCompletion) << c.name;
        EXPECT_EQ(metrics.promptTokens, c.wantPrompt) << c.name;
        EXPECT_EQ(metrics.totalDurationMs, c.wantDuration) << c.name;
        EXPECT_EQ(metrics.modelName, "m") << c.name;
        EXPECT_NO_THROW(vexa_json::dumpPretty(Json(metrics))) << c.name;
    }
}

TEST(LumoConversationRecords, DecodedMetricsKeepNegativeNumbers) {
    const Json json = {{"ttftMs", -5},       {"tokensPerSecond", -2.5}, {"completionTokens", -1},
                       {"promptTokens", -3}, {"totalDurationMs", -10},  {"modelName", "m"}};
    const auto metrics = decode<LumoInferenceMetrics>(json);
    EXPECT_EQ(metrics.ttftMs, -5);
    EXPECT_EQ(metrics.tokensPerSecond, -2.5);
    EXPECT_EQ(metrics.completionTokens, -1);
    EXPECT_EQ(metrics.promptTokens, -3);
    EXPECT_EQ(metrics.totalDurationMs, -10);
}

TEST(LumoConversationRecords, NonFiniteNumbersMakeTheWriterFailInsteadOfWritingNull) {
    LumoMessage message = sampleAnswer();
    message.citations[0].score = kNaN;
    EXPECT_THROW(vexa_json::dumpPretty(Json(message)), VexaEncodingError);

    LumoMessage withInfiniteMetrics = sampleAnswer();
    withInfiniteMetrics.metrics->tokensPerSecond = kInfinity;
    EXPECT_THROW(vexa_json::dumpPretty(Json(withInfiniteMetrics)), VexaEncodingError);
    EXPECT_THROW(vexa_json::dumpCompact(Json(LumoConversation{std::string(kUUID1),
                                                              "t",
                                                              {withInfiniteMetrics},
                                                              "m",
                                                              LumoProviderKind::ollama,
                                                              "",
                                                              {},
                                                              false,
                                                              {},
                                                              {}})),
                 VexaEncodingError);
}

TEST(LumoConversationRecords, CitationsCompareAndHashByEveryField) {
    const LumoCitation base = sampleCitation();
    LumoCitation otherScore = base;
    otherScore.score = 0.5;
    LumoCitation otherID = base;
    otherID.id = std::string(kUUID1);
    EXPECT_NE(base, otherScore);
    EXPECT_NE(base, otherID);

    const LumoCitation copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(std::hash<LumoCitation>{}(copy), std::hash<LumoCitation>{}(base));
    const std::unordered_set<LumoCitation> set{base, copy, otherScore, otherID};
    EXPECT_EQ(set.size(), 3u);
}

TEST(LumoConversationRecords, MessagesDifferingInOneFieldAreUnequal) {
    const LumoMessage base = sampleAnswer();
    LumoMessage noMetrics = base;
    noMetrics.metrics.reset();
    LumoMessage laterDate = base;
    laterDate.createdAt += std::chrono::seconds(1);
    LumoMessage reordered = base;
    reordered.citations.push_back(LumoCitation{});
    EXPECT_NE(base, noMetrics);
    EXPECT_NE(base, laterDate);
    EXPECT_NE(base, reordered);
}
