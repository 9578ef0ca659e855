// The models tab with the real view model, offscreen: the memory card over fixture /proc figures,
// the hardware monitor's status file and a runtime on the PATH; the installed models of the
// scripted runtime with Select and delete; the catalog's fit per context length, categories and
// search; and downloads with their progress, cancel and failure.
#include <unistd.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "LumoStudioTestSupport.hpp"
#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaLumoApp/Views/LumoModelsHubView/LumoModelsHub.hpp"

namespace {

using namespace lumo_studio_test;
namespace fs = std::filesystem;

// These tests load the hub's QML into an offscreen window and drive it by clicks and keys, then
// read back what the items show. A test first sets up its world (settings or a scripted runtime,
// fixture files, a monitor status), then calls show, which starts the studio if needed, provides
// it to the QML and finds the hub object. The studio works in the background, so most results are
// awaited through waitFor, while direct checks after a click assert an immediate effect. Answers
// scripted as an array are served in turn, which is how a list changes between two requests.
Json ollamaTags(const std::vector<std::string>& names) {
    Json models = Json::array();
    for (const std::string& name : names)
        models.push_back({{"name", name}, {"size", 5'200'000'000LL}});
    return Json{{"body", {{"models", models}}}};
}

// The /api/ps answer with no model in memory, which makes the installed rows read "On disk".
const Json kNoneLoaded{{"body", {{"models", Json::array()}}}};

// Waits generously for `condition`; a gtest assertion reports the timeout.
template <class Condition>
bool waitFor(Condition condition) {
    // qWaitFor keeps processing events while it waits. A plain sleep would block the main thread,
    // and the queued results and redraws waited for here would not arrive.
    return QTest::qWaitFor(condition, vexa_test::kGuiWaitMs);
}

// Holds the studio, the QML engine, the item tree and its window for one test. StudioTest supplies
// the data folder, the settings, the telemetry bus and the scripted runtime.
class LumoModelsHubViewTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        // A skip in the base class returns from its own SetUp alone, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The default machine: 32 GB with 16 GB available, hence "16.00 GB (50%)" used. A test
        // that needs other figures writes them again before the studio starts.
        writeMeminfo(32'000'000'000, 16'000'000'000);
    }

    void TearDown() override {
        // Takes the tree out of the window before the window goes, because root_ owns it and
        // destroys it next. The items go before the engine that made them, and the studio goes
        // last, since the QML reads from it. The check covers tests that ended before show built a
        // tree.
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
        // The environment belongs to the whole process, so a changed PATH would otherwise reach
        // the tests that follow.
        if (savedPath_) setenv("PATH", savedPath_->c_str(), 1);
    }

    // The kernel's figures the studio's bus reads, in bytes (meminfo counts in KiB).
    void writeMeminfo(std::int64_t total, std::int64_t available) {
        fs::create_directories(proc_);
        // The division drops the part below one KiB: 12,100,000,000 bytes are written as
        // 11,816,406 kB, which is 256 bytes less. A check on a derived figure needs that much
        // tolerance.
        vexa_test::writeFile(proc_ / "meminfo",
                             "MemTotal: " + std::to_string(total / 1024) +
                                 " kB\nMemFree: " + std::to_string(available / 1024) +
                                 " kB\nMemAvailable: " + std::to_string(available / 1024) +
                                 " kB\n");
        // The header without entries describes a machine that has no swap.
        vexa_test::writeFile(proc_ / "swaps", "Filename Type Size Used Priority\n");
    }

    // Puts an executable `ollama` first on the PATH.
    void fakeOllamaOnPath() {
        const fs::path folder = data_.path() / "bin";
        fs::create_directories(folder);
        vexa_test::writeFile(folder / "ollama", "#!/bin/sh\nexit 0\n");
        // A search along the PATH accepts executable files, so the script needs its execute bit.
        fs::permissions(folder / "ollama", fs::perms::owner_all);
        // Copies the old value before setenv, which may invalidate the pointer that getenv
        // returned.
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The old folders stay behind the new one, so other programs are still found.
        setenv("PATH", (folder.string() + ":" + *savedPath_).c_str(), 1);
    }

    // Writes the monitor's status as if it were `age` old: 0 seconds is shown on the card, 120
    // seconds counts as stale. The readings 37.4 and 61.6 appear there as 37% and 62°C.
    void publishMonitorStatus(std::chrono::seconds age) {
        ReriDevevLiveStatus status;
        status.timestamp =
            std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) - age;
        status.senderPID = static_cast<std::int32_t>(::getpid());
        status.gpuTotalPercent = 37.4;
        status.cpuTempCelsius = 61.6;
        bus_.publishPulseStatus(status);
    }

    // No models installed; a download that only a cancel ends.
    void startRuntimeWithSlowPull() {
        // A minute between the events holds the stream at "pulling manifest", so the download is
        // still running when a test clicks Cancel.
        const Json slow{
            {"kind", "ndjson"},
            {"events", Json::array({{{"status", "pulling manifest"}}, {{"status", "success"}}})},
            {"interval_ms", 60'000}};
        startRuntime(routes({{"GET /api/tags", ollamaTags({})},
                             {"GET /api/ps", kNoneLoaded},
                             {"POST /api/pull", slow}}));
    }

    // The studio over the fixture figures, once its start-up listing has ended.
    void startStudio() {
        // The bus reads its status from the directory publishMonitorStatus writes to and its
        // memory figures from proc_, so a test controls both by writing files.
        auto studio = std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = dataFolder(),
            .telemetryBus =
                VexaSuiteTelemetryBus(bus_.baseDirectory(), VexaMemorySources{.procRoot = proc_}),
            .logger = &logger_});
        waitForData(*studio);
        // Ending the first listing here lets a test count on an idle refresh button and on the
        // first scripted answer being used up.
        ASSERT_TRUE(waitFor([&] { return !studio->models()->isRefreshingModels(); }));
        studio_ = std::move(studio);
    }

    // The tab alone, or `body` (the studio window's content, say).
    QQuickItem* show(QSize size = {1100, 2600}, const QString& body = "LumoModelsHubView {}") {
        // A test may call startStudio itself to check or change something before the tab appears;
        // the running studio is then kept.
        if (!studio_) startStudio();
        // Has to come before the component is created, because the QML takes its values from this
        // singleton as soon as it is built.
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
        QQmlComponent component(engine_.get());
        component.setData(("import QtQuick\nimport VexaLumo\n" + body).toUtf8(), QUrl());
        // Broken QML, or a root that is not an item, leaves this null, and the error text is then
        // reported. Otherwise root_ owns the whole tree.
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_NE(root_, nullptr) << component.errorString().toStdString();
        if (!root_) return nullptr;
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(size);
        // This sets the visual parent and passes no ownership, which is why TearDown can release
        // root_ on its own.
        root_->setParentItem(window_->contentItem());
        root_->setSize(size);
        window_->show();
        // Clicks and hovering need a window that is on show, offscreen included.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        EXPECT_TRUE(vexa_test::waitForFirstWorkspace(window_->contentItem()));
        // The hub belongs to the item tree. When the tab is closed it is destroyed and this
        // pointer must be looked up again.
        hub_ = root_->findChild<LumoModelsHub*>();
        EXPECT_NE(hub_, nullptr);
        return root_.get();
    }

    // Returns null without a complaint, which suits conditions that wait for an item to appear or
    // to vanish. Use child where the item must exist.
    QQuickItem* find(const QString& name, QQuickItem* within = nullptr) const {
        return vexa_test::findItem(within ? within : window_->contentItem(), name);
    }
    // Reports a missing item as a failure but still returns null. The helpers text and click cope
    // with that; reading a property from the result directly does not.
    QQuickItem* child(const QString& name, QQuickItem* within = nullptr) const {
        QQuickItem* found = find(name, within);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }
    // `name` inside the item named `within`, or anywhere when that is empty.
    QQuickItem* childWithin(const QString& within, const QString& name) const {
        return child(name, within.isEmpty() ? nullptr : child(within));
    }
    static QString text(QQuickItem* item) { return item ? item->property("text").toString() : ""; }
    // A pill's or stat's shown text.
    QString textOf(const QString& name, const QString& part, QQuickItem* within = nullptr) const {
        // Looks for the part inside the named item, because every pill and stat uses the same
        // inner names, such as "statusPillText".
        return text(child(part, child(name, within)));
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        // The click goes to a position in the window, so for a hidden item it would land on
        // whatever is drawn there. The assertion ends this helper, not the test that called it.
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        vexa_test::clickCentre(window_.get(), target);
    }
    QString toast() const { return studio_->toastMessageValue().toString(); }
    // The entry cards the grid shows.
    int shownEntries() const {
        int count = 0;
        // The grid can have children that are not cards, so the name prefix picks out the cards,
        // and hidden ones are left out.
        for (QQuickItem* item : child("catalogGrid")->childItems())
            count += item->objectName().startsWith("catalogEntry-") && item->isVisible() ? 1 : 0;
        return count;
    }

    // From now on, each change of the pull block as drawn: "status | bytes | fraction".
    void recordPullBlock() {
        // Reads the drawn items at every change instead of polling, so a short-lived state is not
        // missed between two looks. With hub_ as the context the connection ends with the hub.
        QObject::connect(hub_, &LumoModelsHub::changed, hub_, [this] {
            if (!child("pullProgressBlock")->isVisible()) return;
            const QString state =
                text(child("pullStatus")) + " | " + text(child("pullBytes")) + " | " +
                QString::number(child("pullProgressBar")->property("value").toDouble());
            // The signal also fires for changes that leave the block alone, so a state equal to
            // the last one is dropped.
            if (pullBlockStates_.isEmpty() || pullBlockStates_.back() != state)
                pullBlockStates_.append(state);
        });
    }

    // From now on, every toast shown, in order.
    void recordToasts() {
        QObject::connect(studio_.get(), &LumoStudioViewModel::toastChanged, studio_.get(), [this] {
            // An empty toast means that the message was taken down, which is not recorded.
            // Repeated messages are kept.
            if (!toast().isEmpty()) toasts_.append(toast());
        });
    }

    fs::path proc_ = data_.path() / "proc";
    QStringList pullBlockStates_;
    QStringList toasts_;
    std::optional<std::string> savedPath_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
    // Not owned: it points into the tree under root_ and is set by show.
    LumoModelsHub* hub_ = nullptr;
};

TEST_F(LumoModelsHubViewTest, TheMemoryCardDrawsTheFixtureFiguresTheMonitorAndTheRuntimes) {
    saveSettings();
    fakeOllamaOnPath();
    startStudio();
    // No status has been published yet, so the first picture has no temperature. The pill awaited
    // below can then come from nothing but the new picture that show causes.
    EXPECT_FALSE(studio_->models()->memorySnapshot().cpuTempCelsius);
    // Showing the tab takes a new picture, off the main thread, with the monitor's figures.
    publishMonitorStatus(std::chrono::seconds(0));
    show();
    ASSERT_TRUE(waitFor([&] { return find("temperaturePill")->isVisible(); }));
    EXPECT_EQ(textOf("temperaturePill", "statusPillText"), "ReriDevev 62°C");
    EXPECT_TRUE(child("gpuFigure")->isVisible());
    EXPECT_EQ(textOf("gpuFigure", "statValue"), "37%");
    EXPECT_EQ(textOf("usedFigure", "statValue"), "16.00 GB (50%)");
    EXPECT_EQ(textOf("totalFigure", "statValue"), "32.00 GB");

    QQuickItem* bar = child("memoryBar");
    const double w = bar->width();
    // With a bar of no width all the shares below would be 0 and match without proving anything.
    ASSERT_GT(w, 100);
    // Taken from the studio's own snapshot, so the test checks the drawing against the budget and
    // repeats no formula for it.
    const double budget = studio_->models()->memorySnapshot().safeModelBudgetBytes / 32e9;
    EXPECT_NEAR(child("usedBar", bar)->width(), 0.5 * w, 0.01);
    EXPECT_NEAR(child("budgetBand", bar)->width(), budget * w, 0.01);
    // x is the left edge of the marker, and the budget falls one point to the right of it.
    EXPECT_NEAR(child("budgetMarker", bar)->x() + 1, budget * w, 0.01);

    // Memory pressure lowers the budget: the band and the marker move together.
    fs::create_directories(proc_ / "pressure");
    // The kernel's pressure format: "some" with avg10 at 20 means that tasks waited for memory
    // during 20 % of the last ten seconds. Here that turns the level into "warning".
    vexa_test::writeFile(proc_ / "pressure" / "memory",
                         "some avg10=20.00 avg60=0.00 avg300=0.00 total=0\n"
                         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    studio_->models()->refreshMemorySnapshotInBackground();
    ASSERT_TRUE(
        waitFor([&] { return studio_->models()->memorySnapshot().pressureLevel == "warning"; }));
    const double lowered = studio_->models()->memorySnapshot().safeModelBudgetBytes / 32e9;
    // The checks that follow would pass on an unmoved band if the budget had stayed the same.
    ASSERT_LT(lowered, budget);
    // The snapshot can change before the items are laid out again, so the band is awaited; the
    // marker has to be in place at the same moment.
    ASSERT_TRUE(
        waitFor([&] { return std::abs(child("budgetBand", bar)->width() - lowered * w) < 0.01; }));
    EXPECT_NEAR(child("budgetMarker", bar)->x() + 1, lowered * w, 0.01);
    EXPECT_EQ(child("memoryCard")->property("pressureColor").value<QColor>(),
              toQColor(VexaGlassTokens::warning));

    QQuickItem* ollama = child("runtimeChip-ollama");
    EXPECT_EQ(child("runtimeDot", ollama)->property("color").value<QColor>(),
              toQColor(VexaGlassTokens::success));
    const QString path = QString::fromStdString((data_.path() / "bin" / "ollama").string());
    EXPECT_EQ(ollama->property("chip").value<LumoRuntimeChipItem>().toolTip, path);
    // Hovering the chip shows its path, as plain text.
    QObject* toolTip = ollama->findChild<QObject*>("runtimeToolTip");
    ASSERT_NE(toolTip, nullptr);
    // The point lies just inside the chip's corner. The tool tip is awaited, as it need not open
    // with the first movement.
    QTest::mouseMove(window_.get(), ollama->mapToScene(QPointF(5, 5)).toPoint());
    ASSERT_TRUE(waitFor([&] { return toolTip->property("visible").toBool(); }));
    EXPECT_EQ(toolTip->property("text").toString(), path);
    auto* toolTipText = toolTip->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(toolTipText, nullptr);
    // Plain text shows a path as it is, even when it contains characters that could be read as
    // markup.
    EXPECT_EQ(toolTipText->property("textFormat").toInt(), Qt::PlainText);

    // A stale status shows nothing of the monitor.
    publishMonitorStatus(std::chrono::seconds(120));
    // An older status file changes nothing on the card by itself; the next picture has to read it.
    studio_->models()->refreshMemorySnapshotInBackground();
    ASSERT_TRUE(waitFor([&] { return !find("temperaturePill")->isVisible(); }));
    EXPECT_FALSE(child("gpuFigure")->isVisible());
}

TEST_F(LumoModelsHubViewTest,
       OneExactNameIsActiveSelectMovesItAndTheTrashDeletesThroughTheRuntime) {
    // Start-up receives both names, and the listing after the deletion just "qwen3:8b". The names
    // differ in case alone, so a comparison that ignores case would mark two rows as active.
    startRuntime(routes({{"GET /api/tags", Json::array({ollamaTags({"qwen3:8b", "Qwen3:8B"}),
                                                        ollamaTags({"qwen3:8b"})})},
                         {"GET /api/ps", kNoneLoaded},
                         {"DELETE /api/delete", Json{{"body", Json::object()}}}}),
                 [](LumoSettings& settings) { settings.selectedModel = "qwen3:8b"; });
    show();
    ASSERT_TRUE(waitFor([&] { return find("installedRow-Qwen3:8B") != nullptr; }));
    EXPECT_EQ(textOf("connectionPill", "statusPillText"), "Connected");
    QQuickItem* exact = child("installedRow-qwen3:8b");
    QQuickItem* other = child("installedRow-Qwen3:8B");
    EXPECT_TRUE(child("activePill", exact)->isVisible());
    EXPECT_FALSE(child("selectButton", exact)->isVisible());
    EXPECT_FALSE(child("activePill", other)->isVisible());
    EXPECT_TRUE(child("selectButton", other)->isVisible());
    EXPECT_FALSE(child("installedEmptyText")->isVisible());

    // Starts after start-up, so the list at the end holds nothing but the two messages caused by
    // the clicks.
    recordToasts();
    click(child("selectButton", other));
    EXPECT_EQ(studio_->settingsRecord().selectedModel, "Qwen3:8B");
    EXPECT_EQ(toast(), "Active model: Qwen3:8B");
    ASSERT_TRUE(waitFor([&] { return child("activePill", other)->isVisible(); }));
    EXPECT_FALSE(child("activePill", exact)->isVisible());

    click(child("deleteButton", other));
    ASSERT_TRUE(waitFor([&] { return requestsTo("/api/delete").size() == 1; }));
    // The runtime must receive the name exactly as listed; in lower case it would name the other
    // model.
    EXPECT_EQ(body(requestsTo("/api/delete").front()).at("name"), "Qwen3:8B");
    ASSERT_TRUE(waitFor([&] { return toast() == QString("Removed Qwen3:8B"); }))
        << toast().toStdString();
    // The row goes when the second listing arrives, which can be after the toast, so it is awaited
    // separately. The items found inside it must not be used from here on.
    ASSERT_TRUE(waitFor([&] { return find("installedRow-Qwen3:8B") == nullptr; }));
    // The list was refreshed silently: no model count follows the removal.
    EXPECT_EQ(toasts_, (QStringList{"Active model: Qwen3:8B", "Removed Qwen3:8B"}));
}

TEST_F(LumoModelsHubViewTest, WithTheRuntimeDownTheCardSaysOfflineAndNamesTheEndpoint) {
    saveSettings();
    show();
    EXPECT_EQ(textOf("connectionPill", "statusPillText"), "Offline");
    QQuickItem* empty = child("installedEmptyText");
    EXPECT_TRUE(empty->isVisible());
    // Read from the settings, so the expected sentence follows whatever endpoint the fixture
    // saved.
    const std::string endpoint = studio_->settingsRecord().endpoint(LumoProviderKind::ollama);
    EXPECT_EQ(text(empty).toStdString(),
              "No local models detected at " + endpoint +
                  ". Start Ollama / MLX Server / LM Studio or pull a model from the Local "
                  "Catalog below.");
    EXPECT_FALSE(child("installedModelList")->isVisible());
}

TEST_F(LumoModelsHubViewTest, TheContextLengthMovesTheEstimateAndTheFitOfAnEntry) {
    // A 12.1 GB machine: the safe budget is 8.1 GB.
    writeMeminfo(12'100'000'000, 6'000'000'000);
    saveSettings();
    show();
    ASSERT_TRUE(waitFor([&] {
        // The budget is compared within 2,000 bytes, because writing the total in KiB has cut off
        // 256 of them.
        return std::llabs(studio_->models()->memorySnapshot().safeModelBudgetBytes -
                          8'100'000'000LL) < 2'000;
    }));
    struct Case {
        QString segment, estimate, verdict;
    };
    // 8K comes last because it is selected at the start: clicked first, it would change nothing.
    // The budget of 8.1 GB lies just below the 8.18 GB of the 32K estimate.
    const Case cases[] = {
        {"segment-16K", "Est. RAM: 6.90 GB", "Tight Fit"},
        {"segment-32K", "Est. RAM: 8.18 GB", "Exceeds RAM"},
        {"segment-8K", "Est. RAM: 6.26 GB", "Comfortable Fit"},
    };
    QQuickItem* entry = child("catalogEntry-qwen3-8b");
    EXPECT_EQ(text(child("entryEstimate", entry)), "Est. RAM: 6.26 GB");
    for (const Case& c : cases) {
        click(child(c.segment, child("contextLengths")));
        ASSERT_TRUE(waitFor([&] { return text(child("entryEstimate", entry)) == c.estimate; }))
            << text(child("entryEstimate", entry)).toStdString();
        // Needs no wait of its own: estimate and badge belong to the same card and must change
        // together.
        EXPECT_EQ(textOf("fitBadge", "statusPillText", entry), c.verdict);
    }
}

TEST_F(LumoModelsHubViewTest, CategoriesAndTheSearchNarrowTheGridOrShowTheEmptyText) {
    saveSettings();
    show();
    // "all" stands last so that every click changes the count, and so that the search below starts
    // from the full catalog.
    const std::pair<QString, int> categories[] = {
        {"general", 8}, {"coding", 2}, {"reasoning", 6}, {"fast", 3}, {"embedding", 1}, {"all", 14},
    };
    EXPECT_EQ(shownEntries(), 14);
    for (const auto& [category, count] : categories) {
        click(child("categoryChip-" + category));
        ASSERT_TRUE(waitFor([&] { return shownEntries() == count; })) << shownEntries();
        EXPECT_EQ(hub_->selectedCategory(), category);
    }
    // Set on the hub instead of typed, with blanks, a line feed and capitals that the search must
    // ignore.
    hub_->setCatalogSearchQuery("  QWEN\n");
    ASSERT_TRUE(waitFor([&] { return shownEntries() == 7; })) << shownEntries();
    // The search stays in force while the category changes. The one embedding entry does not match
    // "qwen", so nothing is left to show.
    click(child("categoryChip-embedding"));
    ASSERT_TRUE(waitFor([&] { return child("catalogEmptyText")->isVisible(); }));
    EXPECT_FALSE(child("catalogGrid")->isVisible());
    EXPECT_EQ(text(child("catalogEmptyText")), "No catalog models match your current filter.");
}

TEST_F(LumoModelsHubViewTest, ACustomPullStreamsItsProgressAndEndsInstalled) {
    // The size comes with the middle event alone, so the bytes must appear for it and vanish again
    // at "success".
    const Json pull{
        {"kind", "ndjson"},
        {"events",
         Json::array(
             {{{"status", "pulling manifest"}},
              {{"status", "downloading"}, {"completed", 500'000'000}, {"total", 2'000'000'000}},
              {{"status", "success"}}})},
        {"interval_ms", 300}};
    // The first listing is empty and the one after the download contains the new model, so its row
    // at the end proves that the list was read again.
    startRuntime(
        routes({{"GET /api/tags", Json::array({ollamaTags({}), ollamaTags({"llama3.2:latest"})})},
                {"GET /api/ps", kNoneLoaded},
                {"POST /api/pull", pull}}));
    show();
    // Has to be connected before the click, because the first state is drawn as soon as the pull
    // starts.
    recordPullBlock();
    QQuickItem* field = child("customTagField");
    QQuickItem* pullTag = child("pullTagButton");
    EXPECT_FALSE(pullTag->isEnabled());
    click(field);
    // Real key presses test the field's link to the hub. The blanks around the tag must be gone
    // from the command and from the request.
    for (const QChar character : QString("  llama3.2:latest  "))
        QTest::keyClick(window_.get(), character.toLatin1());
    ASSERT_TRUE(waitFor([&] { return pullTag->isEnabled(); }));
    click(pullTag);
    // The click empties the field and shows the block at once, before the runtime has answered.
    EXPECT_EQ(text(field), "");
    EXPECT_TRUE(child("pullProgressBlock")->isVisible());
    EXPECT_EQ(text(child("pullCommand")), "ollama pull llama3.2:latest");
    EXPECT_FALSE(pullTag->isEnabled());

    ASSERT_TRUE(waitFor([&] { return toast() == QString("Model ready: llama3.2:latest"); }))
        << toast().toStdString();
    EXPECT_FALSE(child("pullProgressBlock")->isVisible());
    // Every value the runtime streamed was drawn, whatever the machine's pace.
    EXPECT_EQ(pullBlockStates_,
              (QStringList{"Connecting to Ollama… |  | 0", "pulling manifest |  | 0",
                           "downloading | 500.0 MB / 2.00 GB | 0.25", "success |  | 1"}))
        << pullBlockStates_.join(" / ").toStdString();
    EXPECT_EQ(body(requestsTo("/api/pull").front()).at("name"), "llama3.2:latest");
    ASSERT_TRUE(waitFor([&] { return find("installedRow-llama3.2:latest") != nullptr; }));
    // With the download over, the other entries can be pulled again.
    EXPECT_TRUE(child("pullButton", child("catalogEntry-gemma3-4b"))->isEnabled());
}

TEST_F(LumoModelsHubViewTest, CancelRemovesTheBlockAtOnceAndEveryPullWaitsWhileOneRuns) {
    startRuntimeWithSlowPull();
    show();
    QQuickItem* entry = child("catalogEntry-gemma3-4b");
    click(child("pullButton", entry));
    EXPECT_EQ(text(child("pullCommand")), "ollama pull gemma3:4b");
    // Makes sure that the stream has begun, so that Cancel is tried on a running download and not
    // on one still connecting.
    ASSERT_TRUE(waitFor([&] { return text(child("pullStatus")) == QString("pulling manifest"); }))
        << text(child("pullStatus")).toStdString();
    // While it runs, every Pull and Pull Tag wait, even with a tag typed.
    hub_->setCustomPullTag("phi4:14b");
    EXPECT_FALSE(child("pullTagButton")->isEnabled());
    EXPECT_FALSE(child("pullButton", child("catalogEntry-phi4-14b"))->isEnabled());
    EXPECT_FALSE(child("pullButton", entry)->isEnabled());
    click(child("cancelPullButton"));
    // Checked without a wait: the block must go and the buttons must return with the click itself,
    // whatever the runtime does with its open stream.
    EXPECT_FALSE(child("pullProgressBlock")->isVisible());
    EXPECT_TRUE(child("pullButton", entry)->isEnabled());
    EXPECT_TRUE(child("pullTagButton")->isEnabled());
}

TEST_F(LumoModelsHubViewTest, APullLowInTheCatalogScrollsItsProgressIntoSight) {
    startRuntimeWithSlowPull();
    // At 450 points the window is too low to show the tag field and the end of the catalog
    // together.
    show({1100, 450});
    // The content item of the scroll view is the flickable, which holds the scroll position and
    // the content's height.
    auto* flick = child("modelsHubScroll")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    QQuickItem* last = nullptr;
    for (QQuickItem* item : child("catalogGrid")->childItems())
        if (item->objectName().startsWith("catalogEntry-") && item->isVisible()) last = item;
    ASSERT_NE(last, nullptr);
    // The furthest scroll position, where the end of the content meets the lower edge of the view.
    const double bottom = flick->property("contentHeight").toDouble() - flick->height();
    flick->setProperty("contentY", bottom);
    ASSERT_TRUE(waitFor([&] { return flick->property("contentY").toDouble() == bottom; }));
    // Without this the block might have been in sight all along, and the test would prove nothing.
    ASSERT_LT(child("customTagField")->mapToItem(flick, QPointF(0, 0)).y(), 0)
        << "the tag field, above the block, must have scrolled out of sight";
    click(child("pullButton", last));

    // The whole block, Cancel included, stands inside the scrolled view.
    QQuickItem* block = child("pullProgressBlock");
    // Positions mapped to the flickable include the scrolling, so 0 is the upper edge of what is
    // seen and its height the lower edge. Both ends of the block have to lie between them.
    const auto shown = [&] {
        const double top = block->mapToItem(flick, QPointF(0, 0)).y();
        return block->isVisible() && top >= 0 && top + block->height() <= flick->height();
    };
    EXPECT_TRUE(waitFor(shown)) << "block at " << block->mapToItem(flick, QPointF(0, 0)).y()
                                << " in a view " << flick->height() << " high";
    QQuickItem* cancel = child("cancelPullButton");
    // The click is sent to a place in the window, so it also proves that Cancel can be reached
    // there.
    click(cancel);
    EXPECT_FALSE(block->isVisible());
}

TEST_F(LumoModelsHubViewTest, ARuntimeErrorEndsTheBlockWithAnErrorToast) {
    struct Case {
        const char* what;
        Json answer;
        QString error;
        QStringList states;
    };
    // A refusal with a status code is shown with that code in front. An error line inside a
    // running stream came without one, so its message stands alone, and the states drawn before it
    // differ as well.
    const Case cases[] = {
        {"an error status",
         Json{{"status", 500}, {"body", {{"error", "file does not exist"}}}},
         "HTTP 500: file does not exist",
         {"Connecting to Ollama… |  | 0"}},
        {"an error line after progress",
         Json{{"kind", "ndjson"},
              {"events", Json::array({{{"status", "pulling manifest"}},
                                      {{"error", "max retries exceeded: disk full"}}})},
              {"interval_ms", 300}},
         "max retries exceeded: disk full",
         {"Connecting to Ollama… |  | 0", "pulling manifest |  | 0"}},
    };
    // One answer for each pull, in the order of the cases, since the loop below makes one request
    // per case.
    Json answers = Json::array();
    for (const Case& c : cases) answers.push_back(c.answer);
    startRuntime(routes({{"GET /api/tags", ollamaTags({})},
                         {"GET /api/ps", kNoneLoaded},
                         {"POST /api/pull", answers}}));
    show();
    recordPullBlock();
    for (const Case& c : cases) {
        // Drops the states of the case before, whose first entry is the same "Connecting" line.
        pullBlockStates_.clear();
        click(child("pullButton", child("catalogEntry-gemma3-4b")));
        // The runtime's own message: no JSON around it, no status it never sent.
        ASSERT_TRUE(waitFor([&] { return studio_->toastIsError() && toast() == c.error; }))
            << c.what << ": " << toast().toStdString();
        EXPECT_FALSE(child("pullProgressBlock")->isVisible()) << c.what;
        EXPECT_EQ(pullBlockStates_, c.states) << c.what;
        EXPECT_FALSE(find("installedRow-gemma3:4b")) << c.what;
    }
}

TEST_F(LumoModelsHubViewTest, RefreshReloadsTheListWithItsToastAndWaitsWhileOneRuns) {
    // Start-up has used the first answer, so the click on refresh receives the second one, with
    // two models.
    startRuntime(routes({{"GET /api/tags", Json::array({ollamaTags({"qwen3:8b"}),
                                                        ollamaTags({"qwen3:8b", "llama3"})})},
                         {"GET /api/ps", kNoneLoaded}}));
    show();
    QQuickItem* refresh = child("memoryRefreshButton");
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(find("installedRow-llama3"));
    click(refresh);
    // The button is disabled from the click until the listing ends, which prevents a second
    // refresh on top of the first. The wait below uses its return as the sign that the list is
    // complete.
    EXPECT_FALSE(refresh->isEnabled());
    ASSERT_TRUE(waitFor([&] { return refresh->isEnabled(); }));
    EXPECT_EQ(toast(), "Found 2 model(s) on Ollama");
    EXPECT_TRUE(find("installedRow-llama3"));
}

TEST_F(LumoModelsHubViewTest, EveryControlHasARoleAndTheNameAUserReads) {
    const Json slow{{"kind", "ndjson"},
                    {"events", Json::array({{{"status", "pulling manifest"}}})},
                    {"interval_ms", 60'000}};
    startRuntime(routes({{"GET /api/tags", ollamaTags({"qwen3:8b", "llama3"})},
                         {"GET /api/ps", kNoneLoaded},
                         {"POST /api/pull", slow}}),
                 [](LumoSettings& settings) { settings.selectedModel = "qwen3:8b"; });
    show();
    ASSERT_TRUE(waitFor([&] { return find("installedRow-llama3") != nullptr; }));
    // The block exists for the user just while a pull runs, and Cancel and the progress bar are
    // among the controls to check. The long interval keeps it there.
    click(child("pullButton", child("catalogEntry-gemma3-4b")));
    struct Case {
        // The item's object name, and the row or card to look in. Names such as "selectButton" or
        // "pullButton" occur once per row or card, so they need that limit.
        QString name, within;
        QAccessible::Role role;
        QString accessibleName;
    };
    // The expected names are what a screen reader speaks. The load dot has no text to see, so its
    // name has to carry the state, and the progress bar is named after its command.
    const Case cases[] = {
        {"memoryRefreshButton", "", QAccessible::Button, "Refresh"},
        // Labels: AT-SPI has no role for an indicator, which reaches it as "unknown".
        {"memoryBar", "", QAccessible::StaticText, "Used 16.00 GB (50%)"},
        {"runtimeChip-python3", "", QAccessible::StaticText, "python3"},
        {"loadDot", "installedRow-llama3", QAccessible::StaticText, "On disk"},
        {"selectButton", "installedRow-llama3", QAccessible::Button, "Select"},
        {"deleteButton", "installedRow-llama3", QAccessible::Button, "Delete model from Ollama"},
        {"segment-32K", "", QAccessible::RadioButton, "32K"},
        {"customTagField", "", QAccessible::EditableText,
         "Custom Ollama tag (e.g. qwen3:8b, llama3.2:latest)…"},
        {"pullTagButton", "", QAccessible::Button, "Pull Tag"},
        {"cancelPullButton", "", QAccessible::Button, "Cancel"},
        {"pullProgressBar", "", QAccessible::ProgressBar, "ollama pull gemma3:4b"},
        {"searchFieldText", "catalogSearch", QAccessible::EditableText, "Search catalog models…"},
        {"categoryChip-coding", "", QAccessible::Button, "Coding"},
        {"useModelButton", "catalogEntry-qwen3-8b", QAccessible::Button, "Use Model"},
        {"pullButton", "catalogEntry-phi4-14b", QAccessible::Button, "Pull"},
    };
    for (const Case& c : cases) {
        QQuickItem* item = childWithin(c.within, c.name);
        // The missing item has already been reported by child, so the remaining cases can still
        // run.
        if (!item) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr) << c.name.toStdString();
        EXPECT_EQ(accessible->role(), c.role) << c.name.toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), c.accessibleName) << c.name.toStdString();
    }
}

TEST_F(LumoModelsHubViewTest, SwitchingTheLanguageRedrawsEveryCardAtOnce) {
    saveSettings();
    show();
    // Changes the language while the tab is open, and the checks follow without a wait: the texts
    // must be redrawn within this call.
    studio_->updateSettings([](LumoSettings& settings) { settings.language = VexaLanguage::tr; });
    struct Case {
        QString name, within, part, shown;
    };
    // "Embedding" is the same word in both languages and is listed to keep it so. An empty part
    // means that the item carries the text itself.
    const Case cases[] = {
        {"memoryCardTitle", "", "cardTitleText", "Sistem Belleği & Donanım Telemetrisi"},
        {"installedHeader", "", "cardTitleText", "Ollama (Local) · Kurulu Modeller"},
        {"connectionPill", "", "statusPillText", "Çevrimdışı"},
        {"catalogTitle", "", "cardTitleText", "Seçkin Yerel Model Kataloğu"},
        {"categoryChip-reasoning", "", "", "Akıl Yürütme"},
        {"categoryChip-embedding", "", "", "Embedding"},
        {"entryEstimate", "catalogEntry-qwen3-8b", "", "Tahm. RAM: 6.26 GB"},
        {"pullButton", "catalogEntry-qwen3-8b", "", "İndir"},
    };
    for (const Case& c : cases) {
        QQuickItem* item = childWithin(c.within, c.name);
        // Cards and pills keep their text in an inner item, whereas chips, buttons and plain
        // labels have it as their own property.
        EXPECT_EQ(text(c.part.isEmpty() ? item : child(c.part, item)), c.shown)
            << c.name.toStdString();
    }
    EXPECT_EQ(child("totalFigure")->property("label").toString(), "Sistem RAM");
    EXPECT_TRUE(text(child("installedEmptyText")).contains("adresinde yerel model algılanmadı"));
}

TEST_F(LumoModelsHubViewTest, ReturningToTheTabStartsItsInputOverAndTakesANewMemoryPicture) {
    saveSettings();
    startStudio();
    // Chosen before the window is built, so the studio opens on this tab and show can find the
    // hub.
    studio_->setSelectedTab(LumoStudioTab::modelsAndMemory);
    show({1260, 1400}, "MainLumoStudioView {}");
    ASSERT_NE(hub_, nullptr);
    // All four inputs are moved away from their starting values, so each check after the return
    // can fail if its value was kept.
    hub_->setCatalogSearchQuery("qwen");
    hub_->setSelectedCategory("coding");
    hub_->setSelectedContextLength(32768);
    hub_->setCustomPullTag("half-typed");
    EXPECT_FALSE(find("temperaturePill")->isVisible());

    studio_->setSelectedTab(LumoStudioTab::chat);
    // Leaving the tab destroys the hub, so from here hub_ must not be used until it is looked up
    // again below.
    ASSERT_TRUE(waitFor([&] { return root_->findChild<LumoModelsHub*>() == nullptr; }));
    // Published while the tab is closed. The pill was hidden before, so its showing at the end
    // proves that the return took a new picture.
    publishMonitorStatus(std::chrono::seconds(0));
    studio_->setSelectedTab(LumoStudioTab::modelsAndMemory);
    ASSERT_TRUE(waitFor([&] { return root_->findChild<LumoModelsHub*>() != nullptr; }));
    hub_ = root_->findChild<LumoModelsHub*>();
    EXPECT_EQ(hub_->catalogSearchQuery(), "");
    EXPECT_EQ(hub_->selectedCategory(), "all");
    EXPECT_EQ(hub_->selectedContextLength(), 8192);
    EXPECT_EQ(hub_->customPullTag(), "");
    // The fields are checked besides the hub's values, since a field could still show old text
    // after its value was reset.
    EXPECT_EQ(text(child("customTagField")), "");
    EXPECT_EQ(text(child("searchFieldText", child("catalogSearch"))), "");
    ASSERT_TRUE(waitFor([&] { return shownEntries() == 14; })) << shownEntries();
    ASSERT_TRUE(waitFor([&] { return find("temperaturePill")->isVisible(); }));
}

}  // namespace
