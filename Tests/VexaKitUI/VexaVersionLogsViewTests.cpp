// The version-and-logs view and the version badge button offscreen, on a logger in a temporary
// folder: the list's cap, the level filter, Copy, Clear, the release history and its fallbacks,
// the two modes, and the badge's sheet that starts afresh each time it opens.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Design/VexaAppLoggerObject.hpp"
#include "VexaKit/Design/VexaVersionLogsViewState.hpp"
#include "VexaKit/Design/VexaVersionObject.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

using vexa_test::kGuiWaitMs;

// Owns what a test shows: SetUp prepares the logger and the release folder, show or showItem
// builds the QML and its window, and the helpers then read or click what is there. A test may show
// several views in turn; root_ and window_ refer to the latest one, while the logger and the
// folder last for the whole test.
class VexaVersionLogsViewTest : public vexa_test::QmlTest {
protected:
    void SetUp() override {
        vexa_test::QmlTest::SetUp();
        // A skip in the base class ends only the base SetUp, so this one has to stop by itself.
        if (IsSkipped()) return;
        // The version and the language are process-wide, so they are set for each test rather than
        // inherited from whichever ran before. The logger gets the same version through its own
        // callback, which is what stamps the exported lines.
        VexaVersionObject::instance().setVersion({"1.0.0", "100"});
        VexaLanguage::setCurrent(VexaLanguage::en);
        logger_ =
            std::make_unique<VexaAppLogger>("VexaLumo", folder_.path() / "logs", 2'097'152, 5, [] {
                return VexaAppVersion{"1.0.0", "100"};
            });
        loggerObject_ = std::make_unique<VexaAppLoggerObject>(*logger_);
        releases_ = folder_.path() / "resources";
        std::filesystem::create_directories(releases_);
    }

    void TearDown() override {
        // The order matters: the item leaves the window before either is destroyed, and the engine
        // goes last because the QML objects still depend on it. showItem also calls this in the
        // middle of a test, so it must cope with nothing having been shown.
        if (root_) root_->setParentItem(nullptr);
        root_.reset();
        window_.reset();
        engine_.reset();
    }

    // Shows the view with the test's logger and release-log folder and `extra` properties.
    void show(const QString& extra = {}) {
        // The folder is written into the QML source, so it is known from creation on. The line
        // break lets `extra` start a property of its own without a semicolon.
        showItem("VexaVersionAndLogsView { releaseLogFolder: \"" +
                 QString::fromStdString(releases_.string()) + "\"\n" + extra + " }");
    }

    // Shows `body` (QML of the VexaKit module) with the test's logger for the app "VexaLumo".
    void showItem(const QString& body) {
        // TearDown has destroyed the engine too, so a new one is made here and told again where to
        // find the QML modules.
        if (root_) {
            // Another view in the same test: the last one goes with its window and engine.
            TearDown();
            engine_ = std::make_unique<QQmlEngine>();
            engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        }
        QQmlComponent component(engine_.get());
        component.setData(("import QtQuick\nimport VexaKit\n" + body).toUtf8(), QUrl());
        // Initial properties are in place before the component completes, so the view never starts
        // without its logger. The object made has no parent, so root_ takes ownership of it.
        QObject* made = component.createWithInitialProperties(
            {{"appName", "VexaLumo"}, {"logger", QVariant::fromValue(loggerObject_.get())}});
        ASSERT_NE(made, nullptr) << component.errorString().toStdString();
        root_.reset(qobject_cast<QQuickItem*>(made));
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(900, 1400);
        root_->setParentItem(window_->contentItem());
        root_->setSize({900, 1400});
        window_->show();
        // Key presses reach the focused item only in an active window, which the Escape checks
        // depend on.
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Records a failure and returns null when the name is missing. It uses EXPECT because ASSERT
    // can't be used in a function that returns a value.
    QQuickItem* child(const QString& name) const {
        QQuickItem* found = vexa_test::findItem(window_->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }

    // Returns null, without a failure, when no view is open, so a wait can poll it while a sheet
    // is opening. The search starts at the window's content rather than root_, so it also finds a
    // view in the sheet that the badge opens.
    VexaVersionLogsViewState* viewState() const {
        QQuickItem* view = vexa_test::findItem(window_->contentItem(), "VexaVersionAndLogsView");
        return view ? view->property("viewState").value<VexaVersionLogsViewState*>() : nullptr;
    }

    // The message of every log row shown, top to bottom.
    QStringList shownMessages() const {
        QStringList messages;
        // Reads the model rather than the items on screen, so the result doesn't depend on which
        // rows have been created. A view must be open.
        const auto* model = viewState()->entries();
        for (int row = 0; row < model->rowCount(); ++row) {
            messages.append(
                model->data(model->index(row), VexaLogEntryListModel::MessageRole).toString());
        }
        return messages;
    }

    // Counts direct children by the start of their class name, because the engine adds a suffix to
    // the names of types written in QML. Other children of the list are left out.
    int shownRowItems() const {
        QQuickItem* list = child("logEntryList");
        int rows = 0;
        for (QQuickItem* item : list->childItems())
            rows += QString(item->metaObject()->className()).startsWith("VexaLogEntryRow");
        return rows;
    }

    // Where the user sees it: a grab lays out and draws what changed since the last frame.
    void click(QQuickItem* item) {
        (void)window_->grabWindow();
        vexa_test::clickCentre(window_.get(), item);
    }

    // Call this before show, so that the file is there when the view is created.
    void writeReleaseLog(const std::string& lines) {
        vexa_test::writeFile(releases_ / "release-log.jsonl", lines);
    }

    // Members are destroyed in reverse order, so the folder outlives the logger writing into it,
    // and the logger outlives the object that refers to it.
    vexa_test::TemporaryDirectory folder_;
    std::filesystem::path releases_;
    std::unique_ptr<VexaAppLogger> logger_;
    std::unique_ptr<VexaAppLoggerObject> loggerObject_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(VexaVersionLogsViewTest, ALongLogShowsTheNewest120AndCopyTakes250OldestFirst) {
    for (int number = 1; number <= 500; ++number)
        logger_->info("line " + std::to_string(number), "test");
    show();
    VEXA_TRY_COMPARE(viewState()->entries()->count(), 120, kGuiWaitMs);
    // The rows are counted as items too: each of the 120 entries has its own row, even those
    // outside the visible area.
    VEXA_TRY_COMPARE(shownRowItems(), 120, kGuiWaitMs);
    EXPECT_EQ(shownMessages().first(), "line 500");
    EXPECT_EQ(shownMessages().last(), "line 381");

    QQuickItem* copy = child("copyLogsButton");
    EXPECT_EQ(copy->property("text").toString(), "Copy");
    // Replaces whatever the clipboard held, so the lines read below can only have come from the
    // button.
    QGuiApplication::clipboard()->setText("something else");
    click(copy);
    // The changed label is the sign that copying is done; the clipboard is read only after it.
    VEXA_TRY_COMPARE(copy->property("text").toString(), QString("Copied"), kGuiWaitMs);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 250);
    // The version and build in the pattern come from the logger's callback in SetUp. The group
    // captures the line number, which the loop uses to check the order.
    const QRegularExpression exported(
        R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] \[INFO\] \[v1\.0\.0#100\] \[test\] line (\d+)$)");
    for (int index = 0; index < lines.size(); ++index) {
        const auto match = exported.match(lines[index]);
        ASSERT_TRUE(match.hasMatch()) << lines[index].toStdString();
        EXPECT_EQ(match.captured(1).toInt(), 251 + index);
    }
    // The list itself is not read again.
    EXPECT_EQ(viewState()->entries()->count(), 120);
}

TEST_F(VexaVersionLogsViewTest, TheLevelFilterListsThatLevelAndAbove) {
    logger_->debug("a debug line", "test");
    logger_->info("an info line", "test");
    logger_->warn("a warning", "test");
    show();
    VEXA_TRY_COMPARE(viewState()->entries()->count(), 3, kGuiWaitMs);
    // Kept to show that changing the filter leaves the release history alone.
    const QList<VexaReleaseRowItem> releasesBefore = viewState()->releases();
    struct Case {
        const char* option;
        QStringList want;
    };
    // Option 0 comes last because the view starts on it: by then it has to bring back rows that
    // the earlier options removed. Option 3 matches nothing, which covers the empty text.
    const Case cases[] = {
        {"levelOption1", {"a warning", "an info line"}},
        {"levelOption2", {"a warning"}},
        {"levelOption3", {}},
        {"levelOption0", {"a warning", "an info line", "a debug line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        click(child(c.option));
        VEXA_TRY_COMPARE(shownMessages(), c.want, kGuiWaitMs);
        EXPECT_EQ(child("noEntriesText")->isVisible(), c.want.isEmpty());
        EXPECT_EQ(viewState()->releases(), releasesBefore);
    }
    EXPECT_EQ(child("noEntriesText")->property("text").toString(),
              "No runtime log entries match the filter yet.");
    // Copy follows the filter too.
    click(child("levelOption2"));
    // The choice must have taken effect before Copy is clicked, or the copied text could still
    // follow the previous option.
    VEXA_TRY_COMPARE(viewState()->selectedMinLevel(), 2, kGuiWaitMs);
    click(child("copyLogsButton"));
    VEXA_TRY_VERIFY(QGuiApplication::clipboard()->text().endsWith("[test] a warning"), kGuiWaitMs);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains("info line"));
}

TEST_F(VexaVersionLogsViewTest, ClearDeletesTheLogAndItsRotationsAndRefreshShowsWhatCameAfter) {
    logger_->info("before clearing", "test");
    // The path is taken before clearing, so the checks below look at the very file that was
    // written.
    const auto live = logger_->currentLogFileURL();
    // Rotated files carry the live file's name plus a number, .1 to .5. Their empty objects add no
    // rows, so the list still counts one entry.
    for (int number = 1; number <= 5; ++number)
        vexa_test::writeFile(live.string() + "." + std::to_string(number), "{}\n");
    show();
    VEXA_TRY_COMPARE(viewState()->entries()->count(), 1, kGuiWaitMs);

    click(child("clearLogsButton"));
    VEXA_TRY_COMPARE(viewState()->entries()->count(), 0, kGuiWaitMs);
    EXPECT_FALSE(std::filesystem::exists(live));
    for (int number = 1; number <= 5; ++number)
        EXPECT_FALSE(std::filesystem::exists(live.string() + "." + std::to_string(number)));
    VEXA_TRY_VERIFY(child("noEntriesText")->isVisible(), kGuiWaitMs);

    // Nothing reloads the list but the user.
    logger_->error("after clearing", "test");
    // Runs the events already queued, so a reload set off by the new line would show up before the
    // count is checked.
    QTest::qWait(0);
    EXPECT_EQ(viewState()->entries()->count(), 0);
    click(child("refreshLogsButton"));
    VEXA_TRY_COMPARE(shownMessages(), QStringList{"after clearing"}, kGuiWaitMs);
}

TEST_F(VexaVersionLogsViewTest, AReloadReportsTheRowsThatCameAndWentNeverAReset) {
    logger_->info("first", "test");
    logger_->warn("second", "test");
    show();
    VEXA_TRY_COMPARE(viewState()->entries()->count(), 2, kGuiWaitMs);
    VexaLogEntryListModel* model = viewState()->entries();
    // The spies are attached after the first load, so the rows inserted then aren't counted. A
    // reset would make the list rebuild each row, while inserts and removals touch only the rows
    // that changed.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    logger_->error("third", "test");
    click(child("refreshLogsButton"));
    VEXA_TRY_COMPARE(shownMessages(), (QStringList{"third", "second", "first"}), kGuiWaitMs);
    // The signal's arguments are the parent, the first row and the last row. The newest line goes
    // on top, so a single insertion covers rows 0 to 0 and the two older rows stay.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 0);
    EXPECT_EQ(removed.count(), 0);

    // WARN+ drops the info line alone.
    click(child("levelOption2"));
    VEXA_TRY_COMPARE(shownMessages(), (QStringList{"third", "second"}), kGuiWaitMs);
    // Before the filter the rows were third, second and first at 0, 1 and 2, so dropping the info
    // line removes row 2 alone. The insertion count is running and stays at 1 from the step
    // before.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(VexaVersionLogsViewTest, ReleaseHistoryFromTheLogElseTheFallbackElseTheEmptyText) {
    const std::string other =
        R"({"app":"OtherApp","toVersion":"9.9.9","toBuild":999,"summary":"not ours"})";
    const std::string ours =
        R"({"app":"VexaLumo","timestamp":"2025-03-01T09:05:33Z","toVersion":"1.0.0",)"
        R"("toBuild":100,"bumpKind":"major","section":"Added","summary":"ours"})";
    // The app name matches whatever its case, so this record belongs to the history as well. It
    // stands last in the file and is shown first.
    const std::string lowerCase =
        R"({"app":"vexalumo","toVersion":"1.1.0","toBuild":110,"summary":"lower case"})";
    // This record has no build or timestamp and must still produce a row.
    const QVariantList fallback{
        QVariantMap{{"app", "VexaLumo"}, {"toVersion", "0.9.0"}, {"summary", "fallback"}}};
    struct Case {
        const char* tag;
        std::optional<std::string> log;
        bool withFallback;
        QStringList wantVersions;
    };
    const Case cases[] = {
        {"the log's, newest first",
         other + "\n" + ours + "\n" + lowerCase + "\n",
         true,
         {"v1.1.0", "v1.0.0"}},
        {"none of ours: the fallback", other + "\n", true, {"v0.9.0"}},
        {"no log at all: the fallback", std::nullopt, true, {"v0.9.0"}},
        {"nothing: the empty text", other + "\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Each case starts without a file, so nothing is left over from the one before; removing a
        // file that isn't there is no error. A missing file and a file with only another app's
        // records are separate cases, and both lead to the fallback.
        std::filesystem::remove(releases_ / "release-log.jsonl");
        if (c.log) writeReleaseLog(*c.log);
        const QVariantList records = c.withFallback ? fallback : QVariantList{};
        // A JSON array is also a valid QML expression, so the records can be written straight into
        // the source.
        show("fallbackReleases: " +
             QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(records))
                                   .toJson(QJsonDocument::Compact)));
        QStringList versions;
        for (const VexaReleaseRowItem& row : viewState()->releases())
            versions.append(row.version());
        EXPECT_EQ(versions, c.wantVersions);
        EXPECT_EQ(child("noReleasesText")->isVisible(), c.wantVersions.isEmpty());
        EXPECT_EQ(child("noReleasesText")->property("text").toString(),
                  "No release log records found for this build.");
    }
}

TEST_F(VexaVersionLogsViewTest, EmbeddedHasNoHeaderWhileTheSheetClosesOnItsButtonAndEscape) {
    show();
    // The signal is named as text because root_ is known here only as a QQuickItem, which has no
    // such member in C++.
    QSignalSpy embeddedClose(root_.get(), SIGNAL(close()));
    EXPECT_FALSE(child("versionLogsHeader")->isVisible());
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // Lets pending events run first, so that a late signal would be counted.
    QTest::qWait(0);
    EXPECT_EQ(embeddedClose.count(), 0);

    show("showsClose: true");
    // show has replaced root_, so the new view needs a spy of its own.
    QSignalSpy closed(root_.get(), SIGNAL(close()));
    VEXA_TRY_VERIFY(child("versionLogsHeader")->isVisible(), kGuiWaitMs);
    EXPECT_EQ(child("versionLogsTitle")->property("text").toString(), "VexaLumo · Version & Logs");
    click(child("versionLogsCloseButton"));
    VEXA_TRY_COMPARE(closed.count(), 1, kGuiWaitMs);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // The view only emits the signal and leaves closing to its owner. With no owner here it stays
    // open after the button, so Escape brings the count to 2.
    VEXA_TRY_COMPARE(closed.count(), 2, kGuiWaitMs);
}

TEST_F(VexaVersionLogsViewTest, TurkishTextsAndTheChips) {
    // The property on the view wins over the current language, which SetUp left at English.
    show("language: \"tr\"");
    EXPECT_EQ(child("copyLogsButton")->property("text").toString(), "Kopyala");
    EXPECT_EQ(child("versionChip")->property("title").toString(), "Sürüm");
    EXPECT_EQ(child("versionChip")->property("value").toString(), "v1.0.0");
    EXPECT_EQ(child("buildChip")->property("title").toString(), "Build");
    EXPECT_EQ(child("buildChip")->property("value").toString(), "#100");
    EXPECT_EQ(child("logFileName")->property("text").toString(), "vexalumo.log");
    EXPECT_EQ(viewState()->levelTitles(), (QStringList{"Tümü", "INFO+", "WARN+", "ERROR"}));
}

TEST_F(VexaVersionLogsViewTest, TheBadgeOpensAFreshSheetEveryTime) {
    logger_->warn("a line the sheet shows", "test");
    showItem("VexaVersionBadgeButton { showFeedbackButton: true }");
    QQuickItem* badge = child("versionBadgeButton");
    EXPECT_EQ(child("versionBadgeText")->property("text").toString(), "v1.0.0");
    EXPECT_EQ(badge->property("toolTipText").toString(),
              "Version v1.0.0 (100) — Click to view Release History & Logs");
    EXPECT_TRUE(child("badgeFeedbackButton")->isVisible());

    // The second round is the real check: the first leaves the filter on ERROR and the button on
    // "Copied", and neither may survive into the next sheet.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        click(badge);
        // The null check comes first because there is no view state until the sheet has been
        // created.
        VEXA_TRY_VERIFY(viewState() != nullptr && viewState()->entries()->count() == 1, kGuiWaitMs);
        // A fresh state each time: on "All", reading "Copy".
        EXPECT_EQ(viewState()->selectedMinLevel(), 0);
        EXPECT_EQ(child("copyLogsButton")->property("text").toString(), "Copy");
        EXPECT_EQ(shownMessages(), QStringList{"a line the sheet shows"});
        click(child("levelOption3"));
        click(child("copyLogsButton"));
        VEXA_TRY_COMPARE(child("copyLogsButton")->property("text").toString(), QString("Copied"),
                         kGuiWaitMs);
        click(child("versionLogsCloseButton"));
        // Waits until the old view is gone, since otherwise the next round could find it and read
        // its leftover state.
        VEXA_TRY_VERIFY(
            vexa_test::findItem(window_->contentItem(), "VexaVersionAndLogsView") == nullptr,
            kGuiWaitMs);
        EXPECT_FALSE(root_->property("isPresented").toBool());
    }
}

TEST_F(VexaVersionLogsViewTest, ABadgeWithoutALoggerShowsTheSharedLoggerOfItsApp) {
    // Written before the badge exists, so the sheet can show the line only by looking up the
    // shared logger by app name. The count of one below holds only while nothing else is logged
    // under this name.
    VexaAppLogger::shared("BadgeLoggerApp").info("through the shared logger", "test");
    // Built by hand because showItem would pass in the test's own logger and app name.
    QQmlComponent component(engine_.get());
    component.setData(
        "import QtQuick\nimport VexaKit\nVexaVersionBadgeButton { appName: "
        "\"BadgeLoggerApp\"; width: 900; height: 1400 }",
        QUrl());
    root_.reset(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(root_, nullptr) << component.errorString().toStdString();
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(900, 1400);
    root_->setParentItem(window_->contentItem());
    window_->show();
    // Being exposed is enough here, as the test only clicks and sends no keys.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_FALSE(child("badgeFeedbackButton")->isVisible());
    click(child("versionBadgeButton"));
    VEXA_TRY_VERIFY(viewState() != nullptr && viewState()->entries()->count() == 1, kGuiWaitMs);
    EXPECT_EQ(shownMessages(), QStringList{"through the shared logger"});
}

}  // namespace
