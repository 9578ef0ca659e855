/*
 * Runs the built `vexalumo` program as a child process and checks what its search commands print,
 * on standard output and standard error, and how they exit. The fixture's tests share one sandbox
 * whose corpus is indexed before the first of them; they send nothing but searches, so their order
 * does not matter. Values that cannot be written down in advance, such as a score or an id, are
 * parsed from a `--json` run and then expected in the raw or text output. Tests whose result
 * depends on having nothing else indexed make their own sandbox.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoCLITestSupport.hpp"

namespace fs = std::filesystem;

namespace {

using cli_test::CLISandbox;

// 60 files that all mention "alpha", so every limit up to 50 can be filled, and one about cats.
class VexaLumoCLISearch : public testing::Test {
protected:
    // Runs once before the suite's first test. The index run is asserted here because a search of
    // an empty knowledge base also exits with 0, so a failed index would otherwise show up only
    // later, as wrong counts.
    static void SetUpTestSuite() {
        sandbox_ = new CLISandbox();
        std::map<std::string, std::string> files{
            {"cats.md", "Cats are small furry animals.\nThey purr when happy.\n"}};
        // With 60 matching files a limit of 500 has to return 50 and not 60, which lets a test
        // tell the cap from the end of the corpus.
        for (int i = 0; i < 60; ++i) {
            files.emplace(fmt::format("alpha/{:02}.txt", i),
                          fmt::format("alpha note number {} about topic{}\n", i, i));
        }
        cli_test::writeCorpus(sandbox_->workFolder() / "corpus", files);
        const auto run = sandbox_->run({"index", "corpus"});
        ASSERT_EQ(run.exitCode, 0) << run.stderr;
    }
    static void TearDownTestSuite() {
        delete sandbox_;
        sandbox_ = nullptr;
    }

    static const CLISandbox& sandbox() { return *sandbox_; }

private:
    static inline CLISandbox* sandbox_ = nullptr;
};

TEST_F(VexaLumoCLISearch, TheLimitDefaultsToEightAndIsClampedToOneThroughFifty) {
    struct Case {
        std::vector<std::string> args;
        int count;
    };
    // A number outside the range is clamped: 0 and -3 give 1, and 500 gives 50. A value that is no
    // number, is empty or is absent gives the default of 8. The row in capitals also puts the
    // option ahead of the query word.
    const Case cases[] = {
        {{"search", "alpha", "--json"}, 8},
        {{"search", "alpha", "--limit", "0", "--json"}, 1},
        {{"search", "alpha", "--limit", "-3", "--json"}, 1},
        {{"rag-search", "alpha", "--limit", "500", "--json"}, 50},
        {{"SEARCH", "--limit", "12", "alpha", "--json"}, 12},
        {{"search", "alpha", "--limit", "abc", "--json"}, 8},
        {{"search", "alpha", "--limit", "", "--json"}, 8},
        {{"search", "alpha", "--json", "--limit"}, 8},
        // "--json" as the limit's value still switches JSON mode on.
        {{"search", "alpha", "--limit", "--json"}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto run = sandbox().run(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.stderr;
        const Json result = Json::parse(run.stdout);
        EXPECT_EQ(result["query"], "alpha");
        EXPECT_EQ(result["count"], c.count);
        // The list is measured as well as the count, so a count that does not match the citations
        // sent fails.
        EXPECT_EQ(result["citations"].size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(result["summary"], fmt::format("Found {} RAG citation(s) for 'alpha'.", c.count));
    }
}

TEST_F(VexaLumoCLISearch, JSONHitsCarryEveryCitationFieldWithSortedKeysAndEscapedSlashes) {
    const auto run = sandbox().run({"search", "purr", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_EQ(run.stderr, "");
    ASSERT_TRUE(run.stdout.ends_with("}\n"));
    // The first line break found is the last character, so the output holds no other.
    EXPECT_EQ(run.stdout.find('\n'), run.stdout.size() - 1) << "one line";
    const Json result = Json::parse(run.stdout);
    ASSERT_EQ(result["count"], 1);
    const Json& citation = result["citations"][0];
    const std::string path = fs::canonical(sandbox().workFolder() / "corpus/cats.md").string();
    EXPECT_EQ(citation["filePath"], path);
    EXPECT_EQ(citation["documentTitle"], "cats.md");
    EXPECT_EQ(citation["lineOrPage"], "L1-L3");
    // A bare 1 would parse as an integer and fail, so a whole score must still be written as 1.0.
    EXPECT_TRUE(citation["score"].is_number_float());
    EXPECT_TRUE(citation["id"].is_string());

    // JSON allows a slash to be written with a backslash before it, and the program does so: /a/b
    // is printed as \/a\/b. Parsing hides this, hence the comparison with the raw text.
    std::string escapedPath;
    for (const char c : path) {
        if (c == '/') escapedPath += '\\';
        escapedPath += c;
    }
    // The id and score come from the parsed output, while the order of the keys is fixed by the
    // literal. Braces are doubled here because the string passes through fmt; the envelope around
    // it is plain concatenation and has single ones.
    const std::string citationText = fmt::format(
        R"({{"documentTitle":"cats.md","excerpt":"Cats are small furry animals.\nThey purr when )"
        R"(happy.","filePath":"{}","id":"{}","lineOrPage":"L1-L3","score":{}}})",
        escapedPath, citation["id"].get<std::string>(), citation["score"].dump());
    EXPECT_EQ(run.stdout, R"({"citations":[)" + citationText +
                              R"(],"count":1,"ok":true,"query":"purr","summary":"Found 1 RAG )"
                              R"(citation(s) for 'purr'."})"
                              "\n");
}

TEST_F(VexaLumoCLISearch, TextHitsAreNumberedWithTitleTwoDecimalScoreAndExcerpt) {
    // The JSON run supplies the unrounded score for the same query, which the text run must show
    // rounded to two decimals.
    const auto json = Json::parse(sandbox().run({"search", "cats", "purr", "--json"}).stdout);
    ASSERT_EQ(json["count"], 1);
    const double score = json["citations"][0]["score"];

    const auto run = sandbox().run({"search", "cats", "purr"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stdout, fmt::format("[1] cats.md (score {:.2f}): Cats are small furry "
                                      "animals.\nThey purr when happy.\n",
                                      score));
    EXPECT_EQ(run.stderr, "");

    const auto several = sandbox().run({"search", "alpha", "--limit", "3"});
    EXPECT_EQ(several.exitCode, 0);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Collects only text that ends in a line break, so an unfinished last line would be missed and
    // the count of three would fail. Each alpha file holds a single line, hence one output line
    // per hit.
    for (std::size_t end; (end = several.stdout.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(several.stdout.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with(fmt::format("[{}] ", i + 1))) << lines[i];
        EXPECT_NE(lines[i].find(".txt (score "), std::string::npos) << lines[i];
    }
}

TEST_F(VexaLumoCLISearch, NoHitsIsASuccessInBothModes) {
    const auto text = sandbox().run({"search", "zebra"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.stdout, "No matching RAG chunks found.\n");
    EXPECT_EQ(text.stderr, "");

    const auto json = sandbox().run({"search", "zebra", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.stdout, R"({"citations":[],"count":0,"ok":true,"query":"zebra",)"
                           R"("summary":"Found 0 RAG citation(s) for 'zebra'."})"
                           "\n");
}

TEST_F(VexaLumoCLISearch, QueryWordsKeepLeadingDashesAndAreJoinedUntrimmed) {
    // The three words are joined by single spaces, and the middle one is itself a space, which
    // leaves three spaces between "-cats" and "--verbose". The unknown option stays in the query,
    // while "--json" is taken out of it.
    const auto run = sandbox().run({"search", "-cats", " ", "--verbose", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Json::parse(run.stdout)["query"], "-cats   --verbose");
}

// Indexed text and file names are anyone's: in text mode a terminal must not obey what they
// hold, and a name must not start a line of its own. JSON escapes them already.
TEST(VexaLumoCLISearchText, ControlCharactersFromTheKnowledgeBaseAreShownAsEscapes) {
    const CLISandbox sandbox;
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the 3 and 1 of "31m" would join it.
    cli_test::writeCorpus(sandbox.workFolder() / "corpus",
                          {{"evil\x1b[2J\nname\r.md",
                            "alpha \x1b]0;owned\x07 beta\x7f gamma \xc2\x9b"
                            "31m delta\n"
                            "\tindented \xc3\xa7\xc4\x9f \xe2\x82\xac words\n"}});
    ASSERT_EQ(sandbox.run({"index", "corpus"}).exitCode, 0);
    const Json json = Json::parse(sandbox.run({"search", "alpha", "--json"}).stdout);
    ASSERT_EQ(json["count"], 1);
    EXPECT_EQ(json["citations"][0]["documentTitle"], "evil\x1b[2J\nname\r.md");

    const auto run = sandbox.run({"search", "alpha"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stdout,
              fmt::format("[1] evil\\x1b[2J\\nname\\r.md (score {:.2f}): alpha \\x1b]0;owned\\x07 "
                          "beta\\x7f gamma \\u009b31m delta\n\tindented \xc3\xa7\xc4\x9f "
                          "\xe2\x82\xac words\n",
                          json["citations"][0]["score"].get<double>()));
}

TEST(VexaLumoCLISearchEmpty, AnEmptyKnowledgeBaseFindsNothing) {
    // Nothing is indexed in this sandbox, so the command has to cope with a data folder that no
    // earlier run has filled.
    const CLISandbox sandbox;
    const auto run = sandbox.run({"rag-search", "anything"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stdout, "No matching RAG chunks found.\n");
}

}  // namespace
