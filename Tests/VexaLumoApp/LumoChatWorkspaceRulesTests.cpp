// The chat workspace's rules: the scroll throttle, attached collections, what Return does in
// the composer, the message list's keys, the model menu and its status dot, live and
// regenerable rows, the progress chip.
#include <gtest/gtest.h>

#include "VexaLumoApp/Views/Chat/LumoChatWorkspaceRules.hpp"
#include "VexaLumoApp/Views/Chat/LumoFilePickerModel.hpp"
#include "Support/VexaTestSupport.hpp"

#include <fstream>

namespace {

using namespace lumo_chat_workspace;
using namespace std::chrono_literals;

// One throttle runs through the whole table, so each expected value depends on the last admitted
// step before it; reordering or dropping a row changes what later rows must return.
TEST(LumoChatWorkspaceRules, ThrottleFollowsAtMostEvery120MillisecondsUnlessForced) {
    LumoChatScrollThrottleState throttle;
    // The times are made up from a fixed point and passed to admit, so the test neither sleeps nor
    // reads the clock and its exact 119 and 120 ms edges can't drift.
    const auto start = LumoChatScrollThrottleState::Clock::time_point{} + 1h;
    struct Step {
        std::chrono::milliseconds at;
        bool force;
        bool admitted;
    };
    // Refused calls must leave the window alone: if 119 ms restarted it, 120 ms would be only 1 ms
    // in and be refused. The last two rows count from the forced scroll at 150 ms: 200 is 50 ms
    // later and refused, 270 is exactly 120 ms later and admitted.
    const Step steps[] = {
        {0ms, false, true},     // a new throttle never skips its first scroll
        {50ms, false, false},   // inside the window
        {119ms, false, false},
        {120ms, false, true},   // the window has passed; it restarts here
        {150ms, true, true},    // forced: always, and it restarts the window
        {200ms, false, false},  // 50 ms after the forced one
        {270ms, false, true},
    };
    for (const Step& step : steps)
        EXPECT_EQ(throttle.admit(start + step.at, step.force), step.admitted)
            << "at " << step.at.count() << " ms";
}

TEST(LumoChatWorkspaceRules, AttachedCollectionsFollowTheCollectionsOrderOnceEach) {
    const std::vector<LumoRAGCollection> collections = {
        {.id = "A", .name = "Alpha"}, {.id = "B", .name = "Beta"}, {.id = "C", .name = "Gamma"}};
    // Builds a conversation holding the given ids and returns the names of the collections found
    // for it. With withConversation false the ids are still filled in, but the function gets a
    // null pointer in place of the conversation.
    const auto names = [&](std::vector<std::string> ids, bool withConversation = true) {
        LumoConversation conversation;
        conversation.activeCollectionIDs = std::move(ids);
        std::vector<std::string> result;
        for (const LumoRAGCollection& collection : activeAttachedCollections(
                 collections, withConversation ? &conversation : nullptr))
            result.push_back(collection.name);
        return result;
    };
    using Names = std::vector<std::string>;
    // The ids come as B, A, yet Alpha is first because A stands before B in collections; the order
    // of attaching has no effect.
    EXPECT_EQ(names({"B", "A"}), (Names{"Alpha", "Beta"}));
    EXPECT_EQ(names({"gone", "C"}), (Names{"Gamma"}));  // a deleted collection yields nothing
    // An id attached twice still gives one row.
    EXPECT_EQ(names({"A", "A"}), (Names{"Alpha"}));
    EXPECT_EQ(names({}), Names{});
    EXPECT_EQ(names({"A"}, false), Names{});
}

TEST(LumoChatWorkspaceRules, ReturnSendsOnlyIdleTextAltAddsALineControlIsTheSendShortcut) {
    struct Case {
        // Only labels a failure message; the modifiers field is what reaches the function.
        const char* keys;
        LumoComposerKeyModifiers modifiers;
        bool isStreaming;
        bool hasText;
        LumoComposerKeyAction expected;
    };
    using enum LumoComposerKeyAction;
    // Alt+Return gives a new line even while streaming and with no text, so Alt must be decided
    // before those two checks. Ctrl+Alt is neither shortcut and falls to the field's own handling.
    // In that row alt is written before control because designated initializers must follow the
    // order in which the struct declares its members.
    const Case cases[] = {
        {"Return", {}, false, true, send},
        {"Return, blank", {}, false, false, ignore},
        {"Return, streaming", {}, true, true, ignore},
        {"Ctrl+Return", {.control = true}, false, true, send},
        {"Ctrl+Return, blank", {.control = true}, false, false, ignore},
        {"Ctrl+Return, streaming", {.control = true}, true, true, ignore},
        {"Alt+Return", {.alt = true}, false, true, insertNewLine},
        {"Alt+Return, streaming", {.alt = true}, true, false, insertNewLine},
        {"Shift+Return", {.shift = true}, false, true, fieldDefault},
        {"Ctrl+Alt+Return", {.alt = true, .control = true}, false, true, fieldDefault},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composerReturnAction(c.modifiers, c.isStreaming, c.hasText), c.expected)
            << c.keys;

    EXPECT_TRUE(hasText("  hello  "));
    // U+3000 is the ideographic space, so blank text isn't limited to ASCII whitespace.
    EXPECT_FALSE(hasText(" \n\t \u3000"));
    EXPECT_FALSE(hasText(""));
}

TEST(LumoChatWorkspaceRules, ListKeysMoveByLinePageOrToEitherEndAndStayInsideTheContent) {
    struct Case {
        const char* keys;
        LumoListKey key;
        LumoComposerKeyModifiers modifiers;
        LumoMessageListScroll expected;
    };
    using enum LumoMessageListScroll;
    // Control is accepted only with Home and End, where it changes nothing. Other modified keys in
    // the table give none, so the list doesn't scroll for them.
    const Case cases[] = {
        {"Up", LumoListKey::up, {}, lineUp},
        {"Down", LumoListKey::down, {}, lineDown},
        {"Page Up", LumoListKey::pageUp, {}, pageUp},
        {"Page Down", LumoListKey::pageDown, {}, pageDown},
        {"Home", LumoListKey::home, {}, toStart},
        {"End", LumoListKey::end, {}, toEnd},
        {"Ctrl+Home", LumoListKey::home, {.control = true}, toStart},
        {"Ctrl+End", LumoListKey::end, {.control = true}, toEnd},
        {"Ctrl+Page Down", LumoListKey::pageDown, {.control = true}, none},
        {"Ctrl+Down", LumoListKey::down, {.control = true}, none},
        {"Shift+End", LumoListKey::end, {.shift = true}, none},
        {"Alt+Home", LumoListKey::home, {.alt = true}, none},
        {"Meta+Page Up", LumoListKey::pageUp, {.meta = true}, none},
        {"another key", LumoListKey::other, {}, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageListScroll(c.key, c.modifiers), c.expected) << c.keys;

    // Steps in a list whose content is shown from offset -16 to offset 5,000.
    EXPECT_DOUBLE_EQ(steppedOffset(100, 600, -16, 5000, true), 700);
    // The arguments are the current offset, the step, the lowest and highest offset, and whether
    // to move down. Here 700 - 600 = 100 lies within the bounds and is returned as it is.
    EXPECT_DOUBLE_EQ(steppedOffset(700, 600, -16, 5000, false), 100);
    // 100 - 600 = -500 is above the top, so the result stops at -16.
    EXPECT_DOUBLE_EQ(steppedOffset(100, 600, -16, 5000, false), -16);
    // 4800 + 600 = 5400 is past the end, so the result stops at 5000.
    EXPECT_DOUBLE_EQ(steppedOffset(4800, 600, -16, 5000, true), 5000);
    // Content shorter than the view: it stays at its top either way.
    EXPECT_DOUBLE_EQ(steppedOffset(-16, 72, -16, -200, true), -16);
    // Here the highest offset, -200, is below the lowest, -16, and the lowest must win. Stepping
    // down gives -16 + 72 = 56, which the upper bound alone would turn into -200. std::clamp can't
    // be used directly on such bounds: its behaviour is undefined when the low one exceeds the
    // high one.
    EXPECT_DOUBLE_EQ(steppedOffset(-16, 72, -16, -200, false), -16);
}

// Only the name, provider and loaded flag vary between tests; the other arguments are fixed
// filler.
LumoModelInfo model(std::string name, LumoProviderKind provider, bool loaded) {
    return LumoModelInfo(std::nullopt, std::move(name), provider, 0, "", "", "", 4096, loaded);
}

// Flattens the rows to text so that one comparison covers order, labels and headers. The "# " is
// added here to mark a header and is not part of the menu's label.
std::vector<std::string> labels(const std::vector<LumoModelMenuRow>& rows) {
    std::vector<std::string> result;
    for (const LumoModelMenuRow& row : rows) result.push_back((row.isHeader ? "# " : "") + row.label);
    return result;
}

TEST(LumoChatWorkspaceRules, ModelMenuSectionsPerProvider) {
    const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
    // An ASSERT, since the row counts below need more than ten presets to show that the list is
    // cut at ten.
    ASSERT_EQ(catalog.size(), 14u);
    const std::vector<LumoModelInfo> installed = {
        model("llama3:8b", LumoProviderKind::ollama, true),
        model("qwen3:8b", LumoProviderKind::ollama, false),
        model("phi4:14b", LumoProviderKind::ollama, false)};

    // A local provider: the runtime's models, then the first ten presets, never marked.
    const auto local = modelMenuRows(LumoProviderKind::ollama, "llama3:8b", installed, catalog,
                                     VexaLanguage::en);
    // One header, three installed models, another header and ten presets make 15 rows. ASSERT ends
    // the test on a wrong size, before the fixed indexes below could read past the end.
    ASSERT_EQ(local.size(), 1u + 3 + 1 + 10);
    const auto text = labels(local);
    EXPECT_EQ(text[0], "# Installed Models");
    // The dot in front goes with the loaded flag and the tick behind with the selected name; the
    // credits rows below show a tick without a dot.
    EXPECT_EQ(text[1], "● llama3:8b \u2713");
    EXPECT_EQ(text[2], "qwen3:8b");
    EXPECT_EQ(text[4], "# Curated Presets");
    // Row 5 is the first preset. It stays in the list although qwen3:8b is also installed and
    // already shown in row 2.
    EXPECT_EQ(text[5], "qwen3:8b (8B)");
    EXPECT_EQ(local[5].model, "qwen3:8b");  // the tag, never the display name
    EXPECT_EQ(local[1].model, "llama3:8b");  // the name, never the id "ollama::llama3:8b"
    EXPECT_EQ(labels(modelMenuRows(LumoProviderKind::mlxServer, "x", installed, catalog,
                                   VexaLanguage::tr))[0],
              "# Kurulu Modeller");
    // With nothing installed, the installed section loses its header too, so the presets header
    // moves up to row 0.
    EXPECT_EQ(labels(modelMenuRows(LumoProviderKind::lmStudio, "x", {}, catalog,
                                   VexaLanguage::tr))[0],
              "# Önerilen Modeller");

    // The credits provider: the managed ids first; a listed model named like one is in both.
    const std::vector<LumoModelInfo> gateway = {
        model("trelvin-auto", LumoProviderKind::trelvinCredits, false)};
    // The selection is matched by name, so trelvin-auto is ticked in both sections.
    EXPECT_EQ(labels(modelMenuRows(LumoProviderKind::trelvinCredits, "trelvin-auto", gateway,
                                   catalog, VexaLanguage::en)),
              (std::vector<std::string>{"# Trelvin Managed", "trelvin-auto \u2713",
                                        "trelvin-agent-pro", "trelvin-doc-fast",
                                        "# Available Models", "trelvin-auto \u2713"}));
    // The managed section doesn't depend on the listed models: it is there even when the list is
    // empty.
    EXPECT_EQ(labels(modelMenuRows(LumoProviderKind::trelvinCredits, "", {}, catalog,
                                   VexaLanguage::tr))[0],
              "# Trelvin Yönetilen");

    // An OpenAI-compatible server that listed nothing: an empty menu.
    EXPECT_TRUE(
        modelMenuRows(LumoProviderKind::openAICompatible, "gpt", {}, catalog, VexaLanguage::en)
            .empty());
}

TEST(LumoChatWorkspaceRules, StatusDotIsGreenOnlyForALoadedSelectedModel) {
    const std::vector<LumoModelInfo> listed = {model("a", LumoProviderKind::ollama, true),
                                               model("b", LumoProviderKind::ollama, false)};
    struct Case {
        const char* selected;
        bool reachable;
        LumoModelStatusTone expected;
    };
    using enum LumoModelStatusTone;
    // A loaded selection gives success even when the server is unreachable. Otherwise reachability
    // decides, whether the model is listed but not loaded (b) or not listed at all (c). Names are
    // case-sensitive: "A" doesn't match the loaded "a" and gets warning.
    const Case cases[] = {
        {"a", false, success}, {"a", true, success}, {"b", true, accent},
        {"c", true, accent},   {"b", false, warning}, {"A", false, warning},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modelStatusTone(c.selected, listed, c.reachable), c.expected) << c.selected;
}

TEST(LumoChatWorkspaceRules, OnlyTheStreamsRowInTheShownChatIsLiveAndOnlyTheLastAnswerRegenerates) {
    LumoConversation shown;
    shown.id = "C1";
    // The chat ends in a tool row on purpose, so the last answer, a2, is not the last message.
    shown.messages = {{.id = "u1", .role = LumoMessageRole::user},
                      {.id = "a1", .role = LumoMessageRole::assistant},
                      {.id = "u2", .role = LumoMessageRole::user},
                      {.id = "a2", .role = LumoMessageRole::assistant},
                      {.id = "t", .role = LumoMessageRole::tool}};
    EXPECT_EQ(liveMessageID(true, "C1", "a2", &shown), "a2");
    EXPECT_EQ(liveMessageID(true, "C2", "a2", &shown), std::nullopt);  // another chat streams
    EXPECT_EQ(liveMessageID(true, std::nullopt, "a2", &shown), std::nullopt);
    EXPECT_EQ(liveMessageID(false, "C1", "a2", &shown), std::nullopt);
    EXPECT_EQ(liveMessageID(true, "C1", "a2", nullptr), std::nullopt);

    // The search has to pass over the tool row at the end to reach a2.
    EXPECT_EQ(regenerableMessageID(false, &shown), "a2");
    EXPECT_EQ(regenerableMessageID(true, &shown), std::nullopt);
    // Keeps only u1, a chat with no answer to regenerate.
    shown.messages.resize(1);
    EXPECT_EQ(regenerableMessageID(false, &shown), std::nullopt);
}

TEST(LumoChatWorkspaceRules, ProgressChipCountsFilesInEitherLanguage) {
    const LumoRAGIndexProgress progress{.processedFiles = 3, .totalFiles = 10};
    EXPECT_EQ(indexingProgressText(progress, VexaLanguage::en), "Indexing 3/10");
    EXPECT_EQ(indexingProgressText(progress, VexaLanguage::tr), "İndeksleniyor 3/10");
}

TEST(LumoChatWorkspaceRules, PickerListsVisibleFoldersFirstThenFilesByName) {
    vexa_test::TemporaryDirectory folder;
    for (const char* name : {"b.txt", "A.md", ".hidden", "zeta"}) {
        // Converted to std::string because == on two char pointers compares addresses, not text.
        if (std::string(name) == "zeta") {
            std::filesystem::create_directory(folder.path() / name);
        } else {
            // The temporary stream is destroyed at the end of the statement, which closes the file
            // before the folder is listed.
            std::ofstream(folder.path() / name) << "x";
        }
    }
    std::filesystem::create_directory(folder.path() / "Docs");
    // By name alone zeta would come last; it precedes A.md because folders form their own group,
    // sorted by name. Docs was created last, so creation order doesn't count either, and .hidden
    // is left out.
    const std::vector<LumoPickerEntry> expected = {
        {"Docs", true}, {"zeta", true}, {"A.md", false}, {"b.txt", false}};
    EXPECT_EQ(lumoPickerEntries(folder.path()), expected);
    // A folder that doesn't exist gives an empty list, not an exception.
    EXPECT_TRUE(lumoPickerEntries(folder.path() / "missing").empty());
}

}  // namespace
