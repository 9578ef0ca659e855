// The studio window's root, header bar and tray popover with the real view model on a
// temporary data folder, offscreen: tabs, the gateway pill, the settings sheet, toasts, the
// memory bar over fixture /proc figures and the recent chats.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHostAddress>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace {

namespace fs = std::filesystem;

// Drives the studio window and the tray popover through a real view model and checks both
// directions: a change in the model shows in the items, and a click or key press changes the
// model. SetUp writes the memory figures, builds the view model, waits for its data and hands it
// to QML; a test then calls show() before it looks up or clicks anything, since find() and click()
// need the window. Model state is mostly checked at once, while layout, loading and fading are
// waited for. The fixture's members share one temporary folder.
class LumoStudioViewsTest : public vexa_test::QmlTest {
protected:
    // The order matters: the memory files exist before the view model is built, and the view model
    // is provided before show() loads QML that uses it. The total is 31,250,000 KiB x 1024 =
    // 32,000,000,000 bytes, the available part exactly half.
    void SetUp() override {
        vexa_test::QmlTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so this one has to
        // check for it before building anything.
        if (IsSkipped()) return;
        // 32 GB, half of it in use; meminfo counts in KiB.
        writeProc("meminfo",
                  "MemTotal: 31250000 kB\nMemFree: 15625000 kB\nMemAvailable: 15625000 kB\n");
        // Only the heading row, so the fixture lists no swap area.
        writeProc("swaps", "Filename Type Size Used Priority\n");
        // The logger goes in by address, so it must outlive the view model: it is declared before
        // it, and TearDown resets the view model while the logger still stands.
        studio_ = std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = data_.path() / "VexaLumo", .telemetryBus = bus_, .logger = &logger_});
        // Loading finishes while the event loop runs, hence a wait and not a plain check. If it
        // never finishes, the fatal failure ends SetUp and the test body does not run; TearDown
        // still does.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(*studio_); }, 60'000));
        // Hands over a bare pointer; studio_ keeps the ownership, so the QML side has to be gone
        // before studio_ is reset.
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
    }

    // Takes things down from the outside in: the view leaves the window before the window is
    // destroyed, the view goes before the engine that QML objects depend on, and the view model
    // goes last because bindings may read it until then. root_ is null when SetUp stopped early or
    // the view did not load, hence the check.
    void TearDown() override {
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
    }

    // Loads a VexaLumo type by name into a new window and returns it, or null if it does not load,
    // which callers check first. Window and view get the same size, so the positions tests
    // compare, such as 800 for the bottom edge, are window coordinates. The waits inside are
    // EXPECTs because a function that returns a value cannot use ASSERT.
    QQuickItem* show(const QString& type, QSize size) {
        root_ = load<QQuickItem>("import VexaLumo\n" + type + " {}");
        if (!root_) return nullptr;
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(size);
        // This sets only the visual parent; root_ still owns the view, which is why TearDown
        // detaches it before the window goes.
        root_->setParentItem(window_->contentItem());
        root_->setSize(size);
        window_->show();
        // Key presses reach a focused item only in an active window, and the Escape checks depend
        // on that.
        window_->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(vexa_test::waitForFirstWorkspace(window_->contentItem()));
        return root_.get();
    }

    // For items that must exist by now: a missing one fails the test by name, but null is still
    // returned and the test goes on. Inside a wait use find(), where a miss only means not yet.
    QQuickItem* child(const QString& name) const {
        QQuickItem* found = find(name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }

    // Null when absent, without failing.
    QQuickItem* find(const QString& name) const {
        // The search starts at the window's content item, not at root_, so it also reaches items
        // placed beside the view in the same window. It needs the window that show() makes.
        return vexa_test::findItem(window_->contentItem(), name);
    }

    // Sends a real mouse click to the item's centre, so whatever lies on top there would get it
    // instead. Wait for the layout first if the item may still move. A failed ASSERT leaves only
    // this helper, not the calling test.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        vexa_test::clickCentre(window_.get(), target);
    }

    void writeProc(const fs::path& name, const std::string& text) const {
        // A name may hold a folder, as in "pressure/memory", so the parent is made first; for one
        // that exists this does nothing.
        fs::create_directories((proc_ / name).parent_path());
        vexa_test::writeFile(proc_ / name, text);
    }

    // Reads the titles from the tab control itself, so the tests see what is offered on screen and
    // not what the view model would say. Each call reads afresh, which lets a test compare before
    // and after a language change.
    QStringList tabTitles() const {
        QStringList titles;
        for (const QVariant& option : child("workspaceTabs")->property("options").toList())
            titles << option.toMap().value("title").toString();
        return titles;
    }

    // Declared first because the paths below are built from it in declaration order; for the same
    // reason it is destroyed last, after everything that may still write into it.
    vexa_test::TemporaryDirectory data_;
    fs::path proc_ = data_.path() / "proc";
    // Takes its memory figures from the fixture folder, not from the machine's own /proc, so the
    // tests do not depend on the host.
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry",
                               VexaMemorySources{.procRoot = proc_}};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LumoStudioViewsTest, TabsReadInTheSettingsLanguageAndAClickShowsThatWorkspace) {
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    EXPECT_EQ(tabTitles(), (QStringList{"Chat", "RAG", "Models", "Arena", "MCP"}));
    // The workspace is identified by the object name of the item that is loaded at the moment, not
    // by the selected tab.
    EXPECT_EQ(child("activeWorkspace")->property("item").value<QQuickItem*>()->objectName(),
              "LumoChatWorkspaceView");

    click(child("segment-RAG"));
    // The click has to arrive in the view model as well as swap the workspace, so both are
    // checked.
    EXPECT_EQ(studio_->selectedTab(), LumoStudioTab::ragVault);
    EXPECT_EQ(child("activeWorkspace")->property("item").value<QQuickItem*>()->objectName(),
              "LumoRAGVaultView");

    // Whoever changes the tab, the control follows.
    studio_->setSelectedTab(LumoStudioTab::arena);
    // Counted from zero in the order of the titles: Chat 0, RAG 1, Models 2, Arena 3.
    EXPECT_EQ(child("workspaceTabs")->property("selectedIndex").toInt(), 3);

    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(tabTitles(), (QStringList{"Sohbet", "RAG", "Modeller", "Arena", "MCP"}));
    // New titles must not reset the selection: Arena keeps index 3 although the list of options
    // has changed.
    EXPECT_EQ(child("workspaceTabs")->property("selectedIndex").toInt(), 3);
}

TEST_F(LumoStudioViewsTest, GatewayPillShowsTheBoundPortOnlyWhileRunningAndOpensTheGatewayTab) {
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    QQuickItem* pill = child("gatewayPill");
    EXPECT_FALSE(pill->isVisible());
    // No gap is left where the pill would be: the credits pill starts the group.
    EXPECT_EQ(child("creditsPill")->x(), 0);
    // With no balance to show the amount is empty, and the label alone fills the pill.
    EXPECT_EQ(child("creditsPill")->property("text").toString(), QString());
    EXPECT_EQ(child("creditsPillLabel")->property("text").toString(), "Credits");

    // The port is set before the running flag, so the pill has its text by the time it appears.
    studio_->gateway()->setGatewayBoundPort(11439);
    studio_->gateway()->setGatewayRunning(true);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->property("contentItem").value<QQuickItem*>()->property("text").toString(),
              ":11439");
    // Once laid out again, the gateway pill leads the group.
    VEXA_TRY_VERIFY(child("creditsPill")->x() > 0, vexa_test::kGuiWaitMs);

    // The pill is clicked only after the wait for the new layout; before that its centre could
    // still lie elsewhere.
    click(pill);
    EXPECT_EQ(studio_->selectedTab(), LumoStudioTab::mcpAndGateway);

    studio_->gateway()->setGatewayRunning(false);
    // The bound port is still 11439 here; the running flag alone decides whether the pill shows.
    EXPECT_FALSE(pill->isVisible());
}

TEST_F(LumoStudioViewsTest, SettingsOpenAt840By660AndCloseThroughTheFlag) {
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    QQuickItem* sheet = nullptr;
    click(child("settingsButton"));
    EXPECT_TRUE(studio_->isSettingsPresented());
    // The condition also stores the item: it is evaluated again until the sheet exists, and the
    // next check uses the pointer it left behind.
    VEXA_TRY_VERIFY((sheet = find("LumoSettingsView")) != nullptr, vexa_test::kGuiWaitMs);
    VEXA_TRY_COMPARE(sheet->size(), QSizeF(840, 660), vexa_test::kGuiWaitMs);

    // Escape is a dismissal that clears the flag, before anything inside was clicked.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(studio_->isSettingsPresented());
    // The flag falls at once but the sheet leaves the window later. Without this wait the next
    // search could find the old sheet and pass before the new one opens.
    VEXA_TRY_VERIFY(find("LumoSettingsView") == nullptr, vexa_test::kGuiWaitMs);

    // The flag opens it again, and so does Escape close it; then its own close button.
    studio_->setSettingsPresented(true);
    VEXA_TRY_VERIFY(find("LumoSettingsView") != nullptr, vexa_test::kGuiWaitMs);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(studio_->isSettingsPresented());
    studio_->setSettingsPresented(true);
    VEXA_TRY_VERIFY(find("LumoSettingsView") != nullptr, vexa_test::kGuiWaitMs);
    // The third way out is the sheet's own button, and like Escape it has to clear the flag and
    // not just hide the sheet.
    click(child("settingsCloseButton"));
    EXPECT_FALSE(studio_->isSettingsPresented());
    VEXA_TRY_VERIFY(find("LumoSettingsView") == nullptr, vexa_test::kGuiWaitMs);
}

// The toast never covers what the user types: above the chat's composer (also once it grows
// with a long draft) and the Arena's prompt bar; 22 above the bottom where no band takes input.
TEST_F(LumoStudioViewsTest, AToastKeepsTheInputBandClearAndIsGoneWithinThreeAndAHalfSeconds) {
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    QQuickItem* toast = child("studioToast");
    EXPECT_FALSE(toast->isVisible());
    // Toast and input band may have different parents, so their own y values cannot be compared;
    // both are mapped to the window first.
    const auto top = [&](QQuickItem* item) {
        return item->mapToItem(window_->contentItem(), QPointF(0, 0)).y();
    };
    const auto toastBottom = [&] { return top(toast) + toast->height(); };

    // One row is a tab, the item that takes input there, and a draft to put in the composer. A row
    // without a band expects the toast at its fixed distance from the bottom.
    struct Case {
        const char* tag;
        LumoStudioTab tab;
        const char* band;  // nullptr: none
        std::string draft;
    };
    const Case cases[] = {
        {"chat", LumoStudioTab::chat, "chatComposer", ""},
        {"chat, a long draft", LumoStudioTab::chat, "chatComposer", "1\n2\n3\n4\n5\n6"},
        {"arena", LumoStudioTab::arena, "arenaPromptBar", ""},
        {"vault", LumoStudioTab::ragVault, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Tab and draft are set before the toast is shown, so it is placed against the band of
        // this row. The empty draft of the later rows also clears the long one.
        studio_->setSelectedTab(c.tab);
        studio_->chat()->setComposerText(c.draft);
        studio_->showToast(std::string("Applied template: Summarize"), false);
        VEXA_TRY_VERIFY(toast->isVisible(), vexa_test::kGuiWaitMs);
        EXPECT_EQ(toast->property("message").toString(), "Applied template: Summarize");
        if (c.band == nullptr) {
            // The window is 800 high, so the toast's lower edge rests at 800 - 22 = 778 whatever
            // its own height.
            VEXA_TRY_COMPARE(toastBottom(), 800.0 - 22, vexa_test::kGuiWaitMs);
            continue;
        }
        // A tab's workspace may be loaded after the switch, so the band is looked up again on
        // every try and its pointer is taken only once it is visible.
        VEXA_TRY_VERIFY(find(c.band) != nullptr && find(c.band)->isVisible(),
                        vexa_test::kGuiWaitMs);
        QQuickItem* band = find(c.band);
        if (!c.draft.empty()) {
            // The six lines must have stretched the composer before the toast is measured;
            // otherwise the check could pass against the short composer and prove nothing about
            // growth.
            VEXA_TRY_VERIFY(band->height() > 150, vexa_test::kGuiWaitMs);
        }
        // Waited for, as the toast may still be moving after the band has its final height. The
        // gap is 12, so a band whose top is at 670 puts the toast's lower edge at 658.
        VEXA_TRY_COMPARE(toastBottom(), top(band) - 12, vexa_test::kGuiWaitMs);
        EXPECT_GT(top(toast), child("studioHeader")->height());
    }

    // Shown right after the last row's toast: the same item takes over the new message and the
    // error look at once.
    studio_->showToast(std::string("Could not reach Ollama"), true);
    EXPECT_EQ(toast->property("message").toString(), "Could not reach Ollama");
    EXPECT_TRUE(toast->property("isError").toBool());
    VEXA_TRY_VERIFY(!toast->isVisible(), vexa_test::kGuiWaitMs);
}

// Whether `item` is the kit's toast banner, or a type made of it.
bool isToastBanner(const QQuickItem* item) {
    // Climbs from the item's own type through its base types, so a type derived from the banner
    // counts too.
    for (const QMetaObject* type = item->metaObject(); type != nullptr; type = type->superClass()) {
        // QML types carry a generated suffix after their name in className(), so only the start is
        // compared.
        if (QString(type->className()).startsWith("VexaToastBanner")) return true;
    }
    return false;
}

// The banners drawn at full strength over the studio (toasts and notices), by their texts.
std::vector<std::pair<QString, QRectF>> shownBanners(QQuickItem* root) {
    std::vector<std::pair<QString, QRectF>> shown;
    // A std::function and not a plain lambda, because it has to call itself for the children.
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        // A hidden item ends the search on its branch, as nothing under it is drawn.
        if (!item->isVisible()) return;
        if (isToastBanner(item)) {
            // A banner that is fading in or out has an opacity below 1 and is left out, so the
            // count covers settled banners only.
            if (item->opacity() == 1)
                shown.emplace_back(item->property("message").toString(),
                                   item->mapRectToScene(item->boundingRect()));
            // Stops at a banner whether or not it was counted, so nothing inside it can be listed
            // a second time.
            return;
        }
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(root);
    return shown;
}

// A launch that hands over a folder and a path that names nothing: the run's report comes a
// moment after the path is told to be left out, and neither takes the other's place.
TEST_F(LumoStudioViewsTest, ALeftOutPathStaysReadableBesideTheRunsReport) {
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    // canonical() resolves links and throws for a path that does not exist. It is therefore
    // applied to the temporary folder, and the name is added afterwards, which also works for the
    // missing path below.
    const fs::path folder = fs::canonical(data_.path()) / "docs";
    vexa_test::writeFile(folder / "notes.txt", "notes");
    const fs::path missing = fs::canonical(data_.path()) / "no-such-folder";
    // Both paths go in with one call, as a launch would pass them; the good folder must be indexed
    // although the other one is refused.
    studio_->openURLs({QUrl::fromLocalFile(QString::fromStdString(folder.native())),
                       QUrl::fromLocalFile(QString::fromStdString(missing.native()))});

    const QString leftOut = QString::fromStdString("Not indexed: '" + missing.native() +
                                                   "' is not an existing folder or file.");
    // One small file makes one updated entry and one chunk, and 'docs' is the folder's last name
    // without its path.
    const QString report = "Indexed 'docs': 1 updated, 0 unchanged, 1 chunks";
    const qreal header = child("studioHeader")->height();
    const QRectF belowHeader(0, header, 1260, 800 - header);
    // Both shown, apart, below the header and inside the window, once they have come to rest.
    const auto bothReadable = [&] {
        const auto shown = shownBanners(window_->contentItem());
        // Anything but two settled banners means not yet: one may still be missing or fading in,
        // so the wait tries again.
        if (shown.size() != 2) return false;
        const auto& [first, firstBox] = shown[0];
        const auto& [second, secondBox] = shown[1];
        // Compared as a set because the order in which the banners are found does not matter, only
        // that both texts are there. The boxes must not overlap and must lie wholly in the area
        // under the header.
        return std::set<QString>{first, second} == std::set<QString>{leftOut, report} &&
               !firstBox.intersects(secondBox) && belowHeader.contains(firstBox) &&
               belowHeader.contains(secondBox);
    };
    VEXA_TRY_VERIFY(bothReadable(), vexa_test::kGuiWaitMs);
    // Each leaves in its time.
    VEXA_TRY_VERIFY(shownBanners(window_->contentItem()).empty(), vexa_test::kGuiWaitMs);
}

// What a screen reader announces for the item.
QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    // An item without an accessible interface gives an empty name, so the comparison fails with a
    // readable message and nothing is dereferenced.
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

TEST_F(LumoStudioViewsTest, ALinksIndexQuestionNamesThePathAndOnlyIndexIndexes) {
    // Controls name themselves from their text once a screen reader is there.
    QAccessible::setActive(true);
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    EXPECT_EQ(find("indexLinkTitle"), nullptr) << "the dialog is built before any link asks";
    const fs::path folder = fs::canonical(data_.path()) / "linked-docs";
    vexa_test::writeFile(folder / "notes.txt", "notes");

    // Asking only opens the question: the checks after Cancel and Escape show that no indexing
    // runs until Index is clicked.
    studio_->indexLinkPrompt()->ask(folder);
    QQuickItem* title = nullptr;
    VEXA_TRY_VERIFY((title = find("indexLinkTitle")) != nullptr && title->isVisible(),
                    vexa_test::kGuiWaitMs);
    // A button is clicked where it is drawn: inside the dialog's box, once that is laid out.
    const auto clickInDialog = [&](const QString& name) {
        QQuickItem* button = child(name);
        QQuickItem* box = child("indexLinkBox");
        // The box must have a width and enclose the button before the click is sent; until then
        // the button's centre may lie where it is not going to stay.
        VEXA_TRY_VERIFY(
            box->width() > 0 && box->mapRectToScene(box->boundingRect())
                                    .contains(button->mapRectToScene(button->boundingRect())),
            vexa_test::kGuiWaitMs);
        click(button);
    };
    EXPECT_EQ(title->property("text").toString(), "Index this folder?");
    QQuickItem* path = child("indexLinkPath");
    EXPECT_EQ(path->property("text").toString(), QString::fromStdString(folder.native()));
    // A folder name may contain characters that look like markup; as plain text the path reads
    // exactly as it is on disk.
    EXPECT_EQ(path->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(accessibleName(child("indexLinkCancel")), "Cancel");
    EXPECT_EQ(accessibleName(child("indexLinkIndex")), "Index");

    // Cancel drops it; nothing is read.
    clickInDialog("indexLinkCancel");
    EXPECT_FALSE(studio_->indexLinkPrompt()->isShown());
    // The prompt's state changes at once while the dialog takes a moment to disappear, so the
    // second is waited for. The dialog is hidden, not rebuilt: the same title item serves the
    // later questions.
    VEXA_TRY_VERIFY(!title->isVisible(), vexa_test::kGuiWaitMs);
    EXPECT_FALSE(studio_->vault()->isIndexingRAG());

    // Escape is a Cancel too.
    studio_->indexLinkPrompt()->ask(folder);
    VEXA_TRY_VERIFY(title->isVisible(), vexa_test::kGuiWaitMs);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(studio_->indexLinkPrompt()->isShown());
    VEXA_TRY_VERIFY(!title->isVisible(), vexa_test::kGuiWaitMs);
    EXPECT_FALSE(studio_->vault()->isIndexingRAG());

    studio_->settings()->setLanguage("tr");
    // Asks about a file this time, and the title must say so: the wording depends on what the path
    // points to as well as on the language.
    studio_->indexLinkPrompt()->ask(folder / "notes.txt");
    VEXA_TRY_VERIFY(title->isVisible(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(title->property("text").toString(), "Bu dosya indekslensin mi?");
    EXPECT_EQ(accessibleName(child("indexLinkCancel")), "İptal");
    EXPECT_EQ(accessibleName(child("indexLinkIndex")), "İndeksle");
    // A run of one small file can be over before the click returns: it is seen starting.
    QSignalSpy indexing(studio_->vault(), &LumoStudioVault::indexingChanged);
    clickInDialog("indexLinkIndex");
    EXPECT_FALSE(studio_->indexLinkPrompt()->isShown());
    // At least one change and not exactly one, as the end of the run may already have been
    // signalled too.
    EXPECT_GE(indexing.count(), 1);
    VEXA_TRY_VERIFY(!title->isVisible(), vexa_test::kGuiWaitMs);
    // The earlier refusals left nothing behind: after three questions and one Index there is a
    // single collection.
    VEXA_TRY_VERIFY(studio_->vault()->ragCollections().size() == 1, vexa_test::kGuiWaitMs);
}

TEST_F(LumoStudioViewsTest, ADataFileNoticeStaysUntilDismissedAndTheWorkspaceMakesRoom) {
    // Controls name themselves from their text once a screen reader is there.
    QAccessible::setActive(true);
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    QQuickItem* banner = child("dataFileNoticeBanner");
    QQuickItem* workspace = child("activeWorkspace");
    EXPECT_FALSE(banner->isVisible());
    // Taken while no notice shows; the later checks measure against this height.
    const qreal fullHeight = workspace->height();

    const fs::path file = data_.path() / "VexaLumo" / "conversations.json";
    // A reason long enough to wrap: the notice's height comes from its laid-out lines.
    const std::string reason = "Cannot replace <b>it</b>; " + std::string(40, 'x') + " " +
                               std::string(200, 'y') + " " + std::string(40, 'z');
    studio_->dataNotices()->raise(
        {.kind = LumoDataFileNotice::Kind::unsaved, .file = file, .reason = reason});
    // Under the header's hairline, the workspace under it.
    const qreal top = child("studioHeader")->height() + 1;
    VEXA_TRY_VERIFY(banner->isVisible() && banner->y() == top && banner->height() > 0,
                    vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("dataFileNoticeTitle")->property("text").toString(),
              "VexaLumo could not read or save some of your data");
    QQuickItem* line = child("dataFileNoticeLine0");
    EXPECT_TRUE(line->property("text").toString().contains("<b>it</b>"));
    EXPECT_EQ(line->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(accessibleName(child("dataFileNoticeDismiss")), "Dismiss");
    // The workspace loses exactly the height the notice takes and starts that much lower, so its
    // bottom edge stays where it was.
    VEXA_TRY_COMPARE(workspace->height(), fullHeight - banner->height(), vexa_test::kGuiWaitMs);
    VEXA_TRY_COMPARE(workspace->y(), top + banner->height(), vexa_test::kGuiWaitMs);

    // It outlives any toast.
    studio_->showToast(std::string("Model ready: x"), false);
    // Both halves are needed: the toast must have been seen before its absence proves that it came
    // and went.
    VEXA_TRY_VERIFY(child("studioToast")->isVisible(), vexa_test::kGuiWaitMs);
    VEXA_TRY_VERIFY(!child("studioToast")->isVisible(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(banner->isVisible());

    studio_->dataNotices()->raise({.kind = LumoDataFileNotice::Kind::unreadable,
                                   .file = data_.path() / "VexaLumo" / "settings.json",
                                   .reason = "Cannot read it"});
    VEXA_TRY_VERIFY(find("dataFileNoticeLine1") != nullptr, vexa_test::kGuiWaitMs);
    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(accessibleName(child("dataFileNoticeDismiss")), "Kapat");
    // Notices already on screen change language too: the text is made from the kind of notice, not
    // fixed when it was raised.
    EXPECT_TRUE(child("dataFileNoticeLine1")->property("text").toString().contains("okunamadı"));

    // Clicked where it is drawn, inside the notice.
    QQuickItem* dismiss = child("dataFileNoticeDismiss");
    // The second line makes the notice taller and can shift the button, so the layout is waited
    // for again before the click.
    VEXA_TRY_VERIFY(banner->mapRectToScene(banner->boundingRect())
                        .contains(dismiss->mapRectToScene(dismiss->boundingRect())),
                    vexa_test::kGuiWaitMs);
    click(child("dataFileNoticeDismiss"));
    // One click clears both notices, and the workspace then gets its full height back.
    EXPECT_FALSE(studio_->dataNotices()->isShown());
    VEXA_TRY_VERIFY(!banner->isVisible(), vexa_test::kGuiWaitMs);
    VEXA_TRY_COMPARE(workspace->height(), fullHeight, vexa_test::kGuiWaitMs);
}

TEST_F(LumoStudioViewsTest, PopoverListsFourChatsPinnedFirstAndOpensOneInTheChatWorkspace) {
    LumoStudioConversations& conversations = *studio_->conversations();
    // Made first, so by age it would come last of the five chats and fall off a list of four. Only
    // the pin can bring it to the top.
    const std::string oldest = conversations.createNewConversation(std::nullopt, std::nullopt).id;
    conversations.renameConversation(QString::fromStdString(oldest), "Pinned and old");
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(2);  // each newer by the clock
        conversations.createNewConversation(std::nullopt, std::nullopt);
    }
    conversations.togglePinConversation(QString::fromStdString(oldest));
    // Starts away from the chat tab, so that opening a recent chat visibly has to switch to it.
    studio_->setSelectedTab(LumoStudioTab::arena);

    QQuickItem* popover = show("MenuBarLumoPopoverView", {320, 452});
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), 320);
    VEXA_TRY_VERIFY(find("recentChat-3") != nullptr, vexa_test::kGuiWaitMs);
    // Five chats exist but rows 0 to 3 are the whole list, so a row 4 must not be there.
    EXPECT_EQ(find("recentChat-4"), nullptr);
    QQuickItem* first = child("recentChat-0");
    EXPECT_EQ(first->property("title").toString(), "Pinned and old");

    // The signal is named by text because it belongs to the QML type; the QQuickItem pointer
    // offers no C++ member to connect to.
    QSignalSpy openStudio(popover, SIGNAL(openStudioRequested()));
    click(first);
    EXPECT_EQ(openStudio.count(), 1);
    EXPECT_EQ(conversations.selectedConversationID(), oldest);
    EXPECT_EQ(studio_->selectedTab(), LumoStudioTab::chat);

    // The sidebar's search narrows the popover too.
    conversations.setSidebarSearchQuery("PINNED");
    VEXA_TRY_VERIFY(find("recentChat-1") == nullptr, vexa_test::kGuiWaitMs);
    EXPECT_NE(find("recentChat-0"), nullptr);
}

TEST_F(LumoStudioViewsTest, PopoverStatusFollowsTheViewModel) {
    QQuickItem* popover = show("MenuBarLumoPopoverView", {320, 452});
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(child("reachabilityPill")->property("text").toString(), "Offline");
    EXPECT_EQ(child("selectedModel")->property("text").toString(),
              QString::fromStdString(studio_->settingsRecord().selectedModel));
    EXPECT_EQ(child("knowledgeBaseCounts")->property("text").toString(), "RAG: 0 · 0 ch");
    EXPECT_EQ(child("popoverGatewayButton")->property("text").toString(), "Gateway");

    // The popover only asks for the quick question by a signal; opening it is left to whoever
    // listens.
    QSignalSpy toggleQuickAsk(popover, SIGNAL(quickAskRequested()));
    click(child("popoverQuickAskButton"));
    EXPECT_EQ(toggleQuickAsk.count(), 1);

    studio_->gateway()->setGatewayBoundPort(11439);
    studio_->gateway()->setGatewayRunning(true);
    EXPECT_EQ(child("popoverGatewayButton")->property("text").toString(), ":11439");
    EXPECT_TRUE(child("popoverGatewayButton")->property("isActive").toBool());

    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(child("reachabilityPill")->property("text").toString(), "Kapalı");
    studio_->gateway()->setGatewayRunning(false);
    // The button falls back to its label, now in Turkish, although the bound port is still set.
    EXPECT_EQ(child("popoverGatewayButton")->property("text").toString(), "Geçit");

    // The marker stays on the bar whatever the budget.
    QQuickItem* bar = child("memoryBar");
    QQuickItem* marker = child("budgetMarker");
    // x plus 0.75 is the point of the marker that stands for the budget. It stays at least 2 from
    // either end of the bar; the 1e-9 only absorbs rounding.
    EXPECT_GE(marker->x() + 0.75, 2 - 1e-9);
    EXPECT_LE(marker->x() + 0.75, bar->width() - 2 + 1e-9);
    // Even very little memory in use stays visible: the filled part is never under 2 percent,
    // which is 6 on a bar 300 wide.
    EXPECT_GE(child("usedBar")->width(), bar->width() * 0.02 - 1e-9);
}

TEST_F(LumoStudioViewsTest, PopoverBudgetMarkerMovesWithTheBudgetUnderMemoryPressure) {
    ASSERT_NE(show("MenuBarLumoPopoverView", {320, 452}), nullptr);
    QQuickItem* bar = child("memoryBar");
    const double width = bar->width();
    ASSERT_GT(width, 100);
    // The cast comes before the division; with whole numbers a budget below the total would give a
    // share of 0.
    const auto budgetShare = [&] {
        return static_cast<double>(studio_->models()->memorySnapshot().safeModelBudgetBytes) /
               studio_->models()->memorySnapshot().physicalTotalBytes;
    };
    const double budget = budgetShare();
    ASSERT_GT(budget, 0);
    EXPECT_NEAR(child("budgetZone")->width(), budget * width, 0.01);
    // Zone and marker follow the same share: a budget of half the total on a bar 280 wide puts
    // both at 140.
    EXPECT_NEAR(child("budgetMarker")->x() + 0.75, budget * width, 0.01);

    // Pressure lowers the budget: the zone and its marker move together.
    writeProc("pressure/memory",
              "some avg10=20.00 avg60=0.00 avg300=0.00 total=0\n"
              "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    // The pressure file is written first, since the refresh reads the fixture in the background
    // and its result is waited for.
    studio_->models()->refreshMemorySnapshotInBackground();
    VEXA_TRY_VERIFY(studio_->models()->memorySnapshot().pressureLevel == "warning",
                    vexa_test::kGuiWaitMs);
    const double lowered = budgetShare();
    // Guards the checks below: if the budget had not fallen, the old positions would still satisfy
    // them.
    ASSERT_LT(lowered, budget);
    VEXA_TRY_VERIFY(std::abs(child("budgetZone")->width() - lowered * width) < 0.01,
                    vexa_test::kGuiWaitMs);
    EXPECT_NEAR(child("budgetMarker")->x() + 0.75, lowered * width, 0.01);
}

TEST_F(LumoStudioViewsTest, PopoverGatewayButtonStartsAndStopsTheLoopbackPort) {
    // Port 0 lets the system pick, so parallel runs do not collide; the real number has to be read
    // back from the gateway.
    studio_->settings()->setGatewayPort(0);  // any free port
    ASSERT_NE(show("MenuBarLumoPopoverView", {320, 452}), nullptr);
    QQuickItem* button = child("popoverGatewayButton");

    click(button);
    VEXA_TRY_VERIFY(studio_->gateway()->isGatewayRunning(), vexa_test::kGuiWaitMs);
    const int port = studio_->gateway()->gatewayBoundPort();
    EXPECT_GT(port, 0);
    EXPECT_EQ(button->property("text").toString(), ":" + QString::number(port));
    // The button also updates the stored setting, not only the running gateway, and switching off
    // takes it back below.
    EXPECT_TRUE(studio_->settingsRecord().gatewayEnabled);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    // A real connection proves that the port is listening, which the view model's flag alone would
    // not.
    EXPECT_TRUE(probe.waitForConnected(2000));
    // Drops the connection at once so that the same socket can be used for the second try.
    probe.abort();

    click(button);
    VEXA_TRY_VERIFY(!studio_->gateway()->isGatewayRunning(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(button->property("text").toString(), "Gateway");
    EXPECT_FALSE(studio_->settingsRecord().gatewayEnabled);
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    // The port just used must refuse now: stopping has to close the listener, not merely change
    // the button.
    EXPECT_FALSE(probe.waitForConnected(500));
}

}  // namespace
