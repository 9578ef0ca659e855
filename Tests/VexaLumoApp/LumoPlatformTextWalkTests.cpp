// Every text the app's windows, menus, tray menu and log show, in English and in Turkish, walked
// offscreen on a temporary data folder: none names a macOS key, program or the machine as a Mac
// ("Apple Silicon" only in the MLX provider's name), and the platform table's rows hold the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <set>

#include "Support/LumoStudioVaultTestAccess.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/App/LumoMainMenu.hpp"
#include "VexaLumoApp/App/VexaLumoAppDelegate.hpp"
#include "VexaLumoApp/Controllers/LumoStatusItemPresentation.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowController.hpp"
#include "VexaLumoApp/Controllers/MenuBarLumoController.hpp"
#include "VexaLumoApp/Controllers/QuickAskPanelController.hpp"

namespace {

// The words a Linux user must not meet, and the one place "Apple Silicon" may stand: the name of
// a kind of server, which may run on another machine.
constexpr std::string_view kForbidden[] = {"⌘", "⌥", "⌃", "macOS", "Finder", "Dock", "PDFKit"};
constexpr std::string_view kMLXName = "MLX Server (Apple Silicon)";

// What is wrong with `text`, empty when nothing.
std::string platformFault(std::string text) {
    for (std::string_view word : kForbidden) {
        if (text.find(word) != std::string::npos) return std::string(word);
    }
    for (auto at = text.find(kMLXName); at != std::string::npos; at = text.find(kMLXName))
        text.erase(at, kMLXName.size());
    return text.find("Apple Silicon") != std::string::npos ? "Apple Silicon" : std::string();
}

// Every text-valued property of `object`, of the objects it owns and of the items it holds:
// texts, placeholders, titles, tooltips and accessible names (attached objects are children of
// their item).
void collectTexts(QObject* object, QSet<QObject*>& seen, std::set<std::string>& texts) {
    if (object == nullptr || seen.contains(object)) return;
    seen.insert(object);
    const QMetaObject* meta = object->metaObject();
    for (int index = 0; index < meta->propertyCount(); ++index) {
        const QMetaProperty property = meta->property(index);
        // Object names are for tests, never shown.
        if (!property.isReadable() || qstrcmp(property.name(), "objectName") == 0) continue;
        const int type = property.metaType().id();
        if (type == QMetaType::QString) {
            const QString value = property.read(object).toString();
            if (!value.isEmpty()) texts.insert(value.toStdString());
        } else if (type == QMetaType::QStringList) {
            for (const QString& value : property.read(object).toStringList())
                texts.insert(value.toStdString());
        } else if (property.metaType().flags() & QMetaType::PointerToQObject) {
            // contentItem, background, a popup's items: parts not always among the children.
            if (auto* part = property.read(object).value<QObject*>();
                qobject_cast<QQuickItem*>(part) != nullptr)
                collectTexts(part, seen, texts);
        }
    }
    for (QObject* child : object->children()) collectTexts(child, seen, texts);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) collectTexts(child, seen, texts);
    }
}

void collectMenuTexts(const std::vector<VexaMenuElement>& elements, std::set<std::string>& texts) {
    for (const VexaMenuElement& element : elements) {
        if (element.title) texts.insert(element.title());
        if (element.items) collectMenuTexts(element.items(), texts);
    }
}

class LumoPlatformTextWalkTest : public testing::TestWithParam<VexaLanguage> {
protected:
    void SetUp() override {
        if (!vexa_test::ensureApplication<QApplication>())
            GTEST_SKIP() << "needs a widget application of its own process";
        qunsetenv("DISPLAY");
    }

    // What every Qt Quick window of the process shows now.
    void collectWindows() {
        QSet<QObject*> seen;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (auto* quick = qobject_cast<QQuickWindow*>(window))
                collectTexts(quick->contentItem(), seen, texts_);
        }
    }

    vexa_test::TemporaryDirectory data_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    VexaUserDefaults defaults_{"com.trelvin.vexalumo", data_.path() / "config"};
    std::set<std::string> texts_;
};

TEST_P(LumoPlatformTextWalkTest, NoTextNamesAMacOSKeyProgramOrMachine) {
    const VexaLanguage language = GetParam();
    VexaLumoAppDelegate delegate(
        {.dataFolder = data_.path() / "VexaLumo", .telemetryBus = bus_, .logger = &logger_},
        defaults_);
    delegate.viewModel().updateSettings(
        [&](LumoSettings& settings) { settings.language = language; });
    const auto menus = lumoMainMenus(language, delegate.mainMenuCommands());
    for (const VexaCustomMenu& menu : menus) {
        texts_.insert(menu.title());
        collectMenuTexts(menu.elements, texts_);
    }
    delegate.setMainMenu(menus);
    delegate.applicationDidFinishLaunching();
    LumoStudioViewModel& studio = delegate.viewModel();
    // The first workspace is built between the window's frames.
    QQuickWindow* window = delegate.studioWindowController()->window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(vexa_test::findItem(window->contentItem(), "activeWorkspace"), nullptr);
    ASSERT_TRUE(vexa_test::waitForFirstWorkspace(window->contentItem()));

    // The chat with its welcome screen and the templates popover open.
    studio.setTemplatePickerFocused(true);
    QCoreApplication::processEvents();
    collectWindows();
    studio.setTemplatePickerFocused(false);

    // The models tab with its three cards.
    studio.setSelectedTab(LumoStudioTab::modelsAndMemory);
    QCoreApplication::processEvents();
    collectWindows();
    studio.setSelectedTab(LumoStudioTab::chat);

    // The settings sheet, one tab after another: each tab is built when shown.
    studio.setSettingsPresented(true);
    for (const char* tab :
         {"providers", "inferenceAndRAG", "generalAndDesktop", "versionAndLogs"}) {
        QQuickItem* sheet = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWindow* window : QGuiApplication::allWindows()) {
                    if (auto* quick = qobject_cast<QQuickWindow*>(window))
                        if ((sheet = vexa_test::findItem(quick->contentItem(), "LumoSettingsView")))
                            return true;
                }
                return false;
            },
            10'000));
        sheet->setProperty("selectedTab", QString::fromLatin1(tab));
        QCoreApplication::processEvents();
        collectWindows();
    }
    studio.setSettingsPresented(false);

    // The Arena tab with its model menus.
    studio.setSelectedTab(LumoStudioTab::arena);
    QCoreApplication::processEvents();
    collectWindows();

    // The tools and gateway tab, its memory tool selected as it opens.
    studio.setSelectedTab(LumoStudioTab::mcpAndGateway);
    QCoreApplication::processEvents();
    collectWindows();

    // The retrieval vault with one document, whose row offers to show it in the file manager.
    {
        LumoRAGCollection collection{.id = vexa_json::makeUUID(), .name = "notes"};
        collection.documents.push_back(
            {.id = vexa_json::makeUUID(), .path = "/srv/notes/guide.pdf", .fileName = "guide.pdf"});
        lumo_vault_test::mergeIndexResult(*studio.vault(), collection, {});
        studio.setSelectedTab(LumoStudioTab::ragVault);
        // The rows are made as the list lays itself out.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWindow* window : QGuiApplication::allWindows()) {
                    if (auto* quick = qobject_cast<QQuickWindow*>(window);
                        quick && vexa_test::findItem(quick->contentItem(), "documentReveal"))
                        return true;
                }
                return false;
            },
            vexa_test::kGuiWaitMs));
        collectWindows();
    }

    // The tray: its menu, its tooltip and its popover; the Quick Ask panel.
    LumoStatusItemState tray;
    for (const LumoStatusMenuEntry& entry : statusMenuEntries(tray, language))
        texts_.insert(entry.title);
    texts_.insert(presentStatusItem(tray, language).tooltip);
    delegate.menuBarController()->togglePopover();
    delegate.quickAskController()->show();
    QCoreApplication::processEvents();
    collectWindows();

    // The log: launch and the global hot key (refused here, without an X display).
    for (const VexaLogEntry& entry : logger_.recentEntries(200, VexaLogLevel::debug))
        texts_.insert(entry.message);

    for (const std::string& text : texts_) EXPECT_EQ(platformFault(text), "") << "in: " << text;

    // The walk reached the views that carry the replaced texts.
    for (const VexaPlatformText text :
         {VexaPlatformText::welcomeHeadline, VexaPlatformText::providersCardTitle,
          VexaPlatformText::launchAtLoginTitle, VexaPlatformText::hideFromTaskbarTitle,
          VexaPlatformText::startInTraySubtitle, VexaPlatformText::quickAskPlaceholder,
          VexaPlatformText::quickAskMenuItem, VexaPlatformText::quickAskTrayItem,
          VexaPlatformText::composerKeyHintToolTip, VexaPlatformText::promptTemplatesHeading,
          VexaPlatformText::refreshModelsToolTip, VexaPlatformText::appMenuTitle,
          VexaPlatformText::modelsMemoryCardTitle, VexaPlatformText::modelsCatalogTitle,
          VexaPlatformText::memoryStatusToolTitle, VexaPlatformText::vaultIndexingLine,
          VexaPlatformText::showInFileManager, VexaPlatformText::curatedCatalogHeading})
        EXPECT_TRUE(texts_.contains(vexaPlatformText(text, language)))
            << vexaPlatformTextRow(text).name << " not found";
    EXPECT_TRUE(texts_.contains(std::string(kMLXName)));
    EXPECT_TRUE(texts_.contains(
        vexaPlatformText(VexaPlatformText::quickAskHotkeyFailed, VexaLanguage::en)));
    delegate.applicationWillTerminate();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LumoPlatformTextWalkTest,
                         testing::Values(VexaLanguage::en, VexaLanguage::tr),
                         [](const auto& info) { return std::string(info.param.rawValue()); });

TEST(LumoPlatformTextTable, RowsAreLinuxTextsWithMatchingArguments) {
    std::set<std::string_view> names;
    for (const VexaPlatformTextRow& row : kVexaPlatformTexts) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(vexaPlatformTextNamed(row.name), row.id) << row.name;
        for (const std::string_view text : {row.en, row.tr}) {
            EXPECT_FALSE(text.empty()) << row.name;
            EXPECT_EQ(platformFault(std::string(text)), "") << row.name << ": " << text;
        }
        const auto arguments = [](std::string_view text) {
            std::size_t count = 0;
            for (auto at = text.find("{}"); at != std::string_view::npos;
                 at = text.find("{}", at + 2))
                ++count;
            return count;
        };
        EXPECT_EQ(arguments(row.en), arguments(row.tr)) << row.name;
    }
    EXPECT_EQ(vexaPlatformTextNamed("noSuchText"), std::nullopt);
    EXPECT_EQ(vexaPlatformText(VexaPlatformText::memoryFitExceeds, VexaLanguage::tr, "12 GB"),
              "Güvenli bellek bütçesini (12 GB) aşıyor; yoğun swap veya düşük hız beklenir.");
}

}  // namespace
