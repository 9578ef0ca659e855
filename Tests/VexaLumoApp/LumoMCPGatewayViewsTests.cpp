// The tools and gateway tab offscreen, with the real view model, the real gateway and stdio tool
// servers (scripted, and the published reference server from npm): the port field and
// Start/Stop against settings.json and a live socket, a busy port, bad port texts, the tab built
// anew when shown again, the recent requests of the official openai client, the copied curl
// command run by bash, the suite tools, the presets and the add form, discovery, tool calls and a
// server that never answers.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>

#include "LumoStudioTestSupport.hpp"
#include "Support/VexaLoopbackTestSupport.hpp"
#include "Support/VexaNpmTestPeers.hpp"
#include "Support/VexaTestPaths.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaLumoApp/ViewModels/LumoToolServerRules.hpp"
#include "VexaLumoApp/Views/LumoMCPAndGatewayView/LumoMCPGatewayUIState.hpp"

namespace {

using namespace lumo_studio_test;
namespace fs = std::filesystem;

// Drives the tab with real mouse and key events and checks the outcome in three places: the
// properties of the QML items, the view model, and the JSON files on disk. A test first saves the
// settings it needs, then calls showTab, which builds the studio, the QML engine and the window;
// find, child, click and type work only after that. The helpers look items up by object name at
// each call, since the tab may be rebuilt between two steps. Derived fixtures change the stored
// settings or add a scripted runtime.
class LumoMCPGatewayViewsTest : public StudioTest {
protected:
    // A skip raised in the base SetUp returns only from that function, so it has to be asked for
    // here before going on. The settings are written while no studio exists yet; the one showTab
    // makes later starts from them.
    void SetUp() override {
        StudioTest::SetUp();
        if (IsSkipped()) return;
        saveSettings([this](LumoSettings& settings) { adjustSettings(settings); });
    }

    // Called from SetUp, once the object is fully built, so an override in a derived fixture takes
    // effect. The empty default leaves the base settings as they are.
    virtual void adjustSettings(LumoSettings&) {}

    // The order matters. The root item is taken out of the window's item tree first, because root_
    // owns it and the window does not. QML objects then go before the engine that made them, and
    // the view model goes last, as bindings read it until the engine is gone. root_ is null when
    // the test was skipped or never showed the tab.
    void TearDown() override {
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
    }

    // The studio, its start-up done, and the tab on screen: on its own, or in the studio window.
    void showTab(const char* view = "LumoMCPAndGatewayView") {
        studio_ = makeStudio();
        QCoreApplication::processEvents();
        // Handed over before any QML is loaded, so that the view finds this instance when it is
        // created. studio_ stays the owner, which is why TearDown drops the engine before it.
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine_.get());
        // The component is compiled from text in memory, so it is ready for create() on the next
        // line. With the default view the text is two import lines followed by
        // "LumoMCPAndGatewayView {}". The import path set above is what lets the VexaLumo module
        // resolve from the resources.
        component.setData(QByteArray("import QtQuick\nimport VexaLumo\n") + view + " {}", QUrl());
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        // A failed ASSERT ends only this helper, not the test that called it. The component's
        // error string is printed because a null root mostly means the QML did not compile or an
        // import was not found.
        ASSERT_NE(root_, nullptr) << component.errorString().toStdString();
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(1100, 1800);
        root_->setParentItem(window_->contentItem());
        // An item placed under the content item does not follow the window's size, so it is given
        // the same 1100 by 1800 by hand.
        root_->setSize({1100, 1800});
        window_->show();
        window_->requestActivate();
        // Key events reach a field only through the active focus, and an item has that only in an
        // active window. Without this wait, typing could go nowhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(vexa_test::waitForFirstWorkspace(window_->contentItem()));
    }

    // Returns null quietly when the item is absent, which makes it the one to use in waits for
    // something to appear or disappear. Use child() where the item has to exist.
    QQuickItem* find(const QString& name) const {
        return vexa_test::findItem(window_->contentItem(), name);
    }
    // Adds a failure that names the missing item and still returns null. The EXPECT comes before
    // the return so that the log already holds the name when the caller uses the pointer.
    QQuickItem* child(const QString& name) const {
        QQuickItem* found = find(name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }
    // The state object is no visual item, so findItem cannot reach it; it is looked for among the
    // direct QObject children of the view by its exact class name. It lives and dies with the tab,
    // so a pointer from before a tab change must be fetched again afterwards.
    QObject* uiState() const {
        for (QObject* object : child("LumoMCPAndGatewayView")->children()) {
            if (QString(object->metaObject()->className()) == "LumoMCPGatewayUIState")
                return object;
        }
        return nullptr;
    }
    // Property access by name: an item without a "text" property gives an empty string, not an
    // error, so an expected empty text proves less than an expected word.
    QString textOf(const QString& name) const { return child(name)->property("text").toString(); }

    // isVisible() also takes the parents into account, so an item in a hidden panel fails here
    // with its name. The click is sent to the window at the item's centre and so takes the usual
    // path of a mouse event, including whatever lies on top.
    void click(const QString& name) {
        QQuickItem* target = child(name);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        vexa_test::clickCentre(window_.get(), target);
    }

    // Clicks into a field, replaces its text by typing.
    void type(const QString& name, const QString& text) {
        // The click gives the field the focus that the following keys need. Select all and Delete
        // empty it first, so an empty text leaves an empty field. Characters are sent as Latin-1,
        // so the text must not hold others.
        click(name);
        QWindow* window = window_.get();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Delete);
        for (const QChar character : text) QTest::keyClick(window, character.toLatin1());
    }

    // The recent request rows on the card, top to bottom.
    std::vector<QQuickItem*> requestRows() const {
        std::vector<QQuickItem*> rows;
        // A std::function rather than a plain lambda, because the lambda has to call itself to
        // walk down the tree.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == "gatewayRequestRow") rows.push_back(item);
            for (QQuickItem* child : item->childItems()) collect(child);
        };
        collect(child("gatewayRecentRequests"));
        // childItems() follows the stacking order, which need not be the order on screen. The y
        // compared is relative to the parent, so this orders rows that share one.
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return rows;
    }

    QString toast() const { return studio_->toastMessageValue().toString(); }
    std::string settingsFile() const { return vexa_test::readFile(dataFile("settings.json")); }
    // Read from disk at each call, so a check sees what was really saved and not what the view
    // model holds in memory.
    Json storedSettings() const { return Json::parse(settingsFile()); }

    // A server running the scripted stdio tool server with `script`.
    void addScriptedServer(const QString& name, const Json& script = Json::object()) {
        const auto python = VexaBinaryLocator::locate("python3", std::nullopt);
        ASSERT_TRUE(python);
        // The script file is named after the server, as in "scripted.json", so two servers in one
        // test need different names or the second overwrites the script of the first.
        const fs::path scriptFile = logs_.path() / (name.toStdString() + ".json");
        vexa_test::writeFile(scriptFile, script.dump());
        // The arguments go in as a single line of text, the same way the add form takes them. The
        // call only adds the server; nothing here waits for it or discovers its tools.
        studio_->tools()->addMCPServer(
            name, QString::fromStdString(python->string()),
            QString::fromStdString((vexa_test::fakesDirectory() / "fake_mcp_server.py").string() +
                                   " --log " + (logs_.path() / "mcp.jsonl").string() +
                                   " --script " + scriptFile.string()),
            "");
    }

    // Members are destroyed in reverse order, so this directory, with the script files the servers
    // read, outlives the studio even without TearDown. The order of the four members below matches
    // the order TearDown uses.
    vexa_test::TemporaryDirectory logs_;
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LumoMCPGatewayViewsTest, ThreeCardsInOrderAndThePortFieldFilledFromTheSettings) {
    showTab();
    const QQuickItem* gateway = child("loopbackGatewayCard");
    const QQuickItem* suite = child("builtInSuiteToolsCard");
    const QQuickItem* servers = child("externalMCPServersCard");
    // The order of the cards is read from their y positions, each relative to its parent.
    EXPECT_LT(gateway->y(), suite->y());
    EXPECT_LT(suite->y(), servers->y());
    EXPECT_EQ(textOf("gatewayPortField"), QString::number(studio_->settingsRecord().gatewayPort));
    EXPECT_EQ(child("gatewayStatusPill")->property("text").toString(), "Stopped");
    EXPECT_EQ(textOf("gatewayStartStopButton"), "Start Gateway");
    EXPECT_EQ(child("gatewayRequestCountPill")->property("text").toString(), "0 req");
    EXPECT_FALSE(child("gatewayErrorLine")->isVisible());
    EXPECT_FALSE(child("gatewayRecentRequests")->isVisible());
    EXPECT_TRUE(child("noServersHint")->isVisible());
    EXPECT_FALSE(child("toolResultPanel")->isVisible());
    // The report tools take no input; Run Tool stands alone.
    EXPECT_FALSE(child("suiteToolInput")->isVisible());

    // The language changes while the tab is showing, and the labels are read straight after with
    // no wait. They must follow within the call, without the tab being built anew.
    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(textOf("gatewayStartStopButton"), "Geçidi Başlat");
    EXPECT_EQ(child("gatewayStatusPill")->property("text").toString(), "Durdu");
    EXPECT_EQ(child("gatewayRequestCountPill")->property("text").toString(), "0 istek");
}

TEST_F(LumoMCPGatewayViewsTest, LeavingTheTabAndComingBackStartsItsFormsOverFromTheStoredPort) {
    // Saved before showTab, because the studio takes up its settings when it is made.
    saveSettings([](LumoSettings& settings) { settings.gatewayPort = 12000; });
    // The whole studio window is needed here: only there does choosing another tab remove this one
    // and build it again.
    showTab("MainLumoStudioView");
    studio_->setSelectedTab(LumoStudioTab::mcpAndGateway);
    VEXA_TRY_VERIFY(find("gatewayPortField") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(textOf("gatewayPortField"), "12000");
    type("gatewayPortField", "8080");
    click("suiteToolChip_suite_find_files");
    type("suiteToolInput", "notes");
    QObject* state = uiState();
    ASSERT_NE(state, nullptr);
    // These fields are set on the state object directly instead of being typed. Each gets a text
    // that differs from its starting value, so the checks at the end can tell a fresh form from a
    // kept one.
    for (const char* field : {"newServerName", "newServerCommand", "newServerArgs",
                              "newServerEnvKeys", "invokeArgsJSON"})
        state->setProperty(field, "half typed");

    studio_->setSelectedTab(LumoStudioTab::chat);
    // Waits until the old view is really gone. Otherwise the search after switching back could
    // find the old field and the test would read the state it wants to see replaced.
    VEXA_TRY_VERIFY(find("LumoMCPAndGatewayView") == nullptr, vexa_test::kGuiWaitMs);
    studio_->setSelectedTab(LumoStudioTab::mcpAndGateway);
    VEXA_TRY_VERIFY(find("gatewayPortField") != nullptr, vexa_test::kGuiWaitMs);
    // The port typed was never started with: the field shows the stored one again.
    EXPECT_EQ(textOf("gatewayPortField"), "12000");
    EXPECT_EQ(storedSettings().at("gatewayPort"), 12000);
    // The earlier pointer belonged to the tab that was destroyed, so it must not be used again.
    state = uiState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->property("selectedSuiteTool").toString(), "suite_memory_status");
    EXPECT_FALSE(child("suiteToolInput")->isVisible());
    EXPECT_EQ(state->property("suiteToolInput").toString(), "");
    EXPECT_EQ(state->property("newServerName").toString(), "");
    EXPECT_EQ(state->property("newServerCommand").toString(), "npx");
    EXPECT_EQ(state->property("newServerArgs").toString(), "");
    EXPECT_EQ(state->property("newServerEnvKeys").toString(), "");
    EXPECT_EQ(state->property("invokeArgsJSON").toString(), "{}");
}

TEST_F(LumoMCPGatewayViewsTest, PortAndStartListenOnThatPortAndStopClosesIt) {
    showTab();
    const int port = vexa_test::closedPort();
    // The blanks on both sides are part of the test: the stored value has to be the bare number.
    type("gatewayPortField", " " + QString::number(port) + " ");
    click("gatewayStartStopButton");

    // Read right after the click with no wait, so saving the port and the enabled flag must be
    // finished when the click handler returns.
    const Json stored = storedSettings();
    EXPECT_EQ(stored.at("gatewayPort"), port);
    EXPECT_EQ(stored.at("gatewayEnabled"), true);
    // A real request over a socket, since the pill alone would not prove that anything listens.
    // "Connection: close" asks for the connection to end after the answer, which marks where the
    // reply stops.
    const std::string health =
        vexa_test::exchangeWithLoopback(port,
                                        "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                        "Connection: close\r\n\r\n");
    EXPECT_TRUE(health.starts_with("HTTP/1.1 200")) << health;
    EXPECT_EQ(child("gatewayStatusPill")->property("text").toString(), "Listening");
    EXPECT_EQ(textOf("gatewayStartStopButton"), "Stop Gateway");
    EXPECT_EQ(textOf("gatewayBaseURL"), "http://127.0.0.1:" + QString::number(port) + "/v1");
    // While the gateway runs the port cannot be edited, so the field and the address in use cannot
    // drift apart.
    EXPECT_FALSE(child("gatewayPortField")->isEnabled());
    EXPECT_EQ(toast(), "Loopback AI Gateway active on 127.0.0.1:" + QString::number(port));
    // The request shows on the card, newest first.
    VEXA_TRY_VERIFY(child("gatewayRecentRequests")->isVisible(), vexa_test::kGuiWaitMs);
    QQuickItem* row = child("gatewayRequestRow");
    EXPECT_TRUE(row->property("row").value<LumoMCPRequestRowItem>().requestText == "GET /health");
    EXPECT_EQ(child("gatewayRequestCountPill")->property("text").toString(), "1 req");

    click("gatewayStartStopButton");
    EXPECT_EQ(child("gatewayStatusPill")->property("text").toString(), "Stopped");
    EXPECT_EQ(storedSettings().at("gatewayEnabled"), false);
    // Nothing is sent here; the text is what the helper reports when it cannot connect at all,
    // which shows that the listening socket is closed.
    EXPECT_EQ(vexa_test::exchangeWithLoopback(port, ""), "<no connection>");
    // The address stays that of the last start.
    EXPECT_EQ(textOf("gatewayBaseURL"), "http://127.0.0.1:" + QString::number(port) + "/v1");
}

TEST_F(LumoMCPGatewayViewsTest, ABusyPortShowsTheErrorOnTheCardAndAsAnErrorToast) {
    // Port 0 in the result means that no port could be occupied, so the test stops there instead
    // of starting the gateway on port 0.
    const vexa_test::BusyLoopbackPort busy = vexa_test::busyLoopbackPort();
    ASSERT_NE(busy.port, 0);
    const int port = busy.port;

    showTab();
    type("gatewayPortField", QString::number(port));
    click("gatewayStartStopButton");
    // lastError() is an optional, so it is checked before being dereferenced below. The card and
    // the toast are then compared with that same text, the card adding only its warning sign.
    ASSERT_TRUE(studio_->gateway()->lastError());
    const QString description = QString::fromStdString(*studio_->gateway()->lastError());
    EXPECT_TRUE(child("gatewayErrorLine")->isVisible());
    EXPECT_EQ(textOf("gatewayErrorLine"), "⚠️ " + description);
    EXPECT_EQ(toast(), description);
    EXPECT_TRUE(studio_->toastIsError());
    EXPECT_EQ(child("gatewayStatusPill")->property("text").toString(), "Stopped");
    EXPECT_EQ(textOf("gatewayStartStopButton"), "Start Gateway");
    // A start that failed must leave the same stored flag as a stop, although the click asked for
    // a start.
    EXPECT_EQ(storedSettings().at("gatewayEnabled"), false);
}

// Port 0 lets the system choose a free port, so a start with a rejected text cannot run into a
// port in use. The stored 0 also serves as a marker: it stays 0 only if neither the typed text nor
// the port really bound is written back.
class LumoMCPGatewayPortZeroTest : public LumoMCPGatewayViewsTest {
protected:
    // Stored port 0: an ignored field text still starts, on a free port.
    void adjustSettings(LumoSettings& settings) override { settings.gatewayPort = 0; }
};

TEST_F(LumoMCPGatewayPortZeroTest, BadPortTextsLeaveTheSettingsUntouched) {
    showTab();
    // Each text fails in its own way: 1023 and 80 lie below 1024, 70000 is above 65535, "9000x"
    // has a trailing letter, the empty text has no digits and "-9000" carries a sign. The start
    // still goes ahead with the stored port.
    for (const QString text : {"1023", "70000", "9000x", "", "-9000", "80"}) {
        type("gatewayPortField", text);
        click("gatewayStartStopButton");
        EXPECT_TRUE(studio_->gateway()->isGatewayRunning()) << text.toStdString();
        EXPECT_EQ(storedSettings().at("gatewayPort"), 0) << text.toStdString();
        // The same button now stops the gateway. Each round has to end stopped, because the field
        // is disabled while the gateway runs and the next text could not be typed.
        click("gatewayStartStopButton");
        EXPECT_FALSE(studio_->gateway()->isGatewayRunning());
        EXPECT_EQ(storedSettings().at("gatewayPort"), 0) << text.toStdString();
        // The field keeps what was typed.
        EXPECT_EQ(textOf("gatewayPortField"), text);
    }
}

TEST_F(LumoMCPGatewayViewsTest, RecentRequestsShowTheNewestSixWithCodeTimeAndTheRetrievalMark) {
    showTab();
    // Nine records for six rows: indexes 8 down to 3 are shown, and 0 to 2 fall off the card. The
    // query string carries the index, so a row tells which record it came from.
    for (int index = 0; index < 9; ++index) {
        // The second argument is the running count, which the pill shows: after index 8 it is 9.
        // The records differ where a row can look different: index 8 has status 400 and a long but
        // realistic model name, index 7 a name of 300 letters, the others a name with markup that
        // must stay plain characters.
        studio_->gateway()->recordRequest(
            {.id = "log-" + std::to_string(index),
             .method = "POST",
             .path = "/v1/chat/completions?n=" + std::to_string(index),
             .model = index == 8   ? "hf.co/bartowski/Qwen2.5-Coder-32B-Instruct-GGUF:Q4_K_M"
                      : index == 7 ? std::string(300, 'm')
                                   : "<b>model</b>",
             .statusCode = index == 8 ? 400 : 200,
             .latencyMs = 12.6,
             .usedRAG = index % 2 == 0},
            index + 1);
    }
    VEXA_TRY_VERIFY(child("gatewayRecentRequests")->isVisible(), vexa_test::kGuiWaitMs);
    const std::vector<QQuickItem*> rows = requestRows();
    ASSERT_EQ(rows.size(), 6u);
    // A model name that fits is shown whole; one that does not is cut in the middle, on one line.
    const auto model = [](QQuickItem* row) {
        return vexa_test::findItem(row, "gatewayRequestModel");
    };
    // Whether a text is cut is known only after layout, so this is waited for. The row below it
    // can then be read at once.
    VEXA_TRY_VERIFY(!model(rows[0])->property("truncated").toBool(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(model(rows[1])->property("truncated").toBool());
    // Row 1 holds the 300 letters and row 2 a short name. Equal heights show that the long one was
    // cut and did not wrap onto more lines.
    EXPECT_EQ(rows[1]->height(), rows[2]->height());
    EXPECT_EQ(model(rows[2])->property("text").toString(), "<b>model</b>");
    // The first row is index 8: its 400 gives the danger tone, 12.6 is rounded to 13 ms, and 8 is
    // even, so retrieval is marked. The last row is index 3, which is odd and so has no mark.
    const auto first = rows.front()->property("row").value<LumoMCPRequestRowItem>();
    EXPECT_EQ(first.requestText, "POST /v1/chat/completions?n=8");
    EXPECT_EQ(first.statusTone, "danger");
    EXPECT_EQ(first.latencyText, "13 ms");
    EXPECT_TRUE(first.usedRAG);
    const auto last = rows.back()->property("row").value<LumoMCPRequestRowItem>();
    EXPECT_EQ(last.requestText, "POST /v1/chat/completions?n=3");
    EXPECT_FALSE(last.usedRAG);
    EXPECT_EQ(child("gatewayRequestCountPill")->property("text").toString(), "9 req");
}

// The gateway answered from the scripted runtime, a vault collection attached to the chat, and
// the official openai client as the other program.
class LumoMCPGatewayOpenAIClientTest : public LumoMCPGatewayViewsTest {
protected:
    // The skip is asked for again, since the base SetUp may return early without having prepared
    // anything for the runtime to build on.
    void SetUp() override {
        LumoMCPGatewayViewsTest::SetUp();
        if (IsSkipped()) return;
        // Every chat request gets this one scripted answer, so the test depends on what is sent
        // and logged and not on a model. Injection starts switched on, because the test first
        // needs grounded requests and turns it off later.
        startRuntime(
            routes({{"POST /api/chat", ollamaStream({"Basalt forms from cooling lava."})}}),
            [](LumoSettings& settings) {
                settings.selectedProvider = LumoProviderKind::ollama;
                settings.selectedModel = "qwen3:8b";
                settings.gatewayInjectActiveRAG = true;
            });
    }

    // One chat completion per question through the client, awaited while the tab runs on.
    void ask(const std::vector<std::string>& questions) {
        const vexa_test::NpmPeer& client = vexa_test::openAIClient();
        // The script's path comes first, then the folder two levels above the client's package
        // folder, the gateway's base URL and the model; whatever follows is taken as questions,
        // one request each. The base URL is read at this moment, so the gateway has to be started
        // already.
        std::vector<std::string> arguments{
            (vexa_test::fakesDirectory() / "openai_chat_requests.mjs").string(),
            client.packages->parent_path().parent_path().string(),
            studio_->gateway()->gatewayBaseURLString(), "qwen3:8b"};
        arguments.insert(arguments.end(), questions.begin(), questions.end());
        VexaProcessOptions options;
        options.timeout = std::chrono::seconds(120);
        // The process is awaited on another thread, so this one can go on handling events. The
        // lambda refers to local variables, which holds even if the ASSERT below returns early:
        // the destructor of a future from std::async waits for the thread, and run is destroyed
        // before the variables declared ahead of it.
        auto run = std::async(std::launch::async, [&] {
            return VexaProcessRunner::run(*client.node, arguments, options);
        });
        // A wait of zero seconds only asks whether the result is there. The process has its own
        // limit of 120 seconds, so 180 leaves it time to end and report before this gives up.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            180'000))
            << "the openai client never ended";
        const VexaProcessResult result = run.get();
        ASSERT_EQ(result.exitCode, 0) << result.stderrString();
    }

    // The row items are copied out as values, so they stay as read even if the card rebuilds its
    // rows.
    std::vector<LumoMCPRequestRowItem> shownRows() const {
        std::vector<LumoMCPRequestRowItem> items;
        for (QQuickItem* row : requestRows())
            items.push_back(row->property("row").value<LumoMCPRequestRowItem>());
        return items;
    }

    // Destroyed before the members of the base fixture, but only after TearDown has dropped the
    // studio that indexed its files.
    vexa_test::TemporaryDirectory documents_;
};

TEST_F(LumoMCPGatewayOpenAIClientTest, ItsRequestsShowNewestFirstWithModelCodeRetrievalAndTime) {
    VEXA_REQUIRE_OPENAI_CLIENT();
    showTab();
    vexa_test::writeFile(documents_.path() / "geology.txt",
                         "Basalt columns form when a thick lava flow cools and contracts.\n");
    // Indexing goes on after this call returns. The wait that follows asks for two things, the end
    // of indexing and a collection in the gateway's context; with only the first, the early
    // questions could go out ungrounded.
    studio_->vault()->indexFolderOrFiles({documents_.path() / "geology.txt"});
    VEXA_TRY_VERIFY(!studio_->vault()->isIndexingRAG() &&
                        !studio_->gateway()->buildGatewayContext().activeCollectionIDs.empty(),
                    vexa_test::kGuiWaitMs);

    type("gatewayPortField", QString::number(vexa_test::closedPort()));
    click("gatewayStartStopButton");
    ASSERT_TRUE(studio_->gateway()->isGatewayRunning());

    // Forty questions the collection answers: each one grounded.
    ask(std::vector<std::string>(40, "How do basalt columns form?"));
    // All forty must be counted before the switch is flipped, so that none of them is still under
    // way when the injection goes off.
    VEXA_TRY_COMPARE(studio_->gateway()->gatewayRequestCount(), std::int64_t{40},
                     vexa_test::kGuiWaitMs);
    // The injection switched off while the gateway runs holds from the next request on.
    click("gatewayInjectRAGSwitch");
    EXPECT_EQ(storedSettings().at("gatewayInjectActiveRAG"), false);
    EXPECT_EQ(child("gatewayStatusPill")->property("text").toString(), "Listening");
    ask({"How do basalt columns form?"});
    VEXA_TRY_COMPARE(child("gatewayRequestCountPill")->property("text").toString(),
                     QString("41 req"), vexa_test::kGuiWaitMs);

    // The studio keeps the newest forty; the card shows six, newest first.
    const std::vector<LumoGatewayRequestLog>& logs = studio_->gateway()->recentLogs();
    // Of 41 requests the oldest has been dropped. The front is the newest, the one sent with
    // injection off; the 39 after it come from the grounded batch.
    ASSERT_EQ(logs.size(), 40u);
    EXPECT_FALSE(logs.front().usedRAG);
    EXPECT_TRUE(std::all_of(logs.begin() + 1, logs.end(),
                            [](const LumoGatewayRequestLog& log) { return log.usedRAG; }));
    const std::vector<LumoMCPRequestRowItem> rows = shownRows();
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const LumoMCPRequestRowItem& row = rows[index];
        SCOPED_TRACE(index);
        EXPECT_EQ(row.statusText, "200");
        EXPECT_EQ(row.statusTone, "success");
        EXPECT_EQ(row.requestText, "POST /v1/chat/completions");
        EXPECT_EQ(row.model, "qwen3:8b");
        // Row 0 is the question asked after the switch was turned off; rows 1 to 5 are the newest
        // five of the forty grounded ones.
        EXPECT_EQ(row.usedRAG, index > 0);
        // The time differs from run to run, so only its form is checked: digits, a blank and "ms".
        EXPECT_TRUE(QRegularExpression("^[0-9]+ ms$").match(row.latencyText).hasMatch())
            << row.latencyText.toStdString();
    }
    // The runtime got the grounded questions with the collection's text, the last one without.
    const std::vector<Json> chats = requestsTo("/api/chat");
    // The runtime keeps all 41 requests and lists them oldest first, the reverse of the gateway's
    // log. So the front is a grounded question here and the back is the ungrounded one.
    ASSERT_EQ(chats.size(), 41u);
    EXPECT_NE(body(chats.front()).dump().find("Basalt columns form when"), std::string::npos);
    EXPECT_EQ(body(chats.back()).dump().find("Basalt columns form when"), std::string::npos);
}

TEST_F(LumoMCPGatewayViewsTest, CopiedCurlRunsInBashWithAnyModelNameIntact) {
    // The name holds the characters that need care on the way: an apostrophe ends a single-quoted
    // shell string, while double quotes and a backslash must be escaped in JSON. In the command
    // they appear as '\'' , \" and \\.
    const std::string model = "it's \"x\"\\";
    saveSettings([&](LumoSettings& settings) { settings.selectedModel = model; });
    showTab();
    click("copyGatewayCurlButton");
    EXPECT_EQ(toast(), "Copied curl command");
    const QString copied = QGuiApplication::clipboard()->text();
    // The model JSON-encoded, and its apostrophe closing and reopening the shell's quotes.
    const QString port = QString::number(studio_->gateway()->gatewayBoundPort());
    EXPECT_EQ(copied, "curl -s http://127.0.0.1:" + port +
                          "/v1/chat/completions \\\n"
                          "  -H \"Content-Type: application/json\" \\\n"
                          R"(  -d '{"model":"it'\''s \"x\"\\","messages":[{"role":"user",)"
                          R"("content":"Hello from Trelvin Suite!"}]}')");

    // A stub curl first on PATH prints what it was given, one argument a line after its -d.
    const auto bash = VexaBinaryLocator::locate("bash", std::nullopt);
    ASSERT_TRUE(bash);
    const fs::path bin = logs_.path() / "bin";
    fs::create_directories(bin);
    // The loop drops one argument at a time and prints the one after -d. printf with '%s' adds no
    // newline and leaves backslashes alone, so the output is the request body exactly as bash
    // passed it on.
    vexa_test::writeFile(bin / "curl",
                         "#!/bin/sh\nwhile [ $# -gt 0 ]; do if [ \"$1\" = -d ]; then "
                         "printf '%s' \"$2\"; fi; shift; done\n");
    // Without the execute permission the shell would pass over this file and look for curl further
    // along PATH.
    fs::permissions(bin / "curl", fs::perms::owner_all);
    VexaProcessOptions options;
    options.environment = {{"PATH", bin.string() + ":/usr/bin:/bin"}};
    // With -s, bash reads its commands from standard input, just as if the text had been pasted
    // into a terminal. The added newline ends the last command.
    options.standardInput = copied.toStdString() + "\n";
    const auto run = VexaProcessRunner::run(*bash, {"-s"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.stderrString();
    // Parsing the body undoes the JSON escapes after bash has undone its quoting. If the name
    // equals the original, both layers were right.
    const Json body = Json::parse(run.stdoutString());
    EXPECT_EQ(body.at("model"), model);
}

TEST_F(LumoMCPGatewayViewsTest, SuiteToolsRunWithTheirInputAndShowTheResult) {
    showTab();
    click("suiteToolChip_suite_find_files");
    ASSERT_TRUE(child("suiteToolInput")->isVisible());
    EXPECT_EQ(child("suiteToolInput")->property("placeholderText").toString(), "invoice.pdf");
    // Return in the field runs the tool as Run Tool does.
    type("suiteToolInput", "   ");
    QTest::keyClick(window_.get(), Qt::Key_Return);
    VEXA_TRY_VERIFY(child("toolResultPanel")->isVisible(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(textOf("toolResultOutput"), "Please provide a search query.");
    EXPECT_EQ(child("toolResultName")->property("text").toString(), "suite_find_files");
    EXPECT_EQ(toast(), "Please provide a search query.");
    EXPECT_TRUE(studio_->toastIsError());

    // A chip press empties the input, also for the tool already selected.
    type("suiteToolInput", "notes");
    click("suiteToolChip_suite_find_files");
    EXPECT_EQ(textOf("suiteToolInput"), "");

    click("suiteToolChip_suite_memory_status");
    EXPECT_FALSE(child("suiteToolInput")->isVisible());
    click("runSuiteToolButton");
    // The tool finishes some time after the click. The toast is waited for first, and the panel
    // and the log are read only once it names this tool.
    VEXA_TRY_COMPARE(toast(), QString("Executed suite_memory_status"), vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("toolResultName")->property("text").toString(), "suite_memory_status");
    EXPECT_TRUE(logged("mcp: Suite tool suite_memory_status finished (isError=false)"));

    // The mark lasts a set time: the titles are recorded as they change, so a machine too busy
    // to come back within that time still sees the mark shown and then gone.
    auto* state = qobject_cast<LumoMCPGatewayUIState*>(uiState());
    ASSERT_NE(state, nullptr);
    QStringList copyTitles{state->copyOutputTitle()};
    // The context object of the connection. It is declared after the list and so destroyed before
    // it, which cuts the connection while the variables the lambda refers to still exist.
    const QObject recorder;
    QObject::connect(state, &LumoMCPGatewayUIState::changed, &recorder, [&] {
        // The signal also reports other changes of the state, so a title is noted only when it
        // differs from the last one. Starting from "Copy", the click adds "Copied" and the end of
        // the mark adds "Copy" again.
        if (copyTitles.back() != state->copyOutputTitle())
            copyTitles.append(state->copyOutputTitle());
    });
    click("copyToolOutputButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), textOf("toolResultOutput"));
    VEXA_TRY_COMPARE(textOf("copyToolOutputButton"), QString("Copy"), vexa_test::kGuiWaitMs);
    EXPECT_EQ(copyTitles, QStringList({"Copy", "Copied", "Copy"}));
}

TEST_F(LumoMCPGatewayViewsTest, PresetsAddTheirPinnedRecordOnceAndTheFormNeedsNameAndCommand) {
    showTab();
    click("presetChip_fetch");
    EXPECT_EQ(toast(), "Added MCP preset 'Fetch'");
    // Kept as raw text, not parsed, so the later comparisons show that a repeated preset and a
    // refused form leave the file the same to the byte.
    const std::string once = vexa_test::readFile(dataFile("mcp-servers.json"));
    const Json servers = Json::parse(once);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].at("name"), "Fetch");
    EXPECT_EQ(servers[0].at("command"), "uvx");
    EXPECT_EQ(servers[0].at("arguments"), Json::array({"mcp-server-fetch==2026.10.24"}));
    EXPECT_EQ(servers[0].at("environmentKeys"), Json::array());
    EXPECT_EQ(servers[0].at("isEnabled"), true);
    EXPECT_EQ(servers[0].at("lastStatus"), "Not tested");
    EXPECT_TRUE(child("presetChip_fetch")->property("chip").value<LumoMCPPresetChipItem>().isAdded);
    EXPECT_TRUE(child("serverRow_Fetch")->isVisible());
    EXPECT_FALSE(child("noServersHint")->isVisible());
    // The row's switch takes room of its own before the name and the command line.
    const QQuickItem* toggle = child("serverSwitch");
    const QQuickItem* name = child("serverName");
    EXPECT_GT(toggle->width(), 0);
    // Both edges are turned into scene coordinates, because the switch and the name need not share
    // a parent. The right edge of the switch may touch the left edge of the name but not pass it.
    EXPECT_LE(toggle->mapToScene({toggle->width(), 0}).x(), name->mapToScene({0, 0}).x());

    click("presetChip_fetch");
    EXPECT_EQ(toast(), "MCP preset 'Fetch' is already added");
    // Pressing a preset that is already there is only a notice, unlike the refused form further
    // down, whose toast is an error.
    EXPECT_FALSE(studio_->toastIsError());
    EXPECT_EQ(vexa_test::readFile(dataFile("mcp-servers.json")), once);

    QObject* state = uiState();
    ASSERT_NE(state, nullptr);
    // A name of blanks counts as missing. The command keeps its starting value "npx", so the name
    // alone causes the refusal.
    state->setProperty("newServerName", "  ");
    state->setProperty("newServerArgs", "-y x");
    state->setProperty("newServerEnvKeys", "KEY");
    click("addServerButton");
    EXPECT_EQ(toast(), "Name and command are required");
    EXPECT_TRUE(studio_->toastIsError());
    EXPECT_EQ(vexa_test::readFile(dataFile("mcp-servers.json")), once);
    // The form is emptied even though nothing was added, and the command goes back to "npx" rather
    // than to an empty text.
    EXPECT_EQ(state->property("newServerName").toString(), "");
    EXPECT_EQ(state->property("newServerArgs").toString(), "");
    EXPECT_EQ(state->property("newServerEnvKeys").toString(), "");
    EXPECT_EQ(state->property("newServerCommand").toString(), "npx");

    // The switch only flips the stored flag.
    click("serverSwitch");
    EXPECT_EQ(Json::parse(vexa_test::readFile(dataFile("mcp-servers.json")))[0].at("isEnabled"),
              false);
    EXPECT_FALSE(child("serverSwitch")->property("checked").toBool());
    // A server that is switched off can still be asked for its tools.
    EXPECT_TRUE(child("discoverToolsButton")->isEnabled());

    // Deleting the server clears the preset's mark.
    click("deleteServerButton");
    EXPECT_FALSE(
        child("presetChip_fetch")->property("chip").value<LumoMCPPresetChipItem>().isAdded);
    EXPECT_TRUE(child("noServersHint")->isVisible());
}

// A tool server of each kind: the scripted one, whose echo answers with the call's parameters,
// and the published reference server from npm, whose echo repeats its message.
struct ToolServerCase {
    // Serves as the server's name in the studio and as the ending of the test's name, so it must
    // be unique and made of letters, digits or underscores only.
    const char* name;
    bool isReference;
    const char* arguments;
    // A fragment looked for inside the output, not the whole of it, since the servers may wrap the
    // echoed text in more.
    const char* expectedOutput;
};
// GoogleTest finds this by the parameter's type and prints the name in its messages; without it,
// it would print the struct's raw bytes.
void PrintTo(const ToolServerCase& server, std::ostream* out) { *out << server.name; }

class LumoMCPGatewayToolServerTest : public LumoMCPGatewayViewsTest,
                                     public testing::WithParamInterface<ToolServerCase> {};

TEST_P(LumoMCPGatewayToolServerTest, DiscoverThenCallAToolWithJSONArgumentsAndBadJSON) {
    const ToolServerCase& server = GetParam();
    // Asked only for the reference case, so the scripted case also runs on a machine without the
    // npm package.
    if (server.isReference) VEXA_REQUIRE_REFERENCE_MCP_SERVERS();
    showTab();
    if (server.isReference) {
        const vexa_test::NpmPeer& npm = vexa_test::referenceMCPServers();
        // The server's script is run by node directly from the package folder; the "stdio"
        // argument selects the transport.
        studio_->tools()->addMCPServer(
            server.name, QString::fromStdString(npm.node->string()),
            QString::fromStdString(
                (*npm.packages / "server-everything" / "dist" / "index.js").string() + " stdio"),
            "");
    } else {
        addScriptedServer(server.name);
    }
    EXPECT_EQ(child("serverStatusPill")->property("text").toString(), "Not tested");
    click("discoverToolsButton");
    VEXA_TRY_VERIFY(child("serverStatusPill")->property("text").toString().startsWith("OK ("),
                    90'000);
    // The number of tools is taken from the stored record, so the same checks serve both servers,
    // whatever each one lists. File, pill and toast must then agree on it.
    const Json stored = Json::parse(vexa_test::readFile(dataFile("mcp-servers.json")));
    const Json& tools = stored[0].at("discoveredTools");
    ASSERT_FALSE(tools.empty());
    const std::string count = std::to_string(tools.size());
    EXPECT_EQ(stored[0].at("lastStatus"), "OK (" + count + " tools)");
    EXPECT_EQ(child("serverStatusPill")->property("text").toString().toStdString(),
              "OK (" + count + " tools)");
    EXPECT_EQ(toast().toStdString(),
              std::string(server.name) + ": discovered " + count + " MCP tool(s)");
    EXPECT_TRUE(std::any_of(tools.begin(), tools.end(), [](const Json& tool) {
        return tool.at("name") == "echo";
    })) << tools.dump();
    // The status is set before the chips need exist, as the grid makes them on its own time. A
    // chip must be there and visible before it can be clicked.
    VEXA_TRY_VERIFY(find("toolChip_echo") != nullptr && find("toolChip_echo")->isVisible(),
                    vexa_test::kGuiWaitMs);
    EXPECT_TRUE(child("discoverToolsButton")->isEnabled());

    type("invokeArgsJSONField", server.arguments);
    click("toolChip_echo");
    VEXA_TRY_COMPARE(toast(), QString("MCP tool 'echo' completed"), 90'000);
    EXPECT_EQ(child("toolResultName")->property("text").toString(), "echo");
    EXPECT_NE(textOf("toolResultOutput").indexOf(server.expectedOutput), -1)
        << textOf("toolResultOutput").toStdString();
    EXPECT_FALSE(studio_->tools()->lastToolResult()->isError);
    EXPECT_FALSE(child("toolResultCutNote")->isVisible());

    // An unfinished object, so parsing the arguments fails. The refusal takes the same way as a
    // result: it fills the output panel, raises an error toast and is kept as the last result with
    // its error flag set.
    type("invokeArgsJSONField", "{oops");
    click("toolChip_echo");
    const QString invalid =
        R"(Invalid tool arguments: Arguments must be a valid JSON object (e.g. {"key": "value"}).)";
    VEXA_TRY_COMPARE(toast(), invalid, 90'000);
    EXPECT_EQ(textOf("toolResultOutput"), invalid);
    EXPECT_TRUE(studio_->toastIsError());
    EXPECT_TRUE(studio_->tools()->lastToolResult()->isError);
    // A call never changes the server list.
    EXPECT_EQ(Json::parse(vexa_test::readFile(dataFile("mcp-servers.json"))), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, LumoMCPGatewayToolServerTest,
    testing::Values(ToolServerCase{"scripted", false, R"({"text": "hi"})", R"("text": "hi")"},
                    ToolServerCase{"everything", true, R"({"message": "hello from the tab"})",
                                   "hello from the tab"}),
    [](const testing::TestParamInfo<ToolServerCase>& info) {
        // Gives the cases readable endings, "/scripted" and "/everything", in place of the index
        // numbers.
        return std::string(info.param.name);
    });

// A server listing far more tools than a discovery keeps: the toast says the list was cut, and
// the grid makes chips only for the rows on screen, the last one once scrolled to.
TEST_F(LumoMCPGatewayViewsTest, AHugeToolListIsCutAndMakesChipsOnlyForTheRowsOnScreen) {
    showTab();
    addScriptedServer("many", Json{{"tool_count", 30000}});
    click("discoverToolsButton");
    // Tool names are padded to five digits. The wait is for the first chip; by then the toast and
    // the status are expected to be final and are read at once.
    VEXA_TRY_VERIFY(find("toolChip_tool-00001") != nullptr, 60'000);
    EXPECT_EQ(toast(), "many: the server listed 30000 MCP tools; kept the first 2000");
    // The pill counts the 2000 tools that were kept, while the toast also tells of the 30000 that
    // were listed.
    EXPECT_EQ(child("serverStatusPill")->property("text").toString(), "OK (2000 tools)");
    const auto chips = [this] {
        int count = 0;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // The comparison gives true or false and is added as 1 or 0.
            count += item->objectName().startsWith("toolChip_");
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(root_.get());
        return count;
    };
    // 200 is a loose upper bound: the exact number depends on the grid's height and on how far it
    // builds ahead. A grid making a chip for each of the 2000 tools would be far over it.
    EXPECT_LT(chips(), 200);
    // Scrolled by the view's own QML method, called by name. The count is taken again at the end,
    // so chips scrolled out of sight must have been released rather than added to.
    QMetaObject::invokeMethod(child("toolGrid"), "positionViewAtEnd");
    VEXA_TRY_VERIFY(find("toolChip_tool-02000") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_LT(chips(), 200);
}

// The panel draws the beginning of a long output and says so; Copy takes the whole output.
TEST_F(LumoMCPGatewayViewsTest, ALongResultShowsItsBeginningAndCopyTakesAllOfIt) {
    constexpr int kBytes = 3'000'000;
    showTab();
    addScriptedServer("long", Json{{"result_bytes", kBytes}});
    click("discoverToolsButton");
    VEXA_TRY_VERIFY(find("toolChip_echo") != nullptr && find("toolChip_echo")->isVisible(), 60'000);
    click("toolChip_echo");
    VEXA_TRY_COMPARE(toast(), QString("MCP tool 'echo' completed"), 60'000);
    const QString shown = textOf("toolResultOutput");
    EXPECT_TRUE(shown.startsWith("line 00000001 of the scripted result"))
        << shown.left(80).toStdString();
    // The limit comes from the same constant the app uses, so the test follows when it is changed.
    // The cast is there because the size is a signed type.
    EXPECT_LE(shown.size(), static_cast<qsizetype>(lumo_tool_servers::kShownOutputCharacters));
    ASSERT_TRUE(child("toolResultCutNote")->isVisible());
    EXPECT_EQ(textOf("toolResultCutNote"),
              "Showing the beginning of the output. Copy takes all of it.");
    click("copyToolOutputButton");
    const QString copied = QGuiApplication::clipboard()->text();
    // Characters can be compared with bytes here because the scripted text takes one byte for each
    // character.
    EXPECT_EQ(copied.size(), kBytes);
    EXPECT_EQ(copied.toStdString(), studio_->tools()->lastToolResult()->output);
}

// A server that dies at start leaves a long error in its pill: the pill wraps it at its words,
// so every word shows inside it and nothing runs under the buttons beside it.
TEST_F(LumoMCPGatewayViewsTest, ALongServerErrorShowsWholeInsideItsPill) {
    showTab();
    addScriptedServer("gone", Json{{"exit_at_start", true}});
    click("discoverToolsButton");
    VEXA_TRY_VERIFY(textOf("serverStatusPill").startsWith("Error: "), 60'000);
    QQuickItem* pill = child("serverStatusPill");
    QQuickItem* text = vexa_test::findItem(pill, "statusPillText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), textOf("serverStatusPill"));
    // Not cut and on more than one line: together these show that the error was wrapped. Either
    // check alone would also pass for a text that is short or shortened.
    EXPECT_FALSE(text->property("truncated").toBool());
    EXPECT_GT(text->property("lineCount").toInt(), 1);
    const QRectF pillBox = pill->mapRectToScene(pill->boundingRect());
    // Measured by the content's size and not by the item's own box, since a text can be drawn
    // beyond the box of its item.
    const QRectF textBox = text->mapRectToScene(QRectF(
        0, 0, text->property("contentWidth").toReal(), text->property("contentHeight").toReal()));
    EXPECT_TRUE(pillBox.contains(textBox))
        << "text " << textBox.width() << "x" << textBox.height() << " in a pill " << pillBox.width()
        << "x" << pillBox.height();
    QQuickItem* discover = child("discoverToolsButton");
    // Both boxes are in scene coordinates, so the comparison holds although the pill and the
    // button may have different parents.
    EXPECT_LE(pillBox.right(), discover->mapRectToScene(discover->boundingRect()).left());
}

// The pill keeps the error as it is; resting the pointer on it tells how the server ended: its
// exit status and the end of its standard error, as plain text.
TEST_F(LumoMCPGatewayViewsTest, AServerThatEndedTellsItsExitStatusInItsStatusToolTip) {
    showTab();
    // The markup in the error text is there to show that it is not interpreted. The text ends with
    // a newline, which the tooltip expected below no longer has.
    addScriptedServer("dying", Json{{"stderr_text", "Traceback\nValueError: <b>bad</b>\n"},
                                    {"exit_at_start", true}});
    click("discoverToolsButton");
    VEXA_TRY_VERIFY(textOf("serverStatusPill").startsWith("Error: "), 60'000);
    const QString status = textOf("serverStatusPill");
    // The id is 1 because the server ended before it answered the very first request of the
    // discovery.
    EXPECT_EQ(status,
              "Error: MCP JSON-RPC protocol error: MCP server closed stdout before "
              "replying to request id 1.");
    const QString tip = status +
                        "\n\nThe server exited with status 3. The last lines of its standard "
                        "error:\nTraceback\nValueError: <b>bad</b>";
    EXPECT_EQ(
        child("serverRow_dying")->property("server").value<LumoMCPServerRowItem>().statusToolTip,
        tip);

    QQuickItem* pill = child("serverStatusPill");
    // A tooltip is a popup and not an item in the visual tree, so it is looked for among the
    // pill's QObject descendants instead of with findItem.
    QObject* toolTip = pill->findChild<QObject*>("serverStatusToolTip");
    ASSERT_NE(toolTip, nullptr);
    EXPECT_FALSE(toolTip->property("visible").toBool());
    // A point just inside the pill's top left corner. Only the pointer is moved, without a press,
    // as hovering must be enough; the tooltip may open after a delay, hence the wait.
    QTest::mouseMove(window_.get(), pill->mapToScene(QPointF(5, 5)).toPoint());
    VEXA_TRY_VERIFY(toolTip->property("visible").toBool(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(toolTip->property("text").toString(), tip);
    auto* toolTipText = toolTip->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(toolTipText, nullptr);
    // With plain text the "<b>" from the server's output shows as typed; otherwise a text that
    // looks like markup could be drawn as such.
    EXPECT_EQ(toolTipText->property("textFormat").toInt(), Qt::PlainText);

    // A server that answers has no tooltip.
    addScriptedServer("fine");
    VEXA_TRY_VERIFY(find("serverRow_fine") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(
        child("serverRow_fine")->property("server").value<LumoMCPServerRowItem>().statusToolTip,
        "");
}

TEST_F(LumoMCPGatewayViewsTest, EveryControlHasARoleAndTheNameAUserReads) {
    // Controls name themselves from their text once a screen reader is there, as over AT-SPI.
    QAccessible::setActive(true);
    showTab();
    // Every part shown: a request, a tool result, a server with its tools.
    studio_->gateway()->recordRequest({.id = "log", .method = "GET", .path = "/health"}, 1);
    addScriptedServer("scripted");
    click("discoverToolsButton");
    VEXA_TRY_VERIFY(find("toolChip_echo") != nullptr && find("toolChip_echo")->isVisible(), 60'000);
    click("toolChip_echo");
    VEXA_TRY_VERIFY(child("toolResultPanel")->isVisible(), 60'000);
    // Opens the input of a suite tool, so that this field is among the controls that are checked.
    click("suiteToolChip_suite_find_files");

    std::vector<std::string> unnamed;
    int controls = 0;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // A hidden item ends the walk for everything below it, so parts that must be checked have
        // to be opened beforehand, as is done above.
        if (!item->isVisible()) return;
        // Many items are layout only and have no accessible interface. They are not counted, but
        // the walk still goes on to their children.
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item)) {
            switch (accessible->role()) {
                case QAccessible::Button:
                case QAccessible::CheckBox:
                case QAccessible::EditableText:
                case QAccessible::RadioButton:
                    ++controls;
                    // A name of blanks alone is treated as missing. The object name and class are
                    // collected, so a single run lists all the controls that lack a name.
                    if (accessible->text(QAccessible::Name).trimmed().isEmpty())
                        unnamed.push_back(item->objectName().toStdString() + " (" +
                                          item->metaObject()->className() + ")");
                    break;
                default:
                    break;
            }
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root_.get());
    // Guards the check below: a walk that found no controls would leave the list empty and pass
    // without having tested anything.
    EXPECT_GT(controls, 20);
    EXPECT_TRUE(unnamed.empty()) << testing::PrintToString(unnamed);
}

TEST_F(LumoMCPGatewayViewsTest, AServerThatNeverAnswersTimesOutWhileTheTabStaysResponsive) {
    showTab();
    addScriptedServer("silent", Json{{"silent", true}});
    click("discoverToolsButton");
    // Read directly after the click, so the button must be disabled within the click itself,
    // before any event could deliver a second press.
    EXPECT_FALSE(child("discoverToolsButton")->isEnabled());
    VEXA_TRY_VERIFY(find("discoverSpinner") && find("discoverSpinner")->isVisible(),
                    vexa_test::kGuiWaitMs);
    // The spinner takes the accent colour of its own server's row, not a fixed one.
    EXPECT_EQ(spinnerDotColor(child("discoverSpinner")),
              child("serverRow_silent")->property("accent").value<QColor>());
    // Meanwhile the tab still answers clicks.
    click("suiteToolChip_suite_find_files");
    EXPECT_TRUE(child("suiteToolInput")->isVisible());
    // The discovery's 12 seconds, in the bridge's words.
    VEXA_TRY_COMPARE(child("serverStatusPill")->property("text").toString(),
                     QString("Error: MCP stdio call timed out after 12s."), 60'000);
    // The toast carries the bare message, while the pill and the stored status put "Error: " in
    // front of it.
    EXPECT_EQ(toast(), "MCP stdio call timed out after 12s.");
    EXPECT_TRUE(studio_->toastIsError());
    // After the failure the button works again, so the discovery can be repeated.
    EXPECT_TRUE(child("discoverToolsButton")->isEnabled());
    EXPECT_EQ(Json::parse(vexa_test::readFile(dataFile("mcp-servers.json")))[0].at("lastStatus"),
              "Error: MCP stdio call timed out after 12s.");
}

}  // namespace
