/*
 * Checks how a JSON Lines release log becomes records and how a record picks its text for a
 * language. Tests of whole files write a temporary log and load it, then compare summaries, which
 * shows at once which lines survived and in what order. Tests of a single record decode one JSON
 * object directly and call its methods. The loader tolerates bad lines and returns the last line
 * first, so expected lists run backwards to the text written above them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaReleaseLogReader.hpp"

namespace {

// Keeps the order of the records, so comparing the result checks sequence as well as content.
std::vector<std::string> summariesOf(const std::vector<VexaReleaseLogRecord>& records) {
    std::vector<std::string> summaries;
    for (const auto& record : records) summaries.push_back(record.summary);
    return summaries;
}

// The file has to exist only while load runs: the records come back by value and outlive the
// folder. Leaving out app passes nullopt, which turns filtering off.
std::vector<VexaReleaseLogRecord> loadText(std::string_view contents,
                                           const std::optional<std::string>& app = std::nullopt) {
    vexa_test::TemporaryDirectory folder;
    const auto file = folder.path() / "release-log.jsonl";
    vexa_test::writeFile(file, contents);
    return VexaReleaseLogReader::load(file, app);
}

// Bypasses the file reader, so the line skipping done by load plays no part and only the record's
// own JSON conversion is exercised.
VexaReleaseLogRecord decode(std::string_view line) {
    return Json::parse(line).get<VexaReleaseLogRecord>();
}

}  // namespace

// Dates and builds both rank A, C, B from newest to oldest. Sorting by either would give A, C, B
// or B, C, A, so the expected C, B, A shows plain reversal of the file order.
TEST(VexaReleaseLogReader, ReturnsRecordsLastLineFirstWithoutSorting) {
    const auto records =
        loadText(R"({"summary":"A","timestamp":"2026-03-01T00:00:00Z","toBuild":300})"
                 "\n"
                 R"({"summary":"B","timestamp":"2026-01-01T00:00:00Z","toBuild":100})"
                 "\n"
                 R"({"summary":"C","timestamp":"2026-02-01T00:00:00Z","toBuild":200})"
                 "\n");
    EXPECT_EQ(summariesOf(records), (std::vector<std::string>{"C", "B", "A"}));
}

// One bad line costs only itself. A value of the wrong type drops the whole record instead of
// falling back to a default: a string for toBuild, a string for details, a number inside
// summary_i18n, or an array in place of the object.
TEST(VexaReleaseLogReader, SkipsLinesThatDoNotDecodeAndKeepsReading) {
    const auto records = loadText(R"({"summary":"first"})"
                                  "\n"
                                  "{ not json\n"
                                  "\n"
                                  "   \n"
                                  R"({"summary":"quoted build","toBuild":"100"})"
                                  "\n"
                                  R"({"summary":"single detail","details":"one"})"
                                  "\n"
                                  R"({"summary":"bad map","summary_i18n":{"tr":5}})"
                                  "\n"
                                  R"(["an", "array"])"
                                  "\n"
                                  R"({"summary":"null build","toBuild":null})"
                                  "\n"
                                  R"({"summary":"last"})");  // no final line feed
    EXPECT_EQ(summariesOf(records), (std::vector<std::string>{"last", "null build", "first"}));
    // Index 1 is the null build line, because the order is reversed. Null takes the default of
    // 100, while the quoted "100" above lost its record.
    EXPECT_EQ(records[1].toBuild, 100);
}

TEST(VexaReleaseLogReader, EmptyObjectTakesEveryDefault) {
    const auto record = decode("{}");
    const VexaReleaseLogRecord expected{
        .timestamp = "",
        .app = "",
        .fromVersion = "0.0.0",
        .toVersion = "1.0.0",
        .fromBuild = 0,
        .toBuild = 100,
        .bumpKind = "patch",
        .section = "Changed",
        .summary = "",
        .details = {},
        .summaryI18n = {},
        .detailsI18n = {},
        .gitCommit = "",
    };
    EXPECT_EQ(record, expected);
    // The id joins timestamp, app, toVersion and toBuild with hyphens. With the first two empty,
    // only their separators remain at the front.
    EXPECT_EQ(record.id(), "--1.0.0-100");

    // An explicit null must act like an absent key for each field, so both inputs are held to the
    // same expected record.
    const auto nulls = decode(
        R"({"timestamp":null,"app":null,"fromVersion":null,"toVersion":null,"fromBuild":null,
            "toBuild":null,"bumpKind":null,"section":null,"summary":null,"details":null,
            "summary_i18n":null,"details_i18n":null,"gitCommit":null})");
    EXPECT_EQ(nulls, expected);
}

TEST(VexaReleaseLogReader, CodesAllThirteenKeysAndReadsThemBack) {
    const VexaReleaseLogRecord record{
        .timestamp = "2026-05-02T10:00:00Z",
        .app = "VexaLumo",
        .fromVersion = "1.0.0",
        .toVersion = "1.1.0",
        .fromBuild = 100,
        .toBuild = 110,
        .bumpKind = "minor",
        .section = "Added",
        .summary = "Arena",
        .details = {"Two models", "One prompt"},
        .summaryI18n = {{"tr", "Arena"}},
        .detailsI18n = {{"tr", {"İki model"}}},
        .gitCommit = "abc123",
    };
    const Json json = record;
    // A field added to or removed from the encoding changes this count, so it must be updated
    // along with the record.
    EXPECT_EQ(json.size(), 13u);
    EXPECT_TRUE(json.contains("summary_i18n"));
    EXPECT_TRUE(json.contains("details_i18n"));
    EXPECT_FALSE(json.contains("summaryI18n"));
    EXPECT_EQ(json.get<VexaReleaseLogRecord>(), record);
    EXPECT_EQ(record.id(), "2026-05-02T10:00:00Z-VexaLumo-1.1.0-110");
}

TEST(VexaReleaseLogReader, FiltersByAppIgnoringCase) {
    const std::string contents = R"({"app":"vexalumo","summary":"lower"})"
                                 "\n"
                                 R"({"app":"OtherApp","summary":"other"})"
                                 "\n"
                                 R"({"summary":"no app"})"
                                 "\n"
                                 R"({"app":"VEXALUMO","summary":"upper"})"
                                 "\n";
    // Once a filter is given, a record without an app is left out too; without a filter all four
    // lines come back.
    EXPECT_EQ(summariesOf(loadText(contents, "VexaLumo")),
              (std::vector<std::string>{"upper", "lower"}));
    EXPECT_EQ(loadText(contents).size(), 4u);
}

TEST(VexaReleaseLogReader, MissingEmptyBlankOrNonUTF8FilesGiveNoRecords) {
    vexa_test::TemporaryDirectory folder;
    EXPECT_TRUE(VexaReleaseLogReader::load(folder.path() / "missing.jsonl").empty());
    EXPECT_TRUE(loadText("").empty());
    EXPECT_TRUE(loadText("\n\n\n").empty());
    // The lone byte E9 is not valid UTF-8 and empties the whole result, even though the second
    // line would decode by itself. This differs from malformed JSON, which loses only its line.
    EXPECT_TRUE(loadText("{\"summary\":\"caf\xe9\"}\n{\"summary\":\"ok\"}\n").empty());
    EXPECT_TRUE(VexaReleaseLogReader::loadBundled(std::nullopt, folder.path()).empty());
}

TEST(VexaReleaseLogReader, ReadsTheLogAmongTheResources) {
    vexa_test::TemporaryDirectory folder;
    vexa_test::writeFile(folder.path() / "release-log.jsonl",
                         R"({"app":"VexaLumo","summary":"one"})"
                         "\n"
                         R"({"app":"VexaLumo","summary":"two"})"
                         "\n");
    EXPECT_EQ(summariesOf(VexaReleaseLogReader::loadBundled("vexalumo", folder.path())),
              (std::vector<std::string>{"two", "one"}));

    // The program ships its own log for this build.
    const auto shipped = VexaReleaseLogReader::loadBundled("VexaLumo");
    // Must stop the test here, since front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(shipped.empty());
    // The front record is the last matching line of the shipped log, so appending a release there
    // changes what these checks see.
    EXPECT_EQ(shipped.front().toVersion, "1.0.0");
    EXPECT_EQ(shipped.front().toBuild, 100);
    EXPECT_FALSE(shipped.front().localizedSummary(VexaLanguage::tr).empty());
    // Different texts show that Turkish has its own entry and did not fall back to English.
    EXPECT_NE(shipped.front().localizedSummary(VexaLanguage::tr),
              shipped.front().localizedSummary(VexaLanguage::en));
}

TEST(VexaReleaseLogReader, SummaryFallsBackThroughParentAndEnglish) {
    struct Case {
        std::string_view name;
        std::map<std::string, std::string> summaryI18n;
        VexaLanguage language;
        std::string_view want;
    };
    // The search goes own language, parent, English, then the plain summary, and an empty string
    // counts as missing. The parent link runs one way: ptPT tries pt-BR, but ptBR passes over
    // pt-PT and reaches English or "base".
    const Case cases[] = {
        {"own entry", {{"tr", "Türkçe"}, {"en", "English"}}, VexaLanguage::tr, "Türkçe"},
        {"empty own entry", {{"tr", ""}, {"en", "English"}}, VexaLanguage::tr, "English"},
        {"no English either", {{"tr", ""}}, VexaLanguage::tr, "base"},
        {"Portugal uses Brazil", {{"pt-BR", "Brasil"}}, VexaLanguage::ptPT, "Brasil"},
        {"Brazil never uses Portugal",
         {{"pt-PT", "Portugal"}, {"en", "English"}},
         VexaLanguage::ptBR,
         "English"},
        {"Brazil without English", {{"pt-PT", "Portugal"}}, VexaLanguage::ptBR, "base"},
        {"Traditional uses Simplified", {{"zh-Hans", "简体"}}, VexaLanguage::zhHant, "简体"},
        {"no parent for German", {{"en", "English"}}, VexaLanguage::de, "English"},
    };
    for (const auto& c : cases) {
        VexaReleaseLogRecord record = decode(R"({"summary":"base"})");
        record.summaryI18n = c.summaryI18n;
        EXPECT_EQ(record.localizedSummary(c.language), c.want) << c.name;
    }
    // When every step is empty the result is an empty string, not an error.
    VexaReleaseLogRecord empty = decode(R"({"summary_i18n":{"tr":""}})");
    EXPECT_EQ(empty.localizedSummary(VexaLanguage::tr), "");
}

TEST(VexaReleaseLogReader, DetailsSkipEmptyListsOnTheWay) {
    const auto record = decode(R"({"details":["base"],
        "details_i18n":{"tr":[],"pt-BR":["Brasil 1","Brasil 2"],"en":["English"]}})");
    // The empty tr list is passed over for English, whereas ptPT finds its parent's list before
    // English is tried.
    EXPECT_EQ(record.localizedDetails(VexaLanguage::tr), (std::vector<std::string>{"English"}));
    EXPECT_EQ(record.localizedDetails(VexaLanguage::ptPT),
              (std::vector<std::string>{"Brasil 1", "Brasil 2"}));
    const auto bare = decode(R"({"details_i18n":{"tr":[]}})");
    EXPECT_TRUE(bare.localizedDetails(VexaLanguage::tr).empty());
}

TEST(VexaReleaseLogReader, ShortDateIsTheFirstTenCharacters) {
    VexaReleaseLogRecord record = decode("{}");
    record.timestamp = "2026-05-02T10:00:00Z";
    EXPECT_EQ(record.shortDate(), "2026-05-02");
    record.timestamp = "2026-05";
    EXPECT_EQ(record.shortDate(), "2026-05");
    // Each of these letters takes two bytes in UTF-8, so a cut at ten bytes would leave five
    // letters instead of ten.
    record.timestamp = "ğğğğğğğğğğğğ";  // characters, not bytes
    EXPECT_EQ(record.shortDate(), "ğğğğğğğğğğ");
}
