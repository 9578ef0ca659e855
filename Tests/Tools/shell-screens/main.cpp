// shell-screens: the desktop app's shell windows with their hosted views, chat message rows in a
// plain window, and the chat workspace's parts, in English or Turkish, rendered once to a PNG for
// people to look at (scripts/screenshots runs it offscreen):
//   shell-screens --screen studio|chat|chat-empty|popover|quickask|messages|chat-sidebar|
//                          chat-welcome|chat-offline|settings|app-icons|models|
//                          models-offline|models-pull-low|arena|arena-empty|arena-custom-tag|arena-racing|
//                          arena-model-menu|mcp|mcp-working|mcp-failed|vault|vault-narrow|
//                          vault-empty|vault-indexing|vault-drop-refused|vault-no-match|
//                          vault-inspector|vault-inspector-no-match|credits-popover|
//                          credits-popover-signed-in|credits-editor-error|
//                          credits-card-signed-in|credits-card-device|credits-card-token|
//                          credits-section|credits-section-signed-in|settings-catalog|
//                          settings-language|version-sheet|feedback-form|feedback-error|
//                          feedback-sending|feedback-receipt|studio-index-link|
//                          studio-data-notice|studio-toast-template|studio-toast-error|
//                          studio-toast-arena|studio-toast-cut-off|studio-toast-left-out|
//                          studio-minimum|arena-long-names|chat-long-collection|studio-menu-0…3
//                 --language en|tr
//                 [--tab providers|inferenceAndRAG|generalAndDesktop|versionAndLogs]
//                 [--proc folder] [--feedback-base-url address]
//                 --screenshot file.png
// `app-icons` shows the tray icon and the window icon on a dark and a light panel.
// `mcp` shows the tools and gateway tab as first met, in a window tall enough for its cards;
// `mcp-working` and `mcp-failed` show it at work and after failures (MCPScreens.hpp).
// `chat` shows a conversation with a few turns, `chat-empty` a new one (the welcome screen). The
// other chat screens show the chat workspace's parts on their own, on fixture conversations.
// `models` shows the models tab over the kernel figures of --proc, a hardware monitor's status,
// fixture runtime models and a download under way; `models-offline` the same tab with the runtime
// down and a catalog filter that leaves nothing; `models-pull-low` the tab in a short window,
// scrolled to the end of the catalog when a download starts there.
// `settings-catalog` shows the providers tab scrolled to its model catalog card, over the kit's
// default catalog and two installed models.
// The credits screens show the header pill's wallet popover, the settings' wallet card and the
// credits section, signed out or on a scripted gateway's fixture account (CreditsScreens).
// `arena` shows a finished race and four past ones with the drawer open, `arena-custom-tag` the
// same with side B's custom tag popover, `arena-empty` the tab before any race with the drawer
// open, `arena-racing` a race under way (side A thinking, side B failed), `arena-model-menu`
// side A's model menu over fixture runtime models.
// `studio-minimum`, `arena-long-names`, `chat-long-collection` and `studio-menu-0` to `-3` show
// the studio at its minimum size: as it is, with long model names in the Arena, with a long
// collection chip in the chat's header, and with one menu of its menu bar open (FitScreens.hpp).
// It runs the real controllers on the data folder of its environment; the screenshots script
// points HOME and XDG_* at a fresh temporary folder.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "../CatalogFixture.hpp"
#include "CreditsScreens.hpp"
#include "FeedbackScreens.hpp"
#include "FitScreens.hpp"
#include "MCPScreens.hpp"
#include "ScreenItems.hpp"
#include "StudioNoticeScreens.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "VaultScreens.hpp"
#include "VersionLogsScreens.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Design/VexaFloatingPanel.hpp"
#include "VexaKit/Design/VexaUIFont.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoApp/App/LumoMainMenu.hpp"
#include "VexaLumoApp/App/VexaLumoAppDelegate.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowController.hpp"
#include "VexaLumoApp/Controllers/MenuBarLumoController.hpp"
#include "VexaLumoApp/Controllers/QuickAskPanelController.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioItems.hpp"
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaUIState.hpp"
#include "VexaLumoApp/Views/LumoModelsHubView/LumoModelsHub.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace {

LumoCitation citation(std::string id, std::string title, std::string path, std::string place) {
    LumoCitation record;
    record.id = std::move(id);
    record.documentTitle = std::move(title);
    record.filePath = std::move(path);
    record.lineOrPage = std::move(place);
    record.excerpt = "Run scripts/run-tests with the build folder and a test filter.";
    return record;
}

// The rows' inputs that QML cannot spell: citations and metrics, and the reasoning card opened.
void fillMessageRows(QQuickWindow* window) {
    QQuickItem* answer = window->findChild<QQuickItem*>("answerRow");
    if (answer == nullptr) return;
    answer->setProperty(
        "citations",
        QVariant::fromValue(QList<LumoCitationItem>{
            LumoCitationItem(citation("1", "README.md", "/home/user/project/README.md", "L12-30")),
            LumoCitationItem(
                citation("2", "run-tests", "/home/user/project/scripts/run-tests", "L1-18")),
            LumoCitationItem(citation("3", "Building and testing on Debian 12.pdf",
                                      "/home/user/Documents/Building and testing on Debian 12.pdf",
                                      "p. 4")),
        }));
    answer->setProperty("metrics",
                        QVariant::fromValue(LumoInferenceMetricsItem(
                            LumoInferenceMetrics(1234.56, 42.26, 512, 48, 12'400, "qwen3:8b"))));
    for (QObject* child : answer->children()) {
        if (QString(child->metaObject()->className()).startsWith("LumoMessageRowState"))
            QMetaObject::invokeMethod(child, "toggleReasoning");
    }
}

}  // namespace

namespace {

// A finished answer with its reasoning and figures, a runtime that holds the selected model and
// a chat grounded in two knowledge bases, as the Quick Ask panel shows them.
void showQuickAskFixture(LumoStudioViewModel& studio, VexaLanguage language) {
    const bool turkish = language == VexaLanguage::tr;
    studio.updateSettings([](LumoSettings& settings) { settings.selectedModel = "qwen3:8b"; });
    const auto showRuntime = [models = studio.models()] {
        LumoModelInfo model;
        model.id = "ollama::qwen3:8b";
        model.name = "qwen3:8b";
        model.isLoaded = true;
        models->setDiscoveredModels({model});
        models->setEndpointReachable(true);
    };
    showRuntime();
    // The launch's own model refresh finds no runtime here; the fixture stands again after it.
    QObject::connect(studio.models(), &LumoStudioModels::isRefreshingModelsChanged, studio.models(),
                     [showRuntime, models = studio.models()] {
                         if (!models->isRefreshingModels()) showRuntime();
                     });
    studio.conversations()->createNewConversation(
        std::nullopt, std::vector<std::string>{"fixture-notes", "fixture-manuals"});
    studio.quickAsk()->setPromptText(
        std::string(turkish ? "Sürüm notlarını üç maddede özetle"
                            : "Summarise the release notes in three points"));
    LumoStreamBuffer& buffer = *studio.streamBuffer();
    buffer.beginQuickStream();
    buffer.appendQuickChunk(
        turkish ? "1. Hızlı Sor paneli artık yanıtı akış halinde gösteriyor.\n"
                  "2. Bilgi tabanları yanıtları kaynaklarla destekliyor.\n"
                  "3. Ayarlar tek bir sayfada toplandı."
                : "1. The Quick Ask panel now streams its answer as it arrives.\n"
                  "2. Knowledge bases ground answers in your own documents.\n"
                  "3. Settings moved into a single sheet.",
        turkish ? "Notlarda üç büyük değişiklik var." : "The notes list three larger changes.");
    buffer.finishQuickStream(LumoInferenceMetrics(412, 38.2, 64, 18, 2100, "qwen3:8b"),
                             std::nullopt);
}

}  // namespace

namespace {

// A conversation of two exchanges, the first answer with its reasoning and figures, as the chat
// screen shows it.
void addFixtureConversation(LumoStudioViewModel& studio, VexaLanguage language) {
    const bool turkish = language == VexaLanguage::tr;
    LumoStudioConversations& conversations = *studio.conversations();
    const std::string id = conversations.createNewConversation(std::nullopt, std::nullopt).id;
    const auto now = vexa_json::nowSeconds();
    conversations.update(id, [&](LumoConversation& conversation) {
        conversation.title = turkish ? "Rust sahipliği" : "Rust ownership";
        conversation.messages = {
            {.id = vexa_json::makeUUID(),
             .role = LumoMessageRole::user,
             .content =
                 turkish ? "Rust'ta sahiplik nasıl çalışır?" : "How does ownership work in Rust?",
             .createdAt = now},
            {.id = vexa_json::makeUUID(),
             .role = LumoMessageRole::assistant,
             .content = turkish
                            ? "Her değerin tek bir sahibi vardır; sahip kapsamdan çıkınca değer "
                              "bırakılır. Ödünç alma (&, &mut) sahipliği devretmeden erişim "
                              "sağlar."
                            : "Every value has a single owner; when the owner goes out of scope "
                              "the value is dropped. Borrowing (&, &mut) gives access without "
                              "moving ownership.",
             .reasoningContent = turkish ? "Önce sahiplik kurallarını, sonra ödünç almayı an."
                                         : "Cover the ownership rules, then borrowing.",
             .createdAt = now,
             .metrics = LumoInferenceMetrics(180, 42.5, 64, 20, 1700, "qwen3:8b")},
            {.id = vexa_json::makeUUID(),
             .role = LumoMessageRole::user,
             .content = turkish ? "Kısa bir örnek verir misin?" : "Can you give a short example?",
             .createdAt = now},
            {.id = vexa_json::makeUUID(),
             .role = LumoMessageRole::assistant,
             .content = "let s = String::from(\"hi\");\nlet t = s; // s moved\n",
             .createdAt = now,
             .metrics = LumoInferenceMetrics(150, 45.0, 20, 90, 600, "qwen3:8b")},
        };
    });
}

// A few conversations as a user would have them after a while: one pinned, one grounded in two
// collections, one with an exchange, and the fresh one.
void addFixtureConversations(LumoStudioViewModel& studio) {
    LumoStudioConversations& conversations = *studio.conversations();
    // What an earlier run left goes first; the last delete leaves a fresh "New Chat".
    std::vector<QString> earlier;
    for (const LumoConversation& conversation : conversations.all())
        earlier.push_back(QString::fromStdString(conversation.id));
    for (const QString& id : earlier) conversations.deleteConversation(id);
    const auto add = [&](const std::string& title, std::vector<std::string> collections) {
        const LumoConversation made =
            conversations.createNewConversation(std::nullopt, collections);
        conversations.renameConversation(QString::fromStdString(made.id),
                                         QString::fromStdString(title));
        return made.id;
    };
    const std::string pinned = add("Trip plans for Kyoto in spring", {});
    add("Refactor the loopback gateway's request parser", {"A1", "B2"});
    const std::string answered = add("Quarterly report summary", {});
    conversations.update(answered, [](LumoConversation& conversation) {
        for (const auto role : {LumoMessageRole::user, LumoMessageRole::assistant}) {
            LumoMessage message;
            message.id = vexa_json::makeUUID();
            message.role = role;
            message.content = "…";
            conversation.messages.push_back(message);
        }
    });
    conversations.togglePinConversation(QString::fromStdString(pinned));
    conversations.selectConversation(answered);
}

// The models tab's fixture: a hardware monitor reporting, three installed models (one loaded and
// active) and a download under way. The launch's own model refresh finds no runtime here; the
// models stand again after it.
void showModelsFixture(LumoStudioViewModel& studio) {
    ReriDevevLiveStatus pulse;
    pulse.timestamp = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    pulse.senderPID = static_cast<std::int32_t>(::getpid());
    pulse.gpuTotalPercent = 37.4;
    pulse.cpuTempCelsius = 61.6;
    LumoStudioTestAccess::telemetryBus(studio).publishPulseStatus(pulse);
    studio.models()->refreshMemorySnapshot();
    studio.updateSettings([](LumoSettings& settings) { settings.selectedModel = "qwen3:8b"; });
    const auto showRuntime = [models = studio.models()] {
        const auto model = [](std::string name, std::int64_t size, std::string parameters,
                              std::string quantization, bool loaded) {
            return LumoModelInfo(std::nullopt, std::move(name), LumoProviderKind::ollama, size,
                                 std::move(quantization), std::move(parameters), "", 8192, loaded);
        };
        models->setDiscoveredModels({model("qwen3:8b", 5'225'000'000, "8.2B", "Q4_K_M", true),
                                     model("llama3.2:3b", 2'019'000'000, "3.2B", "Q4_K_M", false),
                                     model("hf.co/unsloth/DeepSeek-R1-Distill-Qwen-32B-GGUF:Q4_K_M",
                                           19'850'000'000, "32.8B", "Q4_K_M", false)});
        models->setEndpointReachable(true);
    };
    showRuntime();
    QObject::connect(studio.models(), &LumoStudioModels::isRefreshingModelsChanged, studio.models(),
                     [showRuntime, models = studio.models()] {
                         if (!models->isRefreshingModels()) showRuntime();
                     });
    studio.models()->setActivePull("mistral-small:24b",
                                   LumoPullProgress{"downloading", 4'200'000'000, 14'300'000'000});
}

// The models tab with the runtime down: no models, whatever answers at the default endpoint.
void showModelsOfflineFixture(LumoStudioViewModel& studio) {
    const auto showOffline = [models = studio.models()] {
        models->setDiscoveredModels({});
        models->setEndpointReachable(false);
    };
    showOffline();
    QObject::connect(studio.models(), &LumoStudioModels::isRefreshingModelsChanged, studio.models(),
                     [showOffline, models = studio.models()] {
                         if (!models->isRefreshingModels()) showOffline();
                     });
}

// The chat workspace's part alone in a window on the studio's ground.
std::unique_ptr<QQuickWindow> showChatPart(VexaLumoAppDelegate& delegate, const QString& screen) {
    QString body;
    QSize size(900, 640);
    if (screen == "chat-sidebar") {
        addFixtureConversations(delegate.viewModel());
        body = "LumoChatSidebarView { anchors.fill: parent }";
        size = QSize(260, 640);
    } else if (screen == "chat-welcome") {
        body = "LumoChatWelcomeView { anchors.fill: parent }";
    } else {
        body =
            "Column { anchors.fill: parent\n"
            "LumoOfflineEndpointBanner { width: parent.width }\n"
            "LumoChatWelcomeView { width: parent.width; height: parent.height - y } }";
    }
    return shell_screens::showOnGround(delegate.engine(), body, size);
}

}  // namespace

namespace {

using shell_screens::findItem;

// The tray icon and the window icon at the sizes desktops draw them, on a dark and a light panel.
QImage appIconsSheet(const QIcon& tray, const QIcon& window) {
    constexpr int kTraySizes[] = {16, 22, 32, 48};
    constexpr int kWindowSizes[] = {16, 24, 32, 48, 64, 128};
    constexpr int kGap = 16;
    QImage sheet(720, 2 * (128 + 2 * kGap), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    const QColor panels[] = {QColor(0x24, 0x24, 0x28), QColor(0xEE, 0xEE, 0xF0)};
    for (int row = 0; row < 2; ++row) {
        const int top = row * (128 + 2 * kGap);
        painter.fillRect(0, top, sheet.width(), 128 + 2 * kGap, panels[row]);
        int x = kGap;
        for (const int size : kTraySizes) {
            painter.drawPixmap(x, top + kGap + (128 - size) / 2, tray.pixmap(size));
            x += size + kGap;
        }
        x += 2 * kGap;
        for (const int size : kWindowSizes) {
            painter.drawPixmap(x, top + kGap + (128 - size) / 2, window.pixmap(size));
            x += size + kGap;
        }
    }
    return sheet;
}

// Four past races (A won, a tie, B won, one unvoted), the newest a finished race with reasoning
// and figures on both sides, shown in the Arena tab.
void addArenaFixture(LumoStudioViewModel& viewModel, VexaLanguage language) {
    const bool tr = language == VexaLanguage::tr;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto race = [&](int number, std::string prompt, std::string modelA, std::string modelB,
                          std::optional<LumoArenaWinner> winner, std::chrono::seconds age) {
        LumoArenaComparison item;
        item.id = "00000000-0000-4000-8000-00000000000" + std::to_string(number);
        item.prompt = std::move(prompt);
        item.modelA = std::move(modelA);
        item.modelB = std::move(modelB);
        item.providerB = LumoProviderKind::lmStudio;
        item.winner = winner;
        item.createdAt = now - age;
        return item;
    };
    using W = LumoArenaWinner;
    using std::chrono::hours;
    using std::chrono::minutes;
    LumoArenaComparison newest = race(
        1,
        tr ? "Bir C++ RAII örneğini iki cümleyle açıkla." : "Explain RAII in C++ in two sentences.",
        "qwen3:8b", "llama3.1:8b-instruct-q4_K_M", W::modelA, std::chrono::seconds(20));
    newest.reasoningA = tr ? "Kaynak edinimi başlatmadır; yıkıcı serbest bırakır."
                           : "Resource acquisition is initialisation; the destructor releases.";
    newest.responseA =
        tr ? "RAII, bir kaynağı nesnenin ömrüne bağlar: kurucu edinir, yıkıcı bırakır.\n\n"
             "Böylece istisna olsa da kaynak sızmaz."
           : "RAII ties a resource to an object's lifetime: the constructor acquires it and the "
             "destructor releases it.\n\nSo nothing leaks, even when an exception is thrown.";
    newest.responseB = tr ? "RAII, kapsam bitince temizlik yapan bir C++ deyimidir."
                          : "RAII is a C++ idiom where cleanup happens when scope ends.";
    newest.metricsA = LumoInferenceMetrics(412.4, 38.26, 512, 40, 13800, "qwen3:8b");
    newest.metricsB = LumoInferenceMetrics(655, 24.9, 187, 40, 8100, "llama3.1:8b");
    viewModel.arena()->setHistory(
        {newest,
         race(2, tr ? "Türkçe bir haiku yaz." : "Write a haiku about autumn rain.", "qwen3:8b",
              "gemma3:4b", W::tie, minutes(90)),
         race(3,
              tr ? "Bu SQL sorgusunu hızlandır ve her değişikliğin nedenini açıkla."
                 : "Speed up this SQL query and explain why each change helps the planner.",
              "gemma3:4b", "mistral:7b", W::modelB, hours(26)),
         race(4, tr ? "Ikili arama ağacını anlat." : "Describe a binary search tree.", "qwen3:8b",
              "mistral:7b", std::nullopt, hours(24 * 40))});
    viewModel.arena()->loadArenaComparisonIntoView(QString::fromStdString(newest.id));
    viewModel.setSelectedTab(LumoStudioTab::arena);
}

// Side A's model menu lists these as installed, the loaded one first; they stand again after
// the launch's model refresh finds no runtime.
// With `markupName`, one more model whose name looks like markup, drawn as its characters.
void showArenaModelsFixture(LumoStudioViewModel& viewModel, bool markupName = false) {
    LumoStudioModels* models = viewModel.models();
    const auto showRuntime = [models, markupName] {
        std::vector<LumoModelInfo> installed;
        for (const auto& [name, loaded] :
             {std::pair{"qwen3:8b", true}, {"llama3.2:3b", false}, {"deepseek-r1:14b", false}})
            installed.push_back(LumoModelInfo(std::nullopt, name, LumoProviderKind::ollama, 1, "",
                                              "", "", 8192, loaded));
        if (markupName) {
            installed.push_back(LumoModelInfo(std::nullopt, "<b>phi4</b>", LumoProviderKind::ollama,
                                              1, "", "", "", 8192, false));
        }
        models->setDiscoveredModels(std::move(installed));
    };
    showRuntime();
    QObject::connect(models, &LumoStudioModels::isRefreshingModelsChanged, models,
                     [showRuntime, models] {
                         if (!models->isRefreshingModels()) showRuntime();
                     });
}

// Opens the menu of the dropdown named `button` in `window` once it is there; sets `opened`.
void openMenuWhenShown(QQuickWindow& window, const QString& button, std::shared_ptr<bool> opened) {
    auto* open = new QTimer(&window);
    QObject::connect(open, &QTimer::timeout, &window, [&window, button, open, opened] {
        QQuickItem* dropdown = findItem(window.contentItem(), button);
        auto* menu =
            dropdown != nullptr ? dropdown->property("popupMenu").value<QObject*>() : nullptr;
        if (menu == nullptr || dropdown->width() <= 0) return;
        open->stop();
        QMetaObject::invokeMethod(menu, "open");
        *opened = true;
    });
    open->start(std::chrono::milliseconds(20));
}

// A race under way on top of the history: side A still thinking, side B failed.
void addArenaRaceFixture(LumoStudioViewModel& viewModel, VexaLanguage language) {
    const bool tr = language == VexaLanguage::tr;
    LumoStudioArena& arena = *viewModel.arena();
    LumoArenaComparison racing;
    racing.id = "00000000-0000-4000-8000-000000000009";
    racing.prompt = tr ? "Bir LRU önbelleğini C++20 ile yaz ve karmaşıklığını açıkla."
                       : "Write an LRU cache in C++20 and explain its complexity.";
    racing.modelA = "qwen3:8b";
    racing.modelB = "mistral-small:24b";
    racing.providerB = LumoProviderKind::lmStudio;
    racing.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    auto history = arena.history();
    history.insert(history.begin(), racing);
    arena.setHistory(std::move(history));
    arena.loadArenaComparisonIntoView(QString::fromStdString(racing.id));
    LumoStreamBuffer& buffer = *viewModel.streamBuffer();
    buffer.beginArenaRace();
    buffer.appendArenaChunk(LumoStreamBuffer::ArenaSide::a, "",
                            tr ? "Bir liste ve bir karma tablo: ikisi de O(1)."
                               : "A list plus a hash map: both operations O(1).");
    buffer.finishArena(LumoStreamBuffer::ArenaSide::b, std::nullopt,
                       tr ? "Model \"mistral-small:24b\" yüklenemedi: bellek yetersiz."
                          : "Model \"mistral-small:24b\" could not be loaded: not enough memory.");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("shell-screens");
    // Its windows are the app's: the brand marks show the app's own emblem.
    QApplication::setDesktopFileName("vexalumo");
    QCommandLineParser parser;
    parser.addOption(
        {"screen",
         "studio, chat, chat-empty, popover, quickask, messages, chat-sidebar, "
         "chat-welcome, chat-offline, settings, settings-language, app-icons, models, "
         "models-offline, models-pull-low, arena, arena-empty, arena-custom-tag, arena-racing, "
         "arena-model-menu, "
         "mcp, mcp-working, mcp-failed, vault, vault-narrow, vault-empty, vault-indexing, "
         "vault-drop-refused, vault-no-match, vault-inspector, vault-inspector-no-match, "
         "settings-catalog or a credits screen",
         "name", "studio"});
    parser.addOption({"tab", "the settings sheet's tab", "raw value", "providers"});
    parser.addOption({"open",
                      "model-menu: the studio's chat or the quickask panel with its model "
                      "menu open, one served name looking like markup; export-dialog: the "
                      "chat with the Markdown export's save dialog open",
                      "name"});
    parser.addOption({"language", "en or tr", "code", "en"});
    parser.addOption({"proc", "where the kernel's memory figures are read", "folder", "/proc"});
    parser.addOption({"screenshot", "the PNG to write", "file"});
    parser.addOption({"feedback-base-url", "the feedback website the feedback screens send to",
                      "address", "http://127.0.0.1:9"});
    parser.process(application);
    const auto language = VexaLanguage::fromRawValue(parser.value("language").toStdString());
    const QString screen = parser.value("screen");
    const QString screenshot = parser.value("screenshot");
    if (!language || screenshot.isEmpty() ||
        !(QStringList{"studio",
                      "chat",
                      "chat-empty",
                      "popover",
                      "quickask",
                      "messages",
                      "chat-sidebar",
                      "chat-welcome",
                      "chat-offline",
                      "settings",
                      "settings-language",
                      "app-icons",
                      "models",
                      "models-offline",
                      "models-pull-low",
                      "arena",
                      "arena-empty",
                      "arena-custom-tag",
                      "arena-racing",
                      "arena-model-menu",
                      "mcp",
                      "settings-catalog"}
              .contains(screen) ||
          vault_screens::names().contains(screen) || mcp_screens::names().contains(screen) ||
          studio_notice_screens::names().contains(screen) ||
          fit_screens::names().contains(screen) || credits_screens::names().contains(screen) ||
          version_logs_screens::names().contains(screen) ||
          feedback_screens::names().contains(screen))) {
        std::fprintf(stderr, "shell-screens: --screen, --language and --screenshot, see --help\n");
        return 2;
    }
    const vexa_qt::MainQueueExecutor mainQueue;
    // The settings sheet's catalog card reads the app's catalog store.
    FixtureCatalogRegistry catalogRegistry;
    VexaAIModelCatalogStore catalogStore(catalogRegistry);
    VexaQmlSingleton<VexaAIModelCatalogStore>::provide(&catalogStore);
    std::unique_ptr<QQuickWindow> chatWindow;
    vexaInstallUIFont();

    // Before any view: every screen's header pill reads the account store.
    credits_screens::Fixture credits(screen, *language);
    std::unique_ptr<QQuickWindow> sectionWindow;

    // The language stored before the studio starts, as a user's is: the studio reads it at once,
    // and the chat it makes before it reads the rest of the stored data is titled in it.
    {
        LumoPersistenceStore store;
        LumoSettings settings = store.settings().loadSettings();
        settings.language = *language;
        store.settings().saveSettings(settings);
    }
    LumoStudioViewModel::Environment environment;
    // Offscreen there is no panel; the tray item is shown as one would host it.
    environment.trayHostRunning = [] { return true; };
    if (parser.isSet("proc")) {
        environment.telemetryBus.emplace(
            std::nullopt, VexaMemorySources{.procRoot = parser.value("proc").toStdString()});
    }
    VexaLumoAppDelegate delegate(std::move(environment), VexaUserDefaults::standard());
    // The fixtures go on top of the stored data, which is read off this thread: it comes first.
    bool dataLoadEnded = false;
    delegate.viewModel().whenDataLoaded([&] { dataLoadEnded = true; });
    while (!dataLoadEnded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    delegate.setMainMenu(lumoMainMenus(*language, delegate.mainMenuCommands()));
    delegate.applicationDidFinishLaunching();

    // The picture is taken once what is drawn stops changing: layout, fonts and every animation
    // (the settings' tab pill slides, the reasoning card opens) have settled.
    // `ready` holds off the first picture until the screen's own set-up is done.
    const auto saveWhenSettled = [&](
                                     std::function<QImage()> grab, QObject* context,
                                     std::function<bool()> ready = [] { return true; }) {
        auto previous = std::make_shared<QImage>();
        auto rounds = std::make_shared<int>(0);
        auto unchanged = std::make_shared<int>(0);
        auto* timer = new QTimer(context);
        QObject::connect(timer, &QTimer::timeout, context, [=] {
            if (!ready()) return;
            QImage current = grab();
            // Settled: the same picture for half a second (a spring can rest for a frame or two
            // before it moves). One that never settles (a spinner) is taken after ten seconds.
            *unchanged = !current.isNull() && current == *previous ? *unchanged + 1 : 0;
            *previous = std::move(current);
            if (*unchanged < 10 && ++*rounds < 200) return;
            timer->stop();
            const bool saved = previous->save(screenshot);
            if (!saved) std::fprintf(stderr, "shell-screens: cannot write the PNG\n");
            QApplication::exit(saved ? 0 : 1);
        });
        timer->start(std::chrono::milliseconds(50));
    };
    if (screen == "app-icons") {
        const QIcon tray = delegate.menuBarController()->statusItem()->icon();
        const bool saved = appIconsSheet(tray, QGuiApplication::windowIcon()).save(screenshot);
        if (!saved) std::fprintf(stderr, "shell-screens: cannot write the PNG\n");
        return saved ? 0 : 1;
    }
    const bool fitScreen = fit_screens::names().contains(screen);
    if (screen == "chat" || screen == "studio-toast-template" || screen == "studio-toast-error" ||
        (fitScreen && screen != "arena-long-names"))
        addFixtureConversation(delegate.viewModel(), *language);
    // The screens share one data folder: a chat of its own keeps this one empty.
    if (screen == "chat-empty") delegate.viewModel().conversations()->createNewConversation();
    if (screen == "arena" || screen == "arena-custom-tag" || screen == "arena-racing" ||
        screen == "arena-model-menu" || screen == "arena-long-names")
        addArenaFixture(delegate.viewModel(), *language);
    if (screen == "arena-racing") addArenaRaceFixture(delegate.viewModel(), *language);
    if (screen == "arena-model-menu") showArenaModelsFixture(delegate.viewModel());
    // A dropdown's menu opened once its view is up: the chat's or the Quick Ask panel's models.
    const QString menuButton = parser.value("open") != "model-menu" ? QString()
                               : screen == "quickask"               ? QString("quickAskModelMenu")
                                                                    : QString("modelMenuButton");
    if (screen == "arena-empty") delegate.viewModel().setSelectedTab(LumoStudioTab::arena);
    const bool arena = screen.startsWith("arena");
    const bool vaultScreen = vault_screens::names().contains(screen);
    if (vaultScreen) vault_screens::prepare(delegate.viewModel(), screen, *language);
    const bool mcpScreen = mcp_screens::names().contains(screen);
    const bool noticeScreen = studio_notice_screens::names().contains(screen);
    const bool creditsScreen = credits_screens::names().contains(screen);
    // The general tab with the language picker's list open.
    const bool languageList = screen == "settings-language";
    const bool settings =
        screen == "settings" || languageList || credits_screens::isSettingsScreen(screen);
    // Opens the sheet itself and is ready once it has scrolled to the catalog card.
    const bool catalogScreen = screen == "settings-catalog";
    const bool versionScreen = version_logs_screens::names().contains(screen);
    if (versionScreen || (screen == "settings" && parser.value("tab") == "versionAndLogs"))
        version_logs_screens::prepare(delegate.viewModel());
    if (credits_screens::isSectionScreen(screen)) {
        sectionWindow = credits.showSection(delegate.engine());
        if (!sectionWindow) return 1;
        saveWhenSettled([&] { return sectionWindow->grabWindow(); }, sectionWindow.get(),
                        [&] { return credits.ready(*sectionWindow); });
    } else if (screen == "studio" || screen == "chat" || screen == "chat-empty" || settings ||
               catalogScreen || screen.startsWith("models") || arena || screen == "mcp" ||
               vaultScreen || mcpScreen || creditsScreen || versionScreen || noticeScreen ||
               fitScreen) {
        QQuickWindow* window = delegate.studioWindowController()->window();
        if (mcpScreen) mcp_screens::prepare(delegate.viewModel(), *window, screen);
        if (noticeScreen) studio_notice_screens::prepare(delegate.viewModel(), screen);
        if (fitScreen) fit_screens::prepare(delegate.viewModel(), screen);
        if (screen == "models") {
            // The tab's whole column: the window tall enough for all three cards.
            showModelsFixture(delegate.viewModel());
            delegate.viewModel().setSelectedTab(LumoStudioTab::modelsAndMemory);
            window->resize(1260, 1900);
        }
        if (screen == "models-offline") {
            showModelsOfflineFixture(delegate.viewModel());
            delegate.viewModel().setSelectedTab(LumoStudioTab::modelsAndMemory);
            window->resize(1260, 700);
        }
        if (screen == "models-pull-low") {
            showModelsFixture(delegate.viewModel());
            delegate.viewModel().models()->cancelOllamaPull();
            delegate.viewModel().setSelectedTab(LumoStudioTab::modelsAndMemory);
            window->resize(1260, 700);
        }
        if (screen == "mcp") {
            // Tall enough for the tab's three cards.
            delegate.viewModel().setSelectedTab(LumoStudioTab::mcpAndGateway);
            window->resize(window->width(), 1180);
        }
        const bool exportDialog = parser.value("open") == "export-dialog";
        auto tabChosen = std::make_shared<bool>(
            !settings && !catalogScreen && !arena && !exportDialog && screen != "models-offline" &&
            screen != "models-pull-low" && menuButton.isEmpty());
        if (exportDialog) {
            // The export's save dialog over the chat, as Qt draws it where no desktop dialog
            // serves, once the control strip is up.
            auto* open = new QTimer(window);
            QObject::connect(open, &QTimer::timeout, window, [window, open, tabChosen] {
                QQuickItem* button = findItem(window->contentItem(), "exportButton");
                if (button == nullptr || !button->isVisible()) return;
                open->stop();
                QMetaObject::invokeMethod(button, "clicked");
                *tabChosen = true;
            });
            open->start(std::chrono::milliseconds(20));
        }
        if (!menuButton.isEmpty()) {
            showArenaModelsFixture(delegate.viewModel(), true);
            openMenuWhenShown(*window, menuButton, tabChosen);
        }
        if (screen == "models-offline") {
            // A search in one category that matches nothing, once the tab is up.
            auto* filter = new QTimer(window);
            QObject::connect(filter, &QTimer::timeout, window, [window, filter, tabChosen] {
                QQuickItem* view = findItem(window->contentItem(), "LumoModelsHubView");
                auto* hub = view != nullptr ? view->findChild<LumoModelsHub*>() : nullptr;
                if (hub == nullptr) return;
                filter->stop();
                hub->setSelectedCategory("embedding");
                hub->setCatalogSearchQuery("qwen");
                *tabChosen = true;
            });
            filter->start(std::chrono::milliseconds(20));
        }
        if (screen == "models-pull-low") {
            // At the end of the catalog, then a download starts as a Pull there would start it.
            auto* pull = new QTimer(window);
            QObject::connect(pull, &QTimer::timeout, window, [window, pull, tabChosen, &delegate] {
                QQuickItem* scroll = findItem(window->contentItem(), "modelsHubScroll");
                auto* flick = scroll != nullptr
                                  ? scroll->property("contentItem").value<QQuickItem*>()
                                  : nullptr;
                // Once the catalog's grid is laid out, so that its end is the column's end.
                QQuickItem* grid = findItem(window->contentItem(), "catalogGrid");
                if (flick == nullptr || grid == nullptr || grid->height() < 200) return;
                pull->stop();
                flick->setProperty("contentY",
                                   flick->property("contentHeight").toDouble() - flick->height());
                delegate.viewModel().models()->setActivePull(
                    "gemma3:27b", LumoPullProgress{"pulling manifest", 0, 0});
                *tabChosen = true;
            });
            pull->start(std::chrono::milliseconds(20));
        }
        if (arena) {
            // The drawer (with the history) or side B's custom tag popover, once the tab is up.
            auto* open = new QTimer(window);
            QObject::connect(open, &QTimer::timeout, window, [window, screen, open, tabChosen] {
                QQuickItem* view = findItem(window->contentItem(), "LumoArenaView");
                auto* state = view != nullptr ? view->property("uiState").value<LumoArenaUIState*>()
                                              : nullptr;
                if (state == nullptr) return;
                open->stop();
                if (screen == "arena" || screen == "arena-empty" || screen == "arena-racing" ||
                    screen == "arena-long-names")
                    state->setHistoryDrawerOpen(true);
                if (screen == "arena-custom-tag") state->sideB()->openCustomPopover();
                if (screen == "arena-model-menu") {
                    QQuickItem* menu = findItem(findItem(view, "arenaColumnA"), "arenaModelMenu");
                    QMetaObject::invokeMethod(menu->property("popupMenu").value<QObject*>(),
                                              "open");
                }
                *tabChosen = true;
            });
            open->start(std::chrono::milliseconds(20));
        }
        if (settings) {
            delegate.viewModel().setSettingsPresented(true);
            // The sheet's content is built as it opens; the tab is chosen once it is there, and
            // the language list opened once the picker is laid out.
            const QString tab = languageList    ? QString("generalAndDesktop")
                                : creditsScreen ? QString("providers")
                                                : parser.value("tab");
            auto* choose = new QTimer(window);
            QObject::connect(
                choose, &QTimer::timeout, window, [window, tab, choose, tabChosen, languageList] {
                    QQuickItem* sheet = findItem(window->contentItem(), "LumoSettingsView");
                    if (sheet == nullptr) return;
                    sheet->setProperty("selectedTab", tab);
                    if (languageList) {
                        QQuickItem* picker = findItem(sheet, "languagePicker");
                        if (picker == nullptr || picker->width() <= 0) return;
                        QMetaObject::invokeMethod(picker, "clicked");
                    }
                    choose->stop();
                    *tabChosen = true;
                });
            choose->start(std::chrono::milliseconds(20));
        }
        if (catalogScreen) {
            // The router is the active model; the tab scrolls to the catalog card once the
            // card lists the installed models.
            delegate.viewModel().updateSettings(
                [](LumoSettings& settings) { settings.selectedModel = "trelvin-auto"; });
            delegate.viewModel().setSettingsPresented(true);
            auto* scroll = new QTimer(window);
            QObject::connect(
                scroll, &QTimer::timeout, window, [window, scroll, tabChosen, &catalogStore] {
                    QQuickItem* card = findItem(window->contentItem(), "centralizedCatalogCard");
                    QQuickItem* view = findItem(window->contentItem(), "settingsScroll");
                    auto* flickable = view != nullptr
                                          ? view->property("contentItem").value<QQuickItem*>()
                                          : nullptr;
                    if (card == nullptr || flickable == nullptr || card->height() <= 0 ||
                        catalogStore.discoveredLocalModels().isEmpty()) {
                        return;
                    }
                    scroll->stop();
                    const qreal top =
                        card->mapToItem(flickable->property("contentItem").value<QQuickItem*>(),
                                        QPointF(0, 0))
                            .y();
                    const qreal end =
                        flickable->property("contentHeight").toReal() - flickable->height();
                    flickable->setProperty("contentY", std::clamp(top - 12, 0.0, end));
                    *tabChosen = true;
                });
            scroll->start(std::chrono::milliseconds(20));
        }
        saveWhenSettled(
            [window] { return window->grabWindow(); }, window,
            [tabChosen, window, screen, vaultScreen, mcpScreen, creditsScreen, versionScreen,
             noticeScreen, fitScreen, &credits, &delegate] {
                return *tabChosen && (!vaultScreen || vault_screens::ready(*window, screen)) &&
                       (!noticeScreen ||
                        studio_notice_screens::ready(delegate.viewModel(), *window, screen)) &&
                       (!mcpScreen || mcp_screens::ready(delegate.viewModel(), *window, screen)) &&
                       (!creditsScreen || credits.ready(*window)) &&
                       (!fitScreen || fit_screens::ready(delegate.viewModel(), *window, screen)) &&
                       (!versionScreen || version_logs_screens::ready(*window));
            });
    } else if (screen == "popover") {
        MenuBarLumoController* tray = delegate.menuBarController();
        tray->togglePopover();
        saveWhenSettled([tray] { return tray->popover().grabWindow(); }, &tray->popover());
    } else if (screen == "messages") {
        auto* engine = new QQmlApplicationEngine(&application);
        engine->addImportPath("qrc:/qt/qml");
        engine->load(QUrl("qrc:/shell-screens/MessagesScreen.qml"));
        auto* window = engine->rootObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        if (window == nullptr) {
            std::fprintf(stderr, "shell-screens: the messages screen did not load\n");
            return 1;
        }
        fillMessageRows(window);
        saveWhenSettled([window] { return window->grabWindow(); }, window);
    } else if (feedback_screens::names().contains(screen)) {
        chatWindow = feedback_screens::show(delegate.engine(), screen, *language,
                                            parser.value("feedback-base-url"));
        if (!chatWindow) return 1;
        saveWhenSettled([&] { return chatWindow->grabWindow(); }, chatWindow.get(),
                        [&] { return feedback_screens::ready(*chatWindow, screen); });
    } else if (screen.startsWith("chat-")) {
        chatWindow = showChatPart(delegate, screen);
        if (!chatWindow) return 1;
        saveWhenSettled([&] { return chatWindow->grabWindow(); }, chatWindow.get());
    } else {
        showQuickAskFixture(delegate.viewModel(), *language);
        QuickAskPanelController* panel = delegate.quickAskController();
        panel->show();
        auto menuOpened = std::make_shared<bool>(menuButton.isEmpty());
        if (!menuButton.isEmpty()) {
            showArenaModelsFixture(delegate.viewModel(), true);
            openMenuWhenShown(panel->panel(), menuButton, menuOpened);
        }
        saveWhenSettled([panel] { return panel->panel().grabWindow(); }, &panel->panel(),
                        [menuOpened] { return *menuOpened; });
    }
    return QApplication::exec();
}
