/*
 * Checks the JSON form of the arena comparison, MCP server and tool, and gateway log records.
 * Builder functions supply one filled-in sample of each, which the tests convert to Json, compare
 * key by key and decode back to an equal record. Further tests alter one field or key at a time to
 * fix which keys may be absent, which values are refused, and that one bad record fails the decode
 * of a whole list. The samples are built afresh on each call, so a test can change its copy
 * freely.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Support/LumoRecordTestSupport.hpp"
#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"

using namespace lumo_record_test;

namespace {

// JSON has no number for NaN, so it serves to make the writers fail.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The literals here are repeated in the key-by-key test below, so change both together. The empty
// reasoning for side B is deliberate data: it must be written as an empty string, not dropped.
LumoArenaComparison sampleComparison() {
    return LumoArenaComparison{std::string(kUUID1),
                               "Explain RAG",
                               "qwen3:8b",
                               LumoProviderKind::ollama,
                               "gpt-4o-mini",
                               LumoProviderKind::openAICompatible,
                               "Retrieval first.",
                               "Think about chunks.",
                               "Ground answers.",
                               "",
                               LumoInferenceMetrics(90, 30, 40, 10, 1500, "qwen3:8b"),
                               LumoInferenceMetrics(200, 55.5, 60, 10, 1100, "gpt-4o-mini"),
                               LumoArenaWinner::tie,
                               date("2026-05-06T07:08:09Z")};
}

// Clears the three optional fields, which makes this the smallest comparison that still decodes.
LumoArenaComparison unvoted() {
    LumoArenaComparison comparison = sampleComparison();
    comparison.metricsA.reset();
    comparison.metricsB.reset();
    comparison.winner.reset();
    return comparison;
}

// The schema is JSON held as text in a string field, so it is stored and compared character for
// character and not as a nested object.
LumoMCPToolInfo sampleTool(std::string name = "read_file") {
    return LumoMCPToolInfo{std::move(name), "Reads a file",
                           R"({"properties":{"path":{"type":"string"}},"type":"object"})"};
}

// The blanks around " SPACED " show that key names are stored untrimmed. The status is built for
// two tools to agree with the two in the list.
LumoMCPServerConfig sampleServer() {
    return LumoMCPServerConfig{std::string(kUUID2),
                               "Files",
                               "npx",
                               {"-y", "@modelcontextprotocol/server-filesystem", "/tmp"},
                               {"API_TOKEN", " SPACED "},
                               true,
                               {sampleTool(), sampleTool("write_file")},
                               lumoMCPStatusOK(2),
                               date("2026-02-03T04:05:06Z")};
}

// 12.75 has an exact binary form, so the latency can be compared for equality after a trip through
// text.
LumoGatewayRequestLog sampleLog() {
    return LumoGatewayRequestLog{std::string(kUUID3),
                                 date("2026-07-08T09:10:11Z"),
                                 "POST",
                                 "/v1/chat/completions",
                                 "qwen3:8b",
                                 200,
                                 12.75,
                                 true};
}

}  // namespace

// Comparing the whole set of keys catches an added key as well as a missing one, which the checks
// of single values would not.
TEST(LumoArenaRecords, ComparisonWritesExactKeysAndReadsBackEqual) {
    const Json json = sampleComparison();
    EXPECT_EQ(keysOf(json),
              (std::set<std::string>{"id", "prompt", "modelA", "providerA", "modelB", "providerB",
                                     "responseA", "reasoningA", "responseB", "reasoningB",
                                     "metricsA", "metricsB", "winner", "createdAt"}));
    EXPECT_EQ(json["id"], kUUID1);
    EXPECT_EQ(json["prompt"], "Explain RAG");
    EXPECT_EQ(json["modelA"], "qwen3:8b");
    EXPECT_EQ(json["providerA"], "ollama");
    EXPECT_EQ(json["modelB"], "gpt-4o-mini");
    EXPECT_EQ(json["providerB"], "openAICompatible");
    EXPECT_EQ(json["responseA"], "Retrieval first.");
    EXPECT_EQ(json["reasoningA"], "Think about chunks.");
    EXPECT_EQ(json["responseB"], "Ground answers.");
    EXPECT_EQ(json["reasoningB"], "");
    EXPECT_EQ(json["metricsA"]["tokensPerSecond"], 30.0);
    EXPECT_EQ(json["metricsB"]["modelName"], "gpt-4o-mini");
    EXPECT_EQ(json["winner"], "tie");
    EXPECT_EQ(json["createdAt"], "2026-05-06T07:08:09Z");
    // Decodes from dumped and reparsed text, so the writer's number and string formatting is
    // tested along with the field mapping.
    EXPECT_EQ(decode<LumoArenaComparison>(Json::parse(vexa_json::dumpPretty(json))),
              sampleComparison());
}

TEST(LumoArenaRecords, WinnerTextsAreTheCaseNames) {
    const std::pair<LumoArenaWinner, const char*> kWinners[] = {{LumoArenaWinner::modelA, "modelA"},
                                                                {LumoArenaWinner::modelB, "modelB"},
                                                                {LumoArenaWinner::tie, "tie"}};
    for (const auto& [winner, text] : kWinners) {
        LumoArenaComparison comparison = sampleComparison();
        comparison.winner = winner;
        const Json json = comparison;
        EXPECT_EQ(json["winner"], text);
        EXPECT_EQ(decode<LumoArenaComparison>(json).winner, winner);
    }
    // Winner texts match by exact case, so "ModelA" names no winner although "modelA" does.
    EXPECT_FALSE(fromRaw<LumoArenaWinner>("ModelA").has_value());
}

// An empty optional is written by leaving its key out, and reading accepts either an absent key or
// an explicit null for it.
TEST(LumoArenaRecords, UnvotedComparisonWithoutMetricsLeavesTheThreeKeysOut) {
    const Json json = unvoted();
    EXPECT_FALSE(json.contains("winner"));
    EXPECT_FALSE(json.contains("metricsA"));
    EXPECT_FALSE(json.contains("metricsB"));
    EXPECT_EQ(decode<LumoArenaComparison>(json), unvoted());

    Json nulls = json;
    nulls["winner"] = nullptr;
    nulls["metricsA"] = nullptr;
    nulls["metricsB"] = nullptr;
    EXPECT_EQ(decode<LumoArenaComparison>(nulls), unvoted());
}

// The list holds 11 of the 14 keys. The winner and the two metrics are left out because a
// comparison without them is valid.
TEST(LumoArenaRecords, EveryOtherKeyIsRequired) {
    expectEachKeyRequired<LumoArenaComparison>(
        sampleComparison(), {"id", "prompt", "modelA", "providerA", "modelB", "providerB",
                             "responseA", "reasoningA", "responseB", "reasoningB", "createdAt"});
}

TEST(LumoArenaRecords, UnknownWinnerOrProviderTextsFailTheWholeHistory) {
    const Json comparison = sampleComparison();
    for (const char* winner : {"draw", "ModelA", "a"}) {
        expectRejected<LumoArenaComparison>(comparison, "winner", winner);
    }
    // A winner must be text: a number is refused rather than taken as the position of an
    // enumerator.
    expectRejected<LumoArenaComparison>(comparison, "winner", 1);
    expectRejected<LumoArenaComparison>(comparison, "providerB", "OpenAI");
    expectRejected<LumoArenaComparison>(comparison, "metricsA", Json::array());
    // Dates are whole seconds, so a fraction is refused rather than rounded away.
    expectRejected<LumoArenaComparison>(comparison, "createdAt", "2026-05-06T07:08:09.5Z");

    Json draw = comparison;
    draw["winner"] = "draw";
    // The first element is valid on its own. The decode of the list still throws, so a bad entry
    // is not skipped and no partial history comes back.
    EXPECT_THROW(decode<std::vector<LumoArenaComparison>>(Json::array({Json(unvoted()), draw})),
                 VexaDecodingError);
}

TEST(LumoArenaRecords, ComparisonsDifferingOnlyInTheirWinnerAreUnequal) {
    LumoArenaComparison other = sampleComparison();
    other.winner = LumoArenaWinner::modelA;
    EXPECT_NE(other, sampleComparison());
    // No winner at all also differs from a tie, so "not voted" and "voted a tie" stay separate
    // states.
    other.winner.reset();
    EXPECT_NE(other, sampleComparison());
}

TEST(LumoArenaRecords, NonFiniteMetricsMakeTheWriterFail) {
    LumoArenaComparison comparison = sampleComparison();
    // The sample always has metrics for side B, so the optional can be dereferenced here. A NaN
    // nested this deep must still fail the whole write.
    comparison.metricsB->ttftMs = kNaN;
    EXPECT_THROW(vexa_json::dumpPretty(Json(comparison)), VexaEncodingError);
}

TEST(LumoMCPRecords, ServerWritesExactKeysAndReadsBackEqual) {
    const Json json = sampleServer();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{
                                "id", "name", "command", "arguments", "environmentKeys",
                                "isEnabled", "discoveredTools", "lastStatus", "lastTestedAt"}));
    EXPECT_EQ(json["id"], kUUID2);
    EXPECT_EQ(json["name"], "Files");
    EXPECT_EQ(json["command"], "npx");
    EXPECT_EQ(json["arguments"],
              Json::array({"-y", "@modelcontextprotocol/server-filesystem", "/tmp"}));
    EXPECT_EQ(json["environmentKeys"], Json::array({"API_TOKEN", " SPACED "}));
    EXPECT_EQ(json["isEnabled"], true);
    EXPECT_EQ(json["lastStatus"], "OK (2 tools)");
    EXPECT_EQ(json["lastTestedAt"], "2026-02-03T04:05:06Z");
    // Guards the indexing below, since reading past the end of a const JSON array is undefined.
    ASSERT_EQ(json["discoveredTools"].size(), 2u);
    const Json& tool = json["discoveredTools"][0];
    EXPECT_EQ(keysOf(tool), (std::set<std::string>{"name", "description", "inputSchemaJSON"}));
    EXPECT_EQ(tool["name"], "read_file");
    EXPECT_EQ(tool["description"], "Reads a file");
    EXPECT_EQ(tool["inputSchemaJSON"],
              R"({"properties":{"path":{"type":"string"}},"type":"object"})");
    EXPECT_EQ(decode<LumoMCPServerConfig>(Json::parse(vexa_json::dumpPretty(json))),
              sampleServer());
}

// An empty tool list is still written, as [], because its key is required. Only the test date is
// left out when it has no value.
TEST(LumoMCPRecords, UntestedServerLeavesLastTestedAtOutAndReadsItAsNone) {
    LumoMCPServerConfig server = sampleServer();
    server.lastTestedAt.reset();
    server.discoveredTools.clear();
    server.lastStatus = lumoMCPStatusNotTested();
    const Json json = server;
    EXPECT_FALSE(json.contains("lastTestedAt"));
    EXPECT_EQ(json["lastStatus"], "Not tested");
    EXPECT_EQ(json["discoveredTools"], Json::array());
    EXPECT_EQ(decode<LumoMCPServerConfig>(json), server);

    Json withNull = json;
    withNull["lastTestedAt"] = nullptr;
    const auto decoded = decode<LumoMCPServerConfig>(withNull);
    EXPECT_FALSE(decoded.lastTestedAt.has_value());
    // A null that was read in is not written back: the key disappears on the next save.
    EXPECT_FALSE(Json(decoded).contains("lastTestedAt"));
}

// lastTestedAt is the one key of the nine missing from this list. For a tool, all three keys are
// required.
TEST(LumoMCPRecords, EveryKeyButLastTestedAtIsRequired) {
    expectEachKeyRequired<LumoMCPServerConfig>(
        sampleServer(), {"id", "name", "command", "arguments", "environmentKeys", "isEnabled",
                         "discoveredTools", "lastStatus"});
    expectEachKeyRequired<LumoMCPToolInfo>(sampleTool(),
                                           {"name", "description", "inputSchemaJSON"});
}

TEST(LumoMCPRecords, AStoredToolWithoutDescriptionFailsTheWholeFile) {
    Json broken = sampleServer();
    // Breaks only the second tool of the second server. The error must travel up through the tool
    // list and the server to fail the list of servers.
    broken["discoveredTools"][1].erase("description");
    EXPECT_THROW(
        decode<std::vector<LumoMCPServerConfig>>(Json::array({Json(sampleServer()), broken})),
        VexaDecodingError);
}

TEST(LumoMCPRecords, WrongTypesAndMalformedValuesFailTheDecode) {
    const Json server = sampleServer();
    // No conversion between kinds takes place: 1 is not accepted as true, nor a lone string as a
    // list of one.
    expectRejected<LumoMCPServerConfig>(server, "isEnabled", 1);
    expectRejected<LumoMCPServerConfig>(server, "arguments", "-y");
    // Json() is null, so this checks the elements of the list and not just that the value is a
    // list.
    expectRejected<LumoMCPServerConfig>(server, "environmentKeys", Json::array({Json()}));
    expectRejected<LumoMCPServerConfig>(server, "id", "server-1");
    expectRejected<LumoMCPServerConfig>(server, "lastTestedAt", "2026-02-03T04:05:06.5Z");
    // A date as a plain number of seconds is refused as well; only the text form is read.
    expectRejected<LumoMCPServerConfig>(server, "lastTestedAt", 1770000000);
    // A schema given as a real JSON object is refused, because the field holds the schema's text.
    expectRejected<LumoMCPToolInfo>(sampleTool(), "inputSchemaJSON", Json::object());
}

// These texts are stored in the file, so their wording is part of the format. The plural does not
// vary: one tool gives "OK (1 tools)".
TEST(LumoMCPRecords, StatusTextsFollowTheStoredForms) {
    EXPECT_EQ(lumoMCPStatusNotTested(), "Not tested");
    EXPECT_EQ(lumoMCPStatusOK(0), "OK (0 tools)");
    EXPECT_EQ(lumoMCPStatusOK(1), "OK (1 tools)");
    EXPECT_EQ(lumoMCPStatusOK(12), "OK (12 tools)");
    EXPECT_EQ(lumoMCPStatusError("The server exited."), "Error: The server exited.");
}

// id() depends on the name alone, so two tools with equal ids can still be unequal. Do not use one
// check in place of the other.
TEST(LumoMCPRecords, ToolIdentityIsItsNameWhileEqualityComparesEveryField) {
    const LumoMCPToolInfo tool = sampleTool();
    LumoMCPToolInfo redescribed = tool;
    redescribed.description = "Reads any file";
    EXPECT_EQ(tool.id(), "read_file");
    EXPECT_EQ(redescribed.id(), tool.id());
    EXPECT_NE(redescribed, tool);

    LumoMCPServerConfig untested = sampleServer();
    untested.lastTestedAt.reset();
    EXPECT_NE(untested, sampleServer());
    LumoMCPServerConfig reordered = sampleServer();
    // The order of the discovered tools counts in equality, so the same tools listed the other way
    // round make a different server.
    std::swap(reordered.discoveredTools[0], reordered.discoveredTools[1]);
    EXPECT_NE(reordered, sampleServer());
}

TEST(LumoGatewayRequestLogRecords, LogWritesExactKeysAndReadsBackEqual) {
    const Json json = sampleLog();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"id", "timestamp", "method", "path", "model",
                                                   "statusCode", "latencyMs", "usedRAG"}));
    EXPECT_EQ(json["id"], kUUID3);
    EXPECT_EQ(json["timestamp"], "2026-07-08T09:10:11Z");
    EXPECT_EQ(json["method"], "POST");
    EXPECT_EQ(json["path"], "/v1/chat/completions");
    EXPECT_EQ(json["model"], "qwen3:8b");
    EXPECT_EQ(json["statusCode"], 200);
    // JSON numbers compare equal across integer and floating kinds, so 200.0 would pass the line
    // above. This makes sure that an integer is written.
    EXPECT_TRUE(json["statusCode"].is_number_integer());
    EXPECT_EQ(json["latencyMs"], 12.75);
    EXPECT_EQ(json["usedRAG"], true);
    EXPECT_EQ(decode<LumoGatewayRequestLog>(Json::parse(vexa_json::dumpPretty(json))), sampleLog());
}

// All eight keys are required, as this record has no optional field.
TEST(LumoGatewayRequestLogRecords, EveryKeyIsRequiredAndDatesAreWholeSeconds) {
    expectEachKeyRequired<LumoGatewayRequestLog>(
        sampleLog(),
        {"id", "timestamp", "method", "path", "model", "statusCode", "latencyMs", "usedRAG"});
    const Json log = sampleLog();
    expectRejected<LumoGatewayRequestLog>(log, "timestamp", "2026-07-08T09:10:11.5Z");
    // A fractional status is refused, not cut down to 200.
    expectRejected<LumoGatewayRequestLog>(log, "statusCode", 200.5);
    expectRejected<LumoGatewayRequestLog>(log, "latencyMs", "12");
    expectRejected<LumoGatewayRequestLog>(log, "usedRAG", "false");
}

// Both records start from the same sample, so the fresh ids are all that can make them unequal.
TEST(LumoGatewayRequestLogRecords, RecordsOfIdenticalRequestsDifferByID) {
    LumoGatewayRequestLog first = sampleLog();
    first.id = vexa_json::makeUUID();
    LumoGatewayRequestLog second = sampleLog();
    second.id = vexa_json::makeUUID();
    EXPECT_NE(first, second);
    // Generated ids are already in canonical form, so normalizing one leaves it unchanged.
    EXPECT_EQ(first.id, vexa_json::canonicalUUID(first.id));

    // A log with "-" as its model and a latency of zero is an ordinary record: neither value is
    // read back as missing.
    LumoGatewayRequestLog unrouted = sampleLog();
    unrouted.model = "-";
    unrouted.statusCode = 404;
    unrouted.latencyMs = 0;
    EXPECT_EQ(decode<LumoGatewayRequestLog>(Json(unrouted)), unrouted);
}

TEST(LumoGatewayRequestLogRecords, NonFiniteLatencyMakesTheWriterFail) {
    LumoGatewayRequestLog log = sampleLog();
    log.latencyMs = kNaN;
    // Uses the compact writer, where the arena test uses the pretty one, so both are held to
    // refusing non-finite numbers.
    EXPECT_THROW(vexa_json::dumpCompact(Json(log)), VexaEncodingError);
}
