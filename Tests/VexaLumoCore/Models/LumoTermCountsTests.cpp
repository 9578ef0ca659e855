/*
 * Checks LumoTermCounts against a std::map that holds the same entries, so the map serves as the
 * model for order, lookup and equality. A table of cases feeds the parameterized tests, which
 * build the counts whole or one term at a time and then compare iteration, lookups, copies, moves
 * and JSON output. The plain tests after them change counts in place and build from entries that
 * are already sorted.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaJSONWriter.hpp"
#include "VexaLumoCore/Models/LumoTermCounts.hpp"

namespace {

using Entries = std::map<std::string, std::int64_t>;

// Copies the pairs into owned strings in iteration order. Comparing these lists tests order and
// content without relying on the container's own equality operator.
std::vector<std::pair<std::string, std::int64_t>> listed(const LumoTermCounts& counts) {
    std::vector<std::pair<std::string, std::int64_t>> all;
    for (const auto& [term, count] : counts) all.emplace_back(std::string(term), count);
    return all;
}

constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// The tag names the case in failure messages and, stripped to letters and digits, in the test name
// too, so tags must stay distinct after stripping.
struct Case {
    std::string_view tag;
    Entries entries;
};

// A failure names its case rather than dumping the object's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.tag; }

// Counts and term lengths on both sides of every width the block may pick.
const Case kCases[] = {
    {"none", {}},
    {"one short term", {{"a", 1}}},
    {"an empty term", {{"", 3}, {"b", 1}}},
    {"counts around one byte", {{"a", 127}, {"b", 128}, {"c", -128}, {"d", -129}}},
    {"counts around two bytes", {{"a", 32'767}, {"b", 32'768}, {"c", -32'769}}},
    {"counts around four bytes", {{"a", 2'147'483'647}, {"b", 2'147'483'648}, {"c", -5}}},
    {"the widest counts", {{"a", kLeast}, {"b", kMost}, {"c", 0}}},
    {"terms past one byte of ends", {{std::string(200, 'x'), 1}, {std::string(100, 'y'), 2}}},
    {"terms past two bytes of ends", {{std::string(70'000, 'x'), 1}, {"z", 9}}},
    {"multibyte terms", {{"caf\u00e9", 2}, {"\u00e7ay", 1}, {"\u00fcz\u00fcm", 4}}},
    {"terms that JSON escapes",
     {{"0", 1}, {"a\"b", 2}, {"back\\slash", 3}, {"ill\xff", 4}, {"x\x01", 5}}},
    {"terms of every short length",
     [] {
         Entries entries;
         for (std::size_t size = 1; size <= 20; ++size) {
             // Sizes 1 to 20 give "b", "cc", "ddd" and so on up to twenty 'u'. No letter reaches
             // 'z', so these never collide with the terms made on the next line.
             entries[std::string(size, static_cast<char>('a' + size))] = 1;
             // Gives "0", "z0", "zz0" and so on, so each length from 1 to 20 has two terms, 40
             // entries in all.
             entries[std::string(size - 1, 'z') + "0"] = static_cast<std::int64_t>(size);
         }
         return entries;
     }()},
};

class LumoTermCountsCases : public testing::TestWithParam<Case> {};

TEST_P(LumoTermCountsCases, KeepsEveryTermAndCountInByteOrder) {
    const Entries& want = GetParam().entries;
    const LumoTermCounts counts(want);
    // std::map orders std::string keys by unsigned byte value, so this also fixes where terms with
    // bytes above 0x7F must sort.
    EXPECT_EQ(listed(counts),
              (std::vector<std::pair<std::string, std::int64_t>>(want.begin(), want.end())));
    EXPECT_EQ(counts.size(), want.size());
    EXPECT_EQ(counts.empty(), want.empty());
    std::vector<std::pair<std::string, std::int64_t>> visited;
    counts.forEach([&](std::string_view term, std::int64_t count) {
        visited.emplace_back(std::string(term), count);
    });
    EXPECT_EQ(visited, listed(counts));
    for (const auto& [term, count] : want) {
        // Stops the test before the next line could dereference end(). The message gives the
        // term's length because one term is 70,000 bytes long.
        ASSERT_NE(counts.find(term), counts.end()) << term.size();
        EXPECT_EQ(counts.find(term)->second, count);
        EXPECT_EQ(counts.at(term), count);
        EXPECT_EQ(counts.count(term), 1u);
    }
    EXPECT_EQ(counts.find("absent"), counts.end());
    EXPECT_EQ(counts.count("absent"), 0u);
    EXPECT_THROW((void)counts.at("absent"), std::out_of_range);

    const LumoTermCounts copied = counts;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copied, counts);
    EXPECT_EQ(listed(copied), listed(counts));

    // Moves from a copy, so that counts stays intact as the value to compare with.
    LumoTermCounts source = counts;
    const LumoTermCounts moved = std::move(source);
    EXPECT_EQ(moved, counts);
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from one is empty and usable
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.begin(), source.end());
    EXPECT_EQ(LumoTermCounts(source), LumoTermCounts());
    // Assigning to the moved-from object must restore it fully, not just leave it destructible.
    source = LumoTermCounts(want);
    EXPECT_EQ(source, counts);
}

TEST_P(LumoTermCountsCases, BuiltOneTermAtATimeEqualsBuiltWhole) {
    LumoTermCounts grown;
    // Inserted back to front, so each one lands before the ones already there.
    for (auto it = GetParam().entries.rbegin(); it != GetParam().entries.rend(); ++it) {
        // Goes through operator[] on an absent term, which has to insert it. A count of zero, as
        // for "c" in the widest case, still makes an entry.
        grown[it->first] = it->second;
    }
    EXPECT_EQ(grown, LumoTermCounts(GetParam().entries));
    EXPECT_EQ(listed(grown), listed(LumoTermCounts(GetParam().entries)));
}

TEST_P(LumoTermCountsCases, WriteAsTheJSONMembersOfTheirMap) {
    const Entries& want = GetParam().entries;
    std::string written;
    VexaJSONWriter writer(written);
    writer.beginObject();
    // Writes only the members, so the braces come from the calls around it. The text must match
    // the pretty dump of the map, escapes and layout included.
    writer.members(LumoTermCounts(want));
    writer.endObject();
    EXPECT_EQ(written, vexa_json::dumpPretty(Json(want)));
}

INSTANTIATE_TEST_SUITE_P(Widths, LumoTermCountsCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char c : info.param.tag) {
                                 // GoogleTest names may not contain spaces, so "one short term"
                                 // becomes "oneshortterm". The cast is needed because std::isalnum
                                 // is undefined for negative char values.
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

TEST(LumoTermCounts, ChangedCountsWidenAndNarrowWithoutTouchingOtherEntries) {
    LumoTermCounts counts{{"alpha", 1}, {"beta", 2}, {"gamma", 3}};
    // Six billion does not fit in 32 bits, while the neighbours' counts of 1 and 3 fit in one
    // byte.
    counts["beta"] = 6'000'000'000;
    EXPECT_EQ(counts, (LumoTermCounts{{"alpha", 1}, {"beta", 6'000'000'000}, {"gamma", 3}}));
    counts["beta"] = -2;
    ++counts["gamma"];
    counts["alpha"] += 300;
    // Equal to the same entries built at their narrowest.
    EXPECT_EQ(counts, (LumoTermCounts{{"alpha", 301}, {"beta", -2}, {"gamma", 4}}));
    EXPECT_NE(counts, (LumoTermCounts{{"alpha", 301}, {"beta", -2}, {"gamma", 5}}));
    EXPECT_NE(counts, (LumoTermCounts{{"alpha", 301}, {"beta", -2}}));

    ++counts["delta"];
    EXPECT_EQ(counts.at("delta"), 1);
    // Reading an absent term through operator[] inserts it with a count of zero, which makes it
    // the fifth entry after alpha, beta, gamma and delta.
    EXPECT_EQ(std::int64_t{counts["omega"]}, 0);
    EXPECT_EQ(counts.size(), 5u);
    counts.clear();
    EXPECT_TRUE(counts.empty());
    EXPECT_EQ(counts, LumoTermCounts());
}

TEST(LumoTermCounts, SortedEntriesBuildTheSameCounts) {
    std::vector<LumoTermCounts::value_type> sorted{{"a", 2}, {"b", 70'000}, {"c", -1}};
    // The expected value lists its entries out of order, so the initializer list has to sort them,
    // whereas fromSorted is handed them in order.
    EXPECT_EQ(LumoTermCounts::fromSorted(std::move(sorted)),
              (LumoTermCounts{{"c", -1}, {"a", 2}, {"b", 70'000}}));
    const std::string_view terms[] = {"x", "yy", "zzz"};
    const std::int64_t numbers[] = {5, 6, 7};
    // This overload takes a size and two functions that give the term and the count at an index.
    EXPECT_EQ(
        LumoTermCounts::fromSorted(
            3, [&](std::size_t i) { return terms[i]; }, [&](std::size_t i) { return numbers[i]; }),
        (LumoTermCounts{{"x", 5}, {"yy", 6}, {"zzz", 7}}));
}

}  // namespace
