/*
 * Exercises turning finished English texts, with counts and names already in them, into
 * translations. CompiledTemplate splits a source at its placeholders into literals, finds those in
 * a text, and moves what lies between them into the target. LoadedLanguageCatalog sits above it
 * and goes to templates once its exact texts have given nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VexaKit/Localization/VexaLanguageCatalog.hpp"

namespace {

LoadedLanguageCatalog catalogWith(std::vector<std::pair<std::string, std::string>> templates,
                                  LoadedLanguageCatalog::TextMap strings = {}) {
    return LoadedLanguageCatalog(std::move(strings), templates);
}

}  // namespace

TEST(CompiledTemplateCompile, RejectsSourcesWithoutEnoughLiteralText) {
    // A source needs {0} and at least two literal characters: "{0}x" has one, and "ab {1}" has no
    // {0} to start from.
    EXPECT_FALSE(CompiledTemplate::compile("{0}", "x"));
    EXPECT_FALSE(CompiledTemplate::compile("{0}x", "x"));
    EXPECT_FALSE(CompiledTemplate::compile("no placeholder", "x"));
    EXPECT_FALSE(CompiledTemplate::compile("ab {1}", "x"));

    // Placeholders are searched in number order from left to right. {0} is found at the end and no
    // {1} follows it, so the earlier {1} stays literal.
    const auto outOfOrder = CompiledTemplate::compile("X {1} Y {0}", "t");
    ASSERT_TRUE(outOfOrder);
    EXPECT_EQ(outOfOrder->placeholderCount(), 1u);
    EXPECT_EQ(outOfOrder->sourceLiterals(), (std::vector<std::string>{"X {1} Y ", ""}));

    const auto counted =
        CompiledTemplate::compile("Ö{0}ü", "t");  // weight counts characters, not bytes
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->literalWeight(), 2u);
}

TEST(CompiledTemplateApply, FillsValuesOrRefuses) {
    struct Case {
        std::string source, target, text;
        std::optional<std::string> want;
    };
    // A value may not be empty: "Deleted  files" holds both literals with nothing between them.
    // "{0}{1} done" compiles, but no literal tells where the first value ends, so apply refuses. A
    // target may reorder, repeat or drop values, and a number the source lacks, such as {2}, is
    // copied as it stands.
    const Case cases[] = {
        {"Deleted {0} files", "{0} Dateien gelöscht", "Deleted 12 files", "12 Dateien gelöscht"},
        {"Deleted {0} files", "{0} Dateien gelöscht", "Deleted  files", std::nullopt},
        {"Deleted {0} files", "{0} Dateien gelöscht", "Deleted files", std::nullopt},
        {"{0} of {1} done", "{0}/{1} fertig", "3 of 7 done", "3/7 fertig"},
        {"{0} of {1} done", "{1} then {0}", "3 of 7 done", "7 then 3"},
        {"{0} of {1} done", "{0}{0}", "3 of 7 done", "33"},
        {"{0} of {1} done", "x", " of 7 done", std::nullopt},
        {"{0}{1} done", "x", "ab done", std::nullopt},
        {"Hi {0}", "Merhaba {0}", "Hi Bob", "Merhaba Bob"},
        {"Hi {0}", "{0} {2}", "Hi Bob", "Bob {2}"},
        {"ab{0}ba", "x{0}", "aba", std::nullopt},  // literals would overlap
    };
    for (const auto& [source, target, text, want] : cases) {
        const auto compiled = CompiledTemplate::compile(source, target);
        ASSERT_TRUE(compiled) << source;
        EXPECT_EQ(compiled->apply(text), want) << source << " <- " << text;
    }
}

TEST(CompiledTemplateApply, ValuesAreNotExpandedAgain) {
    const auto compiled = CompiledTemplate::compile("Copy {0} to {1}", "{1} <- {0}");
    ASSERT_TRUE(compiled);
    // The value of {0} is itself the text {1}. Filling is a single pass, so that value isn't
    // replaced by dest.
    EXPECT_EQ(compiled->apply("Copy {1} to dest"), "dest <- {1}");
    EXPECT_EQ(fillPlaceholders("{0}-{1}-{01}-{", {"{1}", "b"}), "{1}-b-{01}-{");
}

TEST(LoadedLanguageCatalogLookup, ExactTextsBeforeTemplates) {
    const auto catalog = catalogWith({{"Deleted {0} files", "{0} Dateien gelöscht"}},
                                     {{"Cancel", "Abbrechen"},
                                      {"Deleted 1 files", "Eine Datei gelöscht"},
                                      {"Empty", ""},
                                      {"greeting.key", "Hallo"}});
    EXPECT_EQ(catalog.lookup(std::nullopt, "Cancel"), "Abbrechen");
    // The template fits this text too and would give "1 Dateien gelöscht", so exact texts have to
    // be tried first.
    EXPECT_EQ(catalog.lookup(std::nullopt, "Deleted 1 files"), "Eine Datei gelöscht");
    EXPECT_EQ(catalog.lookup(std::nullopt, "Deleted 12 files"), "12 Dateien gelöscht");
    // An empty translation counts as none.
    EXPECT_EQ(catalog.lookup(std::nullopt, "Empty"), std::nullopt);
    EXPECT_EQ(catalog.lookup("greeting.key", "Hello"), "Hallo");
    EXPECT_EQ(catalog.lookup(std::nullopt, "Unknown text"), std::nullopt);
}

TEST(LoadedLanguageCatalogLookup, TemplatesAreFiledByPrefixOrSuffixAndHeavierFirst) {
    // The light template also fits "Delete x now", with "x now" as its value; the heavier one wins
    // by 11 literal characters to 7.
    const auto catalog = catalogWith({{"Delete {0} now", "heavy {0}"},
                                      {"Delete {0}", "light {0}"},
                                      {"{0} of {1} done", "{0}/{1}"},
                                      {"Hi {0}", "Merhaba {0}"},
                                      {"a{0}b", "never"}});
    EXPECT_EQ(catalog.lookup(std::nullopt, "Delete x now"), "heavy x");
    EXPECT_EQ(catalog.lookup(std::nullopt, "Delete x"), "light x");
    EXPECT_EQ(catalog.lookup(std::nullopt, "3 of 7 done"), "3/7");
    EXPECT_EQ(catalog.lookup(std::nullopt, "Hi Bob"), "Merhaba Bob");
    EXPECT_EQ(catalog.lookup(std::nullopt, "Hi"),
              std::nullopt);  // two characters never reach templates
    // Two literal characters satisfy compile, but with one on either side the catalog doesn't use
    // the template.
    EXPECT_EQ(catalog.lookup(std::nullopt, "axb"), std::nullopt);
}
