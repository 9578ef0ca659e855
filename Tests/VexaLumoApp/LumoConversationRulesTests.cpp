// The chat list's rules without Qt: sidebar order and search, new conversations, rename and
// export-name cuts, the template prefix and the selection after a deletion.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "VexaLumoApp/ViewModels/LumoConversationRules.hpp"

namespace {

using namespace std::chrono_literals;
using lumo_conversations::displayOrder;

// Times are plain second counts, so a test can order two entries or tie them just by the numbers
// it passes. Whatever isn't set here, such as messages and createdAt, keeps its default.
LumoConversation conversation(std::string id, bool pinned, std::chrono::seconds updated,
                              std::string title = "Chat", std::string model = "llama3") {
    LumoConversation made;
    made.id = std::move(id);
    made.title = std::move(title);
    made.modelName = std::move(model);
    made.isPinned = pinned;
    made.updatedAt = vexa_json::SysSeconds(updated);
    return made;
}

// displayOrder returns positions in the list rather than conversations. They mean something only
// for the list they were computed from, so pass that same list here.
std::vector<std::string> ids(const std::vector<LumoConversation>& list,
                             const std::vector<std::size_t>& order) {
    std::vector<std::string> result;
    for (const std::size_t index : order) result.push_back(list[index].id);
    return result;
}

TEST(LumoConversationRules, PinnedComeFirstThenLaterUpdatesWithTiesInStoredOrder) {
    // Pinning outranks time: the pinned entries at 10s and 1s both come before the unpinned one at
    // 900s. The two entries at 50s then follow in the order of their positions, 0 and 3.
    const std::vector<LumoConversation> list = {
        conversation("tie-1", false, 50s),     conversation("old-pinned", true, 1s),
        conversation("newest", false, 900s),   conversation("tie-2", false, 50s),
        conversation("pinned-new", true, 10s),
    };
    EXPECT_EQ(ids(list, displayOrder(list)),
              (std::vector<std::string>{"pinned-new", "old-pinned", "newest", "tie-1", "tie-2"}));
    EXPECT_TRUE(displayOrder(std::vector<LumoConversation>{}).empty());
}

TEST(LumoConversationRules, EqualTimesKeepStoredOrderWhateverTheListLength) {
    // Long enough that a sort working in runs would cross run boundaries.
    std::vector<LumoConversation> list;
    // Every seventh entry is pinned and the times cycle through 0, 1 and 2, so 200 entries fall
    // into just six groups of equal keys. Each group is scattered across the whole list.
    for (int i = 0; i < 200; ++i)
        list.push_back(conversation(std::to_string(i), i % 7 == 0, std::chrono::seconds(i % 3)));
    const auto order = displayOrder(list);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const LumoConversation& before = list[order[i - 1]];
        const LumoConversation& after = list[order[i]];
        // Only neighbours with equal keys are compared. Rising indices at each such step mean that
        // a whole run of ties is in stored order.
        if (before.isPinned == after.isPinned && before.updatedAt == after.updatedAt) {
            EXPECT_LT(order[i - 1], order[i]);
        }
    }
}

TEST(LumoConversationRules, SearchMatchesTitleModelAndMessagesButNotReasoning) {
    std::vector<LumoConversation> list = {
        conversation("by-model", false, 3s, "Plans", "qwen3:8b"),
        conversation("by-title", false, 2s, "Über QWEN notes"),
        conversation("by-message", false, 1s),
        conversation("by-reasoning", false, 0s),
    };
    // The last two entries keep the default title "Chat" and model "llama3", so nothing but the
    // message text can make them match.
    list[2].messages.push_back({.id = "m", .content = "tell me about Qwen"});
    list[3].messages.push_back({.id = "r", .content = "hi", .reasoningContent = "qwen"});
    struct Case {
        std::string query;
        std::vector<std::string> want;
    };
    // The query is trimmed and compared without regard to case, also beyond ASCII: "über" finds
    // "Über". A query of spaces alone filters nothing. Matches come back in display order, here
    // 3s, 2s, 1s and 0s, not grouped by where the match was found.
    const Case cases[] = {
        {"  Qwen \n", {"by-model", "by-title", "by-message"}},
        {"über", {"by-title"}},
        {"   ", {"by-model", "by-title", "by-message", "by-reasoning"}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(list, displayOrder(list, c.query)), c.want) << c.query;
}

TEST(LumoConversationRules, NewConversationTakesTheSettingsInTheirLanguage) {
    LumoSettings settings;
    settings.selectedModel = "gemma3:4b";
    settings.selectedProvider = LumoProviderKind::lmStudio;
    settings.systemPrompt = "Be brief.";
    settings.language = VexaLanguage::tr;
    const auto now = vexa_json::SysSeconds(1000s);
    // No prompt is passed, so the one from the settings applies; the last check passes "Own",
    // which wins over it. The time is an argument too, which lets both stamps be compared exactly.
    const LumoConversation made =
        lumo_conversations::makeConversation(settings, std::nullopt, {"C1"}, now);
    EXPECT_EQ(made.title, "Yeni Sohbet");
    EXPECT_EQ(made.modelName, "gemma3:4b");
    EXPECT_EQ(made.provider, LumoProviderKind::lmStudio);
    EXPECT_EQ(made.systemPrompt, "Be brief.");
    EXPECT_EQ(made.activeCollectionIDs, std::vector<std::string>{"C1"});
    EXPECT_FALSE(made.isPinned);
    EXPECT_EQ(made.createdAt, now);
    EXPECT_EQ(made.updatedAt, now);
    // The id is generated, so only its form can be tested: putting it into canonical form must
    // change nothing.
    EXPECT_EQ(vexa_json::canonicalUUID(made.id), made.id);
    EXPECT_EQ(lumo_conversations::makeConversation(settings, "Own", {}, now).systemPrompt, "Own");
}

TEST(LumoConversationRules, RenameTrimsAndKeepsEightyCharacters) {
    EXPECT_EQ(lumo_conversations::renamedTitle("  Trip plans \n"), "Trip plans");
    // A title with nothing left after trimming gives no value rather than an empty string, so a
    // caller can tell that there is nothing to rename to.
    EXPECT_EQ(lumo_conversations::renamedTitle(" \t\n "), std::nullopt);
    EXPECT_EQ(lumo_conversations::renamedTitle(std::string(100, 'a')), std::string(80, 'a'));
    // A family emoji is one character of several code points.
    std::string emoji;
    // Each emoji is three people held together by two joiners: five code points in 18 bytes.
    // Counting code points would keep only 16 of them, and counting bytes would cut inside one.
    for (int i = 0; i < 81; ++i) emoji += "👨‍👩‍👧";
    const auto cut = lumo_conversations::renamedTitle(emoji);
    ASSERT_TRUE(cut);
    // The division is exact and runs first: 1458 / 81 gives 18 bytes for one emoji, times 80 gives
    // 1440.
    EXPECT_EQ(cut->size(), emoji.size() / 81 * 80);
}

TEST(LumoConversationRules, ExportNamesReplaceSeparatorsAndFallBack) {
    struct Case {
        std::string title;
        std::string want;
    };
    // The limit of 48 covers the title alone, so 60 letters end as 48 plus ".md", 51 in all. Each
    // separator becomes one hyphen, while spaces and Turkish letters stay.
    const Case cases[] = {
        {"a/b:c", "a-b-c.md"},
        {"", "VexaLumo-Chat.md"},
        {"Notes", "Notes.md"},
        {std::string(60, 'x'), std::string(48, 'x') + ".md"},
        {"Çalışma: 1/2", "Çalışma- 1-2.md"},
    };
    for (const Case& c : cases) EXPECT_EQ(lumo_conversations::exportFileName(c.title), c.want);
}

TEST(LumoConversationRules, TemplatePrefixGoesBeforeTheComposerOnce) {
    const std::string prefix = "Summarize:\n\n";
    // A blank composer is replaced, so its spaces don't end up after the prefix. Text that already
    // starts with the prefix comes back unchanged, which keeps a template chosen twice from
    // stacking.
    EXPECT_EQ(lumo_conversations::composerWithPrefix("", prefix), prefix);
    EXPECT_EQ(lumo_conversations::composerWithPrefix("  \n ", prefix), prefix);
    EXPECT_EQ(lumo_conversations::composerWithPrefix("Summarize:\n\nold", prefix),
              "Summarize:\n\nold");
    EXPECT_EQ(lumo_conversations::composerWithPrefix("text", prefix), "Summarize:\n\ntext");
}

TEST(LumoConversationRules, SelectionFollowsTheSelectedIdAndSurvivesDeletion) {
    const std::vector<LumoConversation> list = {conversation("A", false, 0s),
                                                conversation("B", false, 0s)};
    // The result points into the list itself, hence the comparison of addresses. No selection
    // means the first conversation, but an id that isn't in the list gives null instead of falling
    // back to it.
    EXPECT_EQ(lumo_conversations::selectedConversation(list, std::nullopt), &list[0]);
    EXPECT_EQ(lumo_conversations::selectedConversation(list, "B"), &list[1]);
    EXPECT_EQ(lumo_conversations::selectedConversation(list, "Z"), nullptr);

    using lumo_conversations::selectionAfterDeleting;
    // The list passed in is the one left after the deletion, so "X" is no longer in it. A
    // selection other than the deleted id stays; otherwise the first remaining conversation takes
    // over, or none when the list is empty.
    EXPECT_EQ(selectionAfterDeleting(list, "B", "X"), "B");
    EXPECT_EQ(selectionAfterDeleting(list, "X", "X"), "A");
    EXPECT_EQ(selectionAfterDeleting(list, std::nullopt, "X"), "A");
    EXPECT_EQ(selectionAfterDeleting({}, "X", "X"), std::nullopt);
}

}  // namespace
