// The studio view model on a temporary data folder with its own telemetry bus and logger, and
// optionally a scripted model runtime that every provider's endpoint points at. Shared by the
// studio's tests: what it saved, logged and published can be read back.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/LumoStudioTestAccess.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "Support/VexaFakePeer.hpp"
#include "Support/VexaLoopbackTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace lumo_studio_test {

class BuildGate;

class StudioTest : public testing::Test {
protected:
    void SetUp() override { VEXA_REQUIRE_GUI_APPLICATION(); }

    // Settings saved before the studio starts: every endpoint at the runtime when one runs,
    // else at a loopback port where nothing listens, so nothing leaves the machine.
    void saveSettings(const std::function<void(LumoSettings&)>& adjust = {}) {
        LumoSettings settings;
        settings.language = VexaLanguage::en;
        const std::string endpoint =
            runtime_ ? runtime_->baseURL()
                     : "http://127.0.0.1:" + std::to_string(vexa_test::closedPort());
        for (const LumoProviderKind kind :
             {LumoProviderKind::ollama, LumoProviderKind::lmStudio, LumoProviderKind::mlxServer,
              LumoProviderKind::openAICompatible, LumoProviderKind::trelvinCredits}) {
            settings.setEndpoint(endpoint, kind);
        }
        if (adjust) adjust(settings);
        LumoPersistenceStore(dataFolder()).settings().saveSettings(settings);
    }

    // Starts the scripted runtime with `script` and saves settings that point at it.
    void startRuntime(const Json& script, const std::function<void(LumoSettings&)>& adjust = {}) {
        runtime_ = vexa_test::FakePeer::runtime(script);
        saveSettings(adjust);
    }

    // The studio as made: its stored data is read off the main thread and comes in through the
    // event loop. `testHookBeforeReadingData` runs on the reading thread before it reads.
    std::unique_ptr<LumoStudioViewModel> makeStudioWhileLoading(
        std::function<void()> testHookBeforeReadingData = {}) {
        auto studio = std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = dataFolder(),
            .telemetryBus = bus_,
            .logger = &logger_,
            .testHookBeforeReadingData = std::move(testHookBeforeReadingData)});
        studios_.emplace_back(studio.get());
        return studio;
    }

    // The studio once its stored data is in and its start-up has run.
    std::unique_ptr<LumoStudioViewModel> makeStudio() {
        auto studio = makeStudioWhileLoading();
        waitForData(*studio);
        return studio;
    }

    // A studio whose current chat is grounded in a collection indexed a moment ago ("The launch
    // code word is heliotrope."), the build of which `builds` holds until opened.
    std::unique_ptr<LumoStudioViewModel> makeStudioGroundedInAHeldBuild(BuildGate& builds);

    static void waitForData(const LumoStudioViewModel& studio) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(studio); }, 60'000))
            << "the stored data never came in";
    }

    // The runtime's requests to `path`, oldest first.
    std::vector<Json> requestsTo(std::string_view path) const {
        std::vector<Json> found;
        for (Json& request : runtime_->requests()) {
            if (request.at("path") == path) found.push_back(std::move(request));
        }
        return found;
    }

    static Json body(const Json& request) {
        return Json::parse(request.at("body").get<std::string>());
    }

    // "category: message", newest first.
    std::vector<std::string> logLines(VexaLogLevel atLeast = VexaLogLevel::info) const {
        std::vector<std::string> lines;
        for (const VexaLogEntry& entry : logger_.recentEntries(200, atLeast))
            lines.push_back(entry.category + ": " + entry.message);
        return lines;
    }

    // Error lines only, newest first.
    std::vector<std::string> errorLines() const { return logLines(VexaLogLevel::error); }

    bool logged(std::string_view line) const {
        for (const std::string& entry : logLines(VexaLogLevel::debug)) {
            if (entry == line) return true;
        }
        return false;
    }

    std::filesystem::path dataFolder() const { return data_.path() / "VexaLumo"; }
    // What the studios saved so far is on disk by then.
    std::filesystem::path dataFile(std::string_view name) const {
        waitForSaves();
        return dataFolder() / name;
    }
    LumoPersistenceStore store() const {
        waitForSaves();
        return LumoPersistenceStore(dataFolder());
    }
    // The studios write their data files off the main thread.
    void waitForSaves() const {
        for (const QPointer<LumoStudioViewModel>& studio : studios_) {
            if (!studio.isNull()) LumoStudioTestAccess::waitUntilDataWritten(*studio);
        }
    }
    // The same, and what the saves reported (failures in the log and the notices) is in.
    void settleSaves() const {
        waitForSaves();
        QCoreApplication::sendPostedEvents();
    }

    // This app's tile in the suite folder, if one is there.
    std::optional<VexaLiveActivityTile> liveTile() const {
        for (const VexaLiveActivityTile& tile :
             bus_.readLiveTiles(std::chrono::system_clock::now(), 60)) {
            if (tile.app == VexaSuiteApp::vexaLumo) return tile;
        }
        return std::nullopt;
    }

    vexa_test::TemporaryDirectory data_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    std::unique_ptr<vexa_test::FakePeer> runtime_;
    std::vector<QPointer<LumoStudioViewModel>> studios_;
};

// Holds every build of the vault's chunks that reaches it while closed: the hook goes into the
// studio's environment (testHookBeforeBuildingRAGIndex) and runs on the building thread.
class BuildGate {
public:
    void close() {
        const std::lock_guard guard(lock_);
        closed_ = true;
    }
    void open() {
        {
            const std::lock_guard guard(lock_);
            closed_ = false;
        }
        opened_.notify_all();
    }
    std::function<void()> hook() {
        return [this] {
            std::unique_lock guard(lock_);
            opened_.wait(guard, [&] { return !closed_; });
        };
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool closed_ = false;
};

inline std::unique_ptr<LumoStudioViewModel> StudioTest::makeStudioGroundedInAHeldBuild(
    BuildGate& builds) {
    const vexa_test::TemporaryDirectory docs;
    vexa_test::writeFile(docs.path() / "notes.txt", "The launch code word is heliotrope.");
    const LumoRAGIndexResult indexed = OfflineRAGEngine().indexURLs(
        LumoRAGIndexRequest{.urls = {docs.path()}, .collectionName = "docs"});
    auto studio = std::make_unique<LumoStudioViewModel>(
        LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                         .telemetryBus = bus_,
                                         .logger = &logger_,
                                         .testHookBeforeBuildingRAGIndex = builds.hook()});
    waitForData(*studio);
    builds.close();
    lumo_vault_test::mergeIndexResult(*studio->vault(), indexed.collection, indexed.chunks);
    studio->conversations()->toggleRAGCollectionForCurrentChat(
        QString::fromStdString(indexed.collection.id));
    return studio;
}

// Opens `builds` once a generous deadline has passed, unless it goes first: should the main
// thread wait for a held build after all, this lets the wait end, too late, and tells.
class LateOpening {
public:
    explicit LateOpening(BuildGate& builds)
        : thread_([this, &builds](std::stop_token stop) {
              std::mutex lock;
              std::condition_variable_any never;
              std::unique_lock guard(lock);
              never.wait_for(guard, stop, std::chrono::milliseconds(vexa_test::kGuiWaitMs),
                             [] { return false; });
              // Gone first (the test ended or failed early): the held build ends too.
              if (!stop.stop_requested()) opened_ = true;
              builds.open();
          }) {}

    bool opened() const { return opened_; }

private:
    std::atomic<bool> opened_ = false;
    std::jthread thread_;
};

// A scripted answer in Ollama's streaming form.
inline Json ollamaStream(const std::vector<std::string>& pieces, int intervalMs = 0) {
    Json events = Json::array();
    for (const std::string& piece : pieces) events.push_back({{"message", {{"content", piece}}}});
    events.push_back({{"done", true}, {"eval_count", 3}});
    Json answer{{"kind", "ndjson"}, {"events", events}};
    if (intervalMs > 0) answer["interval_ms"] = intervalMs;
    return answer;
}

inline Json routes(std::initializer_list<std::pair<const std::string, Json>> table) {
    Json all = Json::object();
    for (const auto& [route, answers] : table)
        all[route] = answers.is_array() ? answers : Json::array({answers});
    return Json{{"routes", all}};
}

// The text items under `root`, in the visual tree, that draw `text`: popups and menus place
// theirs there when they show.
inline std::vector<const QQuickItem*> itemsDrawing(const QQuickItem* root, const QString& text) {
    std::vector<const QQuickItem*> found;
    if (root == nullptr) return found;
    if (root->property("textFormat").isValid() && root->property("text").toString() == text)
        found.push_back(root);
    for (const QQuickItem* item : root->childItems()) {
        for (const QQuickItem* drawing : itemsDrawing(item, text)) found.push_back(drawing);
    }
    return found;
}

// Fails the test for each item under `root` that draws `text` other than as plain text, and
// when none draws it at all: a name or path from outside is never read as markup.
inline void expectDrawnAsPlainText(const QQuickItem* root, const QString& text) {
    const std::vector<const QQuickItem*> drawing = itemsDrawing(root, text);
    EXPECT_FALSE(drawing.empty()) << "nothing draws " << text.toStdString();
    for (const QQuickItem* item : drawing) {
        EXPECT_EQ(item->property("textFormat").toInt(), Qt::PlainText)
            << text.toStdString() << " is read as markup by " << item->metaObject()->className();
    }
}

// The colour a busy indicator draws its dots in.
inline QColor spinnerDotColor(const QQuickItem* spinner) {
    const auto* dots =
        spinner != nullptr ? spinner->property("contentItem").value<QQuickItem*>() : nullptr;
    return dots != nullptr ? dots->property("fill").value<QColor>() : QColor();
}

// Waits until `item` stopped moving, as a menu's rows do while the menu opens and places itself:
// true once its place held for three polls.
inline bool waitUntilSettled(const QQuickItem* item) {
    QPointF last(-1, -1);
    int still = 0;
    return QTest::qWaitFor(
        [&] {
            const QPointF now = item->mapToScene({0, 0});
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 3;
        },
        vexa_test::kGuiWaitMs);
}

// The labels of a glass dropdown's menu items, in the menu's order.
inline QStringList dropdownMenuLabels(const QQuickItem* dropdown) {
    QObject* menu = dropdown->property("popupMenu").value<QObject*>();
    QStringList labels;
    const int count = menu->property("count").toInt();
    for (int index = 0; index < count; ++index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, index));
        labels << (item != nullptr ? item->property("text").toString() : QString());
    }
    return labels;
}

}  // namespace lumo_studio_test

using LumoStudioViewModelTest = lumo_studio_test::StudioTest;
