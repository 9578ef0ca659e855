// The Arena screen with the real view model and the scripted runtime serving two models,
// offscreen: the empty state, the header's pills in both languages, a race streaming both
// columns with their reasoning and metrics, stopping, voting, the prompt bar's rules, the
// model and provider menus, the custom tag popover, the drawer's top models and ages, and
// loading and deleting a past race.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "LumoStudioTestSupport.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaUIState.hpp"

namespace {

using namespace lumo_studio_test;

// Ollama's answer with a reasoning part before the visible text.
Json thinkingStream(const std::vector<std::string>& pieces, int intervalMs) {
    // The events are sent in array order, so the order of the pushes below is the order in which
    // the screen receives them.
    Json events = Json::array();
    // The reasoning comes in an event of its own with empty content, so a column can show its
    // reasoning card before it has any answer text.
    events.push_back({{"message", {{"content", ""}, {"thinking", "Weighing it."}}}});
    for (const std::string& piece : pieces) events.push_back({{"message", {{"content", piece}}}});
    // The closing event carries the token count and no text. Three pieces therefore make five
    // events: one of reasoning, three of content and this one.
    events.push_back({{"done", true}, {"eval_count", 3}});
    return {{"kind", "ndjson"}, {"events", events}, {"interval_ms", intervalMs}};
}

// Scripts the OpenAI style of stream, with one chunk per piece and the text under the first
// choice's delta. It carries no reasoning, so a column fed from it should show none.
Json openAIStream(const std::vector<std::string>& pieces, int intervalMs) {
    Json events = Json::array();
    for (const std::string& piece : pieces)
        events.push_back({{"choices", {{{"index", 0}, {"delta", {{"content", piece}}}}}}});
    // The last chunk has an empty delta and a finish reason, which ends the stream without adding
    // text. Two pieces make three events in all. The extra braces make choices an array holding
    // one object.
    events.push_back(
        {{"choices", {{{"index", 0}, {"delta", Json::object()}, {"finish_reason", "stop"}}}}});
    return {{"kind", "sse"}, {"events", events}, {"interval_ms", intervalMs}};
}

// The store keeps comparisons whose id is a UUID.
std::string uuid(int number) {
    // The literal ends with eleven digits of the twelve in a UUID's last group, so number must be
    // a single digit from 0 to 9. A value of 12 would give thirteen digits and no longer be a
    // UUID.
    return "00000000-0000-4000-8000-00000000000" + std::to_string(number);
}

// Builds a finished race whose texts all carry its number, so a test can tell which one was
// loaded: number 1 has "Prompt 1", "Answer A of 1" and "Answer B of 1".
LumoArenaComparison stored(int number, std::optional<LumoArenaWinner> winner) {
    LumoArenaComparison item;
    item.id = uuid(number);
    item.prompt = "Prompt " + std::to_string(number);
    item.modelA = "alpha";
    item.modelB = "beta";
    item.responseA = "Answer A of " + std::to_string(number);
    item.responseB = "Answer B of " + std::to_string(number);
    item.winner = winner;
    // The real clock is used because the screen measures ages against the present. Flooring drops
    // the fraction of a second and so cannot put the race in the future.
    item.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return item;
}

// Hosts the view in a real window. A test first saves settings or starts a runtime, then calls
// show(), and after that works on studio_ and on the items found by object name. The fixture owns
// the studio, the engine, the root item and the window.
class LumoArenaViewTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        // A skip raised in the base set-up returns only from that function, so it has to be
        // checked here before the engine is built.
        if (IsSkipped()) return;
        engine_ = std::make_unique<QQmlEngine>();
        // Lets the inline QML in show() import modules that are compiled into the resources.
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void TearDown() override {
        // The order matters. The view leaves the window before the window goes, the items go
        // before the engine that created them, and the studio goes last because the view's
        // bindings read from it. After a skipped set-up all of these are null and resetting them
        // does nothing.
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
    }

    void show() {
        // A studio that already exists is kept, so a test may build and prepare one before showing
        // the view.
        if (!studio_) studio_ = makeStudio();
        waitForData(*studio_);
        // The singleton has to be in place before the component is created, because the view's
        // bindings are first evaluated during creation and need this studio.
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
        QQmlComponent component(engine_.get());
        component.setData("import QtQuick\nimport VexaLumo\nLumoArenaView {}", QUrl());
        // A QML error, or a root that is not an item, leaves root_ null. The assertion then prints
        // the component's own error text.
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(root_, nullptr) << component.errorString().toStdString();
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(1200, 760);
        // This sets the visual parent only, and root_ still owns the item. Nothing lays the item
        // out in the bare window, so its size is set by hand to match.
        root_->setParentItem(window_->contentItem());
        root_->setSize({1200, 760});
        window_->show();
        window_->requestActivate();
        // Key events need an active window with a focused item, so the tests may type only after
        // this wait has succeeded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Waits for a condition with the rig's generous deadline; a miss fails the test.
    template <class Condition>
    static bool waitUntil(Condition condition) {
        // Events are processed between the tries, which lets bindings, animations and network
        // replies move on. It returns as soon as the condition holds, and on a timeout returns
        // false for the caller's EXPECT_TRUE to report.
        return QTest::qWaitFor(condition, vexa_test::kGuiWaitMs);
    }
    // Absence is a valid answer here and gives null without a failure. Both columns use the same
    // object names inside, so pass the column as the second argument to pick a side.
    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const {
        return vexa_test::findItem(under != nullptr ? under : window_->contentItem(), name);
    }
    // For items that must exist: a missing one is recorded as a failure and null is returned. It
    // uses EXPECT because gtest's ASSERT macros work only in functions that return void.
    QQuickItem* child(const QString& name, QQuickItem* under = nullptr) const {
        QQuickItem* found = find(name, under);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }
    QString text(const QString& name, QQuickItem* under = nullptr) const {
        QQuickItem* item = child(name, under);
        return item != nullptr ? item->property("text").toString() : QString();
    }
    // A missing item counts as not shown. For an existing one, isVisible also takes hidden parents
    // into account, so an item inside a closed part reads as not shown.
    bool shown(const QString& name, QQuickItem* under = nullptr) const {
        QQuickItem* item = find(name, under);
        return item != nullptr && item->isVisible();
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        // A hidden item still has a position, so without this check the click would land on
        // whatever is drawn there instead.
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        vexa_test::clickCentre(window_.get(), target);
    }
    void typeIn(const QString& field, const QString& text) {
        // The click gives the field focus, and the keys then go to the window's focused item.
        // Characters outside Latin-1 become zero in the conversion, so this helper suits plain
        // text only.
        click(child(field));
        for (const QChar character : text) QTest::keyClick(window_.get(), character.toLatin1());
    }
    QStringList pills(const QString& prefix) const {
        QStringList texts;
        // Probes prefix0, prefix1 and so on until a name is missing, so the pills must be numbered
        // from zero without gaps. No pills gives an empty list.
        for (int index = 0; QQuickItem* pill = find(prefix + QString::number(index)); ++index)
            texts << pill->property("text").toString();
        return texts;
    }
    // Clicks once the target stopped moving (a menu or popover that is still opening).
    void clickSettled(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        // Clicking an item in motion could miss it, because the click point is taken from where
        // the item is at that moment.
        EXPECT_TRUE(waitUntilSettled(target));
        click(target);
    }
    // A row of a column's dropdown menu, which lives in the window's overlay.
    QQuickItem* menuItem(const QString& button, QQuickItem* column, const QString& name) const {
        // The search goes from the button to its popup and then into that popup's list. This keeps
        // it to one column's menu, since the other column's menu uses the same row names.
        QObject* menu = child(button, column)->property("popupMenu").value<QObject*>();
        auto* list = menu != nullptr ? menu->property("contentItem").value<QQuickItem*>() : nullptr;
        return list != nullptr ? child(name, list) : nullptr;
    }
    // Opens a column's dropdown and returns its menu's rows as their labels read.
    QStringList openMenu(const QString& button, QQuickItem* column) {
        click(child(button, column));
        QObject* menu = child(button, column)->property("popupMenu").value<QObject*>();
        // The labels are read only once the menu reports itself opened.
        EXPECT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        return dropdownMenuLabels(child(button, column));
    }
    // Opens the drawer and waits until it stopped sliding.
    void openDrawer() {
        click(child("scoreboardToggle"));
        // Waits for the exact final width, because the slot is already visible while it slides and
        // a click could still miss its target.
        EXPECT_TRUE(waitUntil([&] { return child("arenaDrawerSlot")->width() == 281; }));
    }
    std::vector<LumoArenaComparison> storedHistory() const {
        // Reads through the store and not the view model, so a test can tell what was saved from
        // what is merely on screen.
        return store().arena().loadArenaHistory();
    }

    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LumoArenaViewTest, EmptyStateAndTheHeadersPillsInBothLanguages) {
    saveSettings();
    show();
    EXPECT_EQ(text("scoreboardToggle"), "Scoreboard (0)");
    EXPECT_FALSE(shown("arenaWinPills"));
    QQuickItem* columnA = child("arenaColumnA");
    EXPECT_EQ(text("arenaPlaceholder", columnA),
              "Enter a prompt below to start a side-by-side race.");
    // With an empty prompt the race button is present but disabled, and the vote pill is hidden
    // because neither side has an answer.
    EXPECT_FALSE(child("arenaRaceButton")->isEnabled());
    EXPECT_FALSE(shown("votePillA"));
    openDrawer();
    EXPECT_TRUE(waitUntil([&] { return shown("emptyHistoryText"); }));
    EXPECT_EQ(text("emptyHistoryText"),
              "No arena comparisons yet. Run a race to track wins and latency.");
    EXPECT_FALSE(shown("topModels"));
    for (const char* tile : {"scoreTileA", "scoreTileB", "scoreTileTie"})
        EXPECT_EQ(text("scoreTileCount", child(tile)), "0") << tile;

    // Blanks and line breaks are no prompt: the button stays off and Return races nothing.
    studio_->arena()->setPrompt(" \n\t ");
    // The prompt was set directly because typing a line break would press Return, which is the key
    // that starts a race.
    EXPECT_FALSE(child("arenaRaceButton")->isEnabled());
    click(child("arenaPromptField"));
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_TRUE(studio_->arena()->history().empty());
    // The blanks are still in the field, so one more visible character is enough to make the
    // prompt valid.
    typeIn("arenaPromptField", "x");
    EXPECT_TRUE(child("arenaRaceButton")->isEnabled());

    // Two A wins and one unvoted race, then a tie.
    LumoStudioArena& arena = *studio_->arena();
    arena.setHistory({stored(1, LumoArenaWinner::modelA), stored(2, LumoArenaWinner::modelA),
                      stored(3, std::nullopt)});
    EXPECT_TRUE(waitUntil([&] { return pills("arenaWinPill-") == (QStringList{"A: 2", "B: 0"}); }));
    EXPECT_EQ(text("scoreboardToggle"), "Scoreboard (3)");
    EXPECT_EQ(text("scoreTileCount", child("scoreTileA")), "2");
    // The history is copied, extended and set again as a whole, so the view sees one change from
    // three races to four.
    auto history = arena.history();
    history.push_back(stored(4, LumoArenaWinner::tie));
    arena.setHistory(history);
    EXPECT_TRUE(waitUntil([&] {
        return pills("arenaWinPill-") == (QStringList{"A: 2", "B: 0", "Tie: 1"});
    }));
    studio_->settings()->setLanguage("tr");
    EXPECT_TRUE(waitUntil([&] {
        // The language changes while the view is open, so the texts have to update in place. The
        // counts stay the same and only the tie prefix differs.
        return pills("arenaWinPill-") == (QStringList{"A: 2", "B: 0", "Ber: 1"});
    }));
    EXPECT_EQ(text("scoreboardToggle"), "Skor Tablosu (4)");
    EXPECT_EQ(text("arenaTitle"), "Yan Yana Model Arenası");
    EXPECT_TRUE(waitUntil([&] { return shown("historyRow-0"); }));
    // The drawer has been open since the start of the test, so its rows must follow both the new
    // history and the new language.
    EXPECT_EQ(text("historyAge", child("historyRow-0")), "şimdi");

    // The open drawer lights the toggle; its close button slides it away.
    EXPECT_TRUE(child("scoreboardToggle")->property("isActive").toBool());
    click(child("drawerCloseButton"));
    EXPECT_TRUE(waitUntil([&] { return !child("arenaDrawerSlot")->isVisible(); }));
    EXPECT_FALSE(child("scoreboardToggle")->property("isActive").toBool());

    // A narrow window cuts the description, never the title or the toggle.
    root_->setWidth(720);
    QQuickItem* description = child("arenaDescription");
    EXPECT_TRUE(waitUntil([&] { return description->property("truncated").toBool(); }));
    QQuickItem* title = child("arenaTitle")->parentItem();
    // A width at or above the implicit width means the title is not squeezed. The same holds for
    // the toggle below, which leaves the description to absorb the whole shortage.
    EXPECT_GE(title->width(), title->implicitWidth());
    QQuickItem* toggle = child("scoreboardToggle");
    EXPECT_GE(toggle->width(), toggle->implicitWidth());
    // The description's right edge must stop at or before the toggle's left edge, so the two do
    // not overlap.
    EXPECT_LE(description->x() + description->width(), toggle->x());
}

TEST_F(LumoArenaViewTest, ARaceStreamsBothColumnsThenVotesStopsAndReturnWaits) {
    // Side A streams well past side B's end, so both are seen streaming at once even on a busy
    // machine.
    startRuntime(routes({{"POST /api/chat", thinkingStream({"Alpha ", "says ", "hi"}, 400)},
                         {"POST /v1/chat/completions", openAIStream({"Beta ", "answers"}, 150)}}));
    show();
    LumoStudioArena& arena = *studio_->arena();
    // The two providers use different routes, so each side gets its own script: Ollama reads the
    // chat route with reasoning, and LM Studio the completions route.
    arena.setProviderA("ollama");
    arena.setModelA("model-a");
    arena.setProviderB("lmStudio");
    arena.setModelB("model-b");
    typeIn("arenaPromptField", "race me");
    EXPECT_TRUE(child("arenaRaceButton")->isEnabled());
    // The field still has focus from typing, so Return reaches it and starts the race without the
    // button.
    QTest::keyClick(window_.get(), Qt::Key_Return);

    // Both columns stream at once.
    EXPECT_TRUE(waitUntil([&] { return shown("arenaStopButton"); }));
    EXPECT_EQ(text("arenaStopButton"), "Stop Race");
    EXPECT_TRUE(waitUntil([&] { return shown("arenaReasoningCard", child("arenaColumnA")); }));
    // The conditions are tested together in one try. Both answers have text while side A is still
    // streaming, and the race is already in the history, so its entry does not wait for the end.
    EXPECT_TRUE(waitUntil([&] {
        return !text("arenaAnswer", child("arenaColumnA")).isEmpty() &&
               !text("arenaAnswer", child("arenaColumnB")).isEmpty() &&
               arena.history().size() == 1 && studio_->streamBuffer()->arenaIsStreamingA();
    }));
    // Each side's spinners are drawn in its accent.
    for (QQuickItem* column : {child("arenaColumnA"), child("arenaColumnB")}) {
        const QColor accent = column->property("accent").value<QColor>();
        EXPECT_EQ(spinnerDotColor(child("arenaSideSpinner", column)), accent);
        EXPECT_EQ(spinnerDotColor(child("arenaStreamingSpinner", column)), accent);
    }
    // Return while racing starts nothing new.
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_EQ(arena.history().size(), 1u);

    // The race button returns once neither side is streaming, so the full answers can be compared
    // from here on.
    EXPECT_TRUE(waitUntil([&] { return shown("arenaRaceButton"); }));
    EXPECT_EQ(text("arenaAnswer", child("arenaColumnA")), "Alpha says hi");
    EXPECT_EQ(text("arenaAnswer", child("arenaColumnB")), "Beta answers");
    EXPECT_FALSE(shown("arenaReasoningCard", child("arenaColumnB")));
    EXPECT_TRUE(waitUntil([&] { return shown("arenaMetricPills", child("arenaColumnA")); }));
    // Only the label is checked, because the measured time differs from run to run.
    EXPECT_TRUE(text("arenaMetricPill-0", child("arenaColumnA")).startsWith("TTFT "));
    // Saving may finish after the screen has updated, so the file is polled until it holds both
    // complete answers.
    EXPECT_TRUE(waitUntil([&] {
        return !storedHistory().empty() && storedHistory().front().responseA == "Alpha says hi" &&
               storedHistory().front().responseB == "Beta answers";
    }));

    // The pills name the raced models even after the pickers moved on.
    arena.setModelA("other-model");
    EXPECT_TRUE(waitUntil([&] { return text("votePillA") == QString("A · model-a"); }));
    click(child("votePillA"));
    // The toast names model-a although the picker now says other-model, so the vote went to the
    // stored race.
    EXPECT_EQ(studio_->toastMessageValue().toString(), "Arena winner saved: model-a");
    EXPECT_EQ(storedHistory().front().winner, LumoArenaWinner::modelA);
    EXPECT_TRUE(shown("arenaWinnerTrophy", child("arenaColumnA")));
    EXPECT_EQ(pills("arenaWinPill-"), (QStringList{"A: 1", "B: 0"}));
}

TEST_F(LumoArenaViewTest, StopRaceKeepsWhatArrived) {
    // Five events spaced 700 ms apart leave time to press Stop after the first word is shown and
    // before the last one arrives.
    startRuntime(routes({{"POST /api/chat", thinkingStream({"slow ", "words ", "here"}, 700)}}));
    show();
    LumoStudioArena& arena = *studio_->arena();
    arena.setPrompt("slow race");
    click(child("arenaRaceButton"));
    EXPECT_TRUE(
        waitUntil([&] { return text("arenaAnswer", child("arenaColumnA")).startsWith("slow"); }));
    click(child("arenaStopButton"));
    EXPECT_TRUE(waitUntil([&] { return shown("arenaRaceButton"); }));
    // Another piece may arrive between the wait and the click, so the kept text is read only after
    // the race has stopped and is checked by its beginning.
    const QString kept = text("arenaAnswer", child("arenaColumnA"));
    EXPECT_TRUE(kept.startsWith("slow")) << kept.toStdString();
    // The file must hold the same partial answer as the screen, so a stopped race can be loaded
    // again later as it was seen.
    EXPECT_EQ(QString::fromStdString(storedHistory().front().responseA), kept);
    EXPECT_TRUE(shown("votePillA"));
}

TEST_F(LumoArenaViewTest, CustomTagPopoverStartsFromTheModelTrimsAndCancelKeepsTheModel) {
    saveSettings();
    show();
    QQuickItem* columnB = child("arenaColumnB");
    // The column exposes its state object, which lets the test set drafts with spaces and line
    // breaks directly instead of typing them.
    LumoArenaSideState* side = columnB->property("side").value<LumoArenaSideState*>();
    ASSERT_NE(side, nullptr);
    studio_->arena()->setModelB("llama3:8b");
    const auto openFromMenu = [&] {
        openMenu("arenaModelMenu", columnB);
        // The menu row may still be moving when the menu opens, hence the settled click. The field
        // appears in a separate popover, so that needs a wait of its own.
        clickSettled(menuItem("arenaModelMenu", columnB, "arenaCustomTagItem"));
        EXPECT_TRUE(waitUntil([&] { return shown("arenaCustomField"); }));
    };

    openFromMenu();
    EXPECT_EQ(text("arenaCustomTitle"), "Model B · Custom Tag");
    EXPECT_EQ(text("arenaCustomField"), "llama3:8b");
    // An edit that is cancelled is gone: the model stays and the next opening starts from it.
    side->setCustomDraft("mistral:7b");
    click(child("arenaCustomCancel"));
    EXPECT_TRUE(waitUntil([&] { return !shown("arenaCustomField"); }));
    EXPECT_EQ(studio_->arena()->modelB(), "llama3:8b");
    openFromMenu();
    // The draft was mistral:7b when it was cancelled. Seeing llama3:8b again shows that opening
    // refills the field from the model and not from the last draft.
    EXPECT_EQ(text("arenaCustomField"), "llama3:8b");

    // Blanks: Apply is off and Return keeps the popover open.
    side->setCustomDraft(" \n ");
    EXPECT_FALSE(child("arenaCustomApply")->isEnabled());
    // The click moves focus into the field, so this Return and the later one reach the popover and
    // not the prompt bar.
    click(child("arenaCustomField"));
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_TRUE(shown("arenaCustomField"));
    EXPECT_EQ(studio_->arena()->modelB(), "llama3:8b");

    // Return applies the trimmed tag and closes.
    side->setCustomDraft(" qwen3:14b\n");
    EXPECT_TRUE(child("arenaCustomApply")->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !shown("arenaCustomField"); }));
    // The draft " qwen3:14b\n" loses its leading space and line break before it is stored, and the
    // menu's title shows the same trimmed tag.
    EXPECT_EQ(studio_->arena()->modelB(), "qwen3:14b");
    EXPECT_EQ(child("arenaModelMenu", columnB)->property("title").toString(), "qwen3:14b");
    // Side A still has the model from the settings, so the popover changed only the side it was
    // opened from.
    EXPECT_EQ(studio_->arena()->modelA(), studio_->settingsRecord().selectedModel);
}

TEST_F(LumoArenaViewTest, MenusListTheRuntimesModelsAsPlainTextAndPicksTouchOnlyTheirSide) {
    // Two models served, one loaded, and one whose name looks like markup.
    startRuntime(routes({{"GET /api/tags", Json{{"body",
                                                 {{"models",
                                                   {{{"name", "llama3"}, {"size", 1}},
                                                    {{"name", "<b>qwen3</b>"}, {"size", 1}}}}}}}},
                         {"GET /api/ps", Json{{"body", {{"models", {{{"name", "llama3"}}}}}}}}}),
                 [](LumoSettings& settings) { settings.selectedModel = "llama3"; });
    show();
    LumoStudioArena& arena = *studio_->arena();
    // Side A takes llama3 from the settings and side B ends up with the other served model. The
    // rest of the test builds on that pair, so a miss ends it here.
    ASSERT_TRUE(waitUntil([&] { return arena.modelB() == "<b>qwen3</b>"; }));
    QQuickItem* columnA = child("arenaColumnA");
    QQuickItem* columnB = child("arenaColumnB");
    // llama3 is reported as running, so side A's dot has the success colour. Side B's model is
    // installed but not loaded, and its dot falls back to the column's accent.
    EXPECT_EQ(child("arenaModelMenu", columnA)->property("statusDotColor").value<QColor>(),
              toQColor(VexaGlassTokens::success));
    EXPECT_EQ(child("arenaModelMenu", columnB)->property("statusDotColor").value<QColor>(),
              child("arenaColumnB")->property("accent").value<QColor>());

    const QStringList labels = openMenu("arenaModelMenu", columnA);
    const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
    // Installed (header and two rows), the catalog (header and every entry), separator, custom.
    ASSERT_EQ(labels.size(), static_cast<qsizetype>(3 + 1 + catalog.size() + 2));
    // llama3 is both loaded and side A's current pick, so its label carries a mark before and
    // after the name. Row numbers count headers too: index 2 is the markup-like name and index 4
    // the first catalog entry.
    EXPECT_EQ(labels.mid(0, 5), (QStringList{"Installed Models", "● llama3 \u2713", "<b>qwen3</b>",
                                             "Curated Local Catalog", "qwen3:8b (8B)"}));
    // Every item that draws the name draws its characters, never markup.
    expectDrawnAsPlainText(menuItem("arenaModelMenu", columnA, "arenaModelItem-2"), "<b>qwen3</b>");

    // The catalog's first entry, for side A alone.
    clickSettled(menuItem("arenaModelMenu", columnA, "arenaModelItem-4"));
    EXPECT_TRUE(waitUntil([&] { return arena.modelA() == "qwen3:8b"; }));
    EXPECT_EQ(arena.modelB(), "<b>qwen3</b>");

    // Another provider keeps the side's model; the menu names and draws the new one.
    openMenu("arenaProviderMenu", columnA);
    clickSettled(menuItem("arenaProviderMenu", columnA, "arenaProviderItem-openAICompatible"));
    EXPECT_TRUE(waitUntil([&] { return arena.providerA() == LumoProviderKind::openAICompatible; }));
    EXPECT_EQ(arena.modelA(), "qwen3:8b");
    EXPECT_EQ(arena.providerB(), LumoProviderKind::ollama);
    QQuickItem* provider = child("arenaProviderMenu", columnA);
    EXPECT_EQ(provider->property("title").toString(), "OpenAI API");
    EXPECT_EQ(provider->property("symbolName").toString(), "cloud.fill");
    // Picks in the Arena stay in the Arena. The saved provider and model are still the ones chosen
    // before it changed side A.
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, LumoProviderKind::ollama);
    EXPECT_EQ(studio_->settingsRecord().selectedModel, "llama3");
}

TEST_F(LumoArenaViewTest, TopModelsShowFourAndAgesFollowTheClockInBothLanguages) {
    saveSettings();
    show();
    std::vector<LumoArenaComparison> history;
    // Five different models with one win each would make five leaderboard rows, one more than the
    // drawer shows.
    for (int number = 1; number <= 5; ++number) {
        LumoArenaComparison item = stored(number, LumoArenaWinner::modelA);
        item.modelA = "model-" + std::to_string(number);
        history.push_back(item);
    }
    // Only the last race is moved back, by 90 minutes, so historyRow-4 must read 1h while the
    // others still read as new.
    history.back().createdAt -= std::chrono::minutes(90);
    studio_->arena()->setHistory(history);
    openDrawer();
    EXPECT_TRUE(waitUntil([&] { return shown("topModelRow-3"); }));
    // Checked after row 3 has appeared. Before that, a missing row 4 could simply mean that the
    // list was not filled yet.
    EXPECT_EQ(find("topModelRow-4"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return shown("historyRow-4"); }));
    EXPECT_EQ(text("historyAge", child("historyRow-0")), "now");
    EXPECT_EQ(text("historyAge", child("historyRow-4")), "1h");
    studio_->settings()->setLanguage("tr");
    EXPECT_TRUE(waitUntil([&] { return text("historyAge", child("historyRow-4")) == "1sa"; }));
    EXPECT_EQ(text("historyAge", child("historyRow-0")), "şimdi");
}

TEST_F(LumoArenaViewTest, LoadingAndDeletingPastRaces) {
    saveSettings();
    show();
    LumoStudioArena& arena = *studio_->arena();
    arena.setHistory({stored(1, LumoArenaWinner::modelB), stored(2, std::nullopt)});
    openDrawer();
    EXPECT_TRUE(waitUntil([&] { return shown("historyRow-1"); }));
    EXPECT_EQ(text("historyVerdict", child("historyRow-0")), "🏆 beta");
    EXPECT_EQ(text("historyVerdict", child("historyRow-1")), "Unvoted");
    click(child("historyPrompt", child("historyRow-0")));
    EXPECT_TRUE(waitUntil([&] { return text("arenaPromptField") == QString("Prompt 1"); }));
    // Loading a past race fills the prompt and both columns from what was stored, so no runtime is
    // needed. Its saved vote for side B also selects that pill again.
    EXPECT_EQ(text("arenaAnswer", child("arenaColumnA")), "Answer A of 1");
    EXPECT_EQ(text("arenaAnswer", child("arenaColumnB")), "Answer B of 1");
    EXPECT_TRUE(child("votePillB")->property("isSelected").toBool());
    EXPECT_TRUE(child("historyRow-0")->property("item").value<LumoArenaHistoryRowItem>().isCurrent);

    click(child("historyDeleteButton", child("historyRow-1")));
    // The list is updated from the model after the click, so its count is polled. The row deleted
    // here is race 2, which is not the one on screen.
    EXPECT_TRUE(
        waitUntil([&] { return child("arenaHistoryList")->property("count").toInt() == 1; }));
    // The size is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(storedHistory().size(), 1u);
    EXPECT_EQ(storedHistory().front().id, uuid(1));
    // Deleting another race must leave the loaded one current, so a vote would still go to race 1.
    EXPECT_EQ(arena.currentComparisonID(), uuid(1));

    // Deleting the race on screen: gone from the file, its answers stay with no pill selected,
    // and a vote has nothing to go to.
    click(child("historyDeleteButton", child("historyRow-0")));
    EXPECT_TRUE(waitUntil([&] { return shown("emptyHistoryText"); }));
    EXPECT_TRUE(storedHistory().empty());
    EXPECT_EQ(text("arenaAnswer", child("arenaColumnA")), "Answer A of 1");
    ASSERT_TRUE(shown("votePillB"));
    EXPECT_FALSE(child("votePillB")->property("isSelected").toBool());
    // The toast is remembered before the click. If it is unchanged afterwards, the vote reported
    // nothing, and the checks below show that no pill was selected and no race was written back.
    const QVariant toast = studio_->toastMessageValue();
    click(child("votePillA"));
    EXPECT_EQ(studio_->toastMessageValue(), toast);
    EXPECT_FALSE(child("votePillA")->property("isSelected").toBool());
    EXPECT_TRUE(storedHistory().empty());
}

}  // namespace
