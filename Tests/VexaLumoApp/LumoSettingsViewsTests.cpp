// The settings sheet with the real view model on a temporary data folder, offscreen, and the
// test session's keyring: tabs and language, keys saved to and removed from the keyring while
// their fields hold only a mask, the endpoint field, steppers, the system prompt and launch at
// login.
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <filesystem>
#include <memory>

#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Design/VexaVersionLogsViewState.hpp"
#include "VexaKit/System/VexaSystemPermissions.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"
#include "VexaLumoApp/Views/Settings/LumoSettingsUIState.hpp"

namespace {

class LumoSettingsViewTest : public vexa_test::QmlTest {
protected:
    void SetUp() override {
        vexa_test::QmlTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::remove_all(vexa_paths::configHome() / "autostart");
        studio_ = makeStudio();
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
    }

    void TearDown() override {
        // The session's keyring is shared by every test process running at once: only the test
        // that saves a key removes it, so no other test's clean-up races its save.
        if (studio_ && savesKey_)
            LumoStudioTestAccess::store(*studio_).secrets().deleteAPIKey(
                LumoProviderKind::lmStudio);
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
        std::filesystem::remove_all(vexa_paths::configHome() / "autostart");
    }

    // A studio writes its data files off the main thread: a new one reads what the shown one
    // saved once its writes are on disk.
    std::unique_ptr<LumoStudioViewModel> makeStudio() {
        if (studio_) LumoStudioTestAccess::waitUntilDataWritten(*studio_);
        auto studio = std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = data_.path() / "VexaLumo", .telemetryBus = bus_, .logger = &logger_});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(*studio); }, 60'000));
        return studio;
    }

    // Taller than the sheet, so that every card of a tab is on screen without scrolling.
    void show() {
        root_ = load<QQuickItem>("import VexaLumo\nLumoSettingsView {}");
        ASSERT_NE(root_, nullptr);
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(840, 1200);
        root_->setParentItem(window_->contentItem());
        root_->setSize({840, 1200});
        window_->show();
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Closing drops the view and its state; showing again starts over.
    void reopen() {
        root_->setParentItem(nullptr);
        root_.reset();
        window_.reset();
        show();
    }

    QQuickItem* child(const QString& name, QQuickItem* within = nullptr) const {
        QQuickItem* found = vexa_test::findItem(within ? within : window_->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }

    QQuickItem* row(const char* provider) const {
        return child(QString("providerRow-") + provider);
    }

    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        vexa_test::clickCentre(window_.get(), target);
    }

    void typeInto(QQuickItem* field, const QString& text) {
        click(field);
        VEXA_TRY_VERIFY(field->hasActiveFocus(), vexa_test::kGuiWaitMs);
        keyClicks(text);
    }

    // QTest types into widgets only; a Quick window takes the keys one by one.
    void keyClicks(const QString& text) {
        for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
    }

    // The new tab's body is laid out before anything in it is clicked.
    void chooseTab(const QString& title) {
        click(child("segment-" + title));
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window_.get(), 30000));
    }

    QString text(QQuickItem* item) const { return item->property("text").toString(); }

    // The key typed into a provider's field and not saved yet, as the sheet holds it.
    QString draft(const char* provider) const {
        const auto* state = root_->findChild<LumoSettingsUIState*>();
        EXPECT_NE(state, nullptr);
        return state ? state->draft(provider, 0) : QString();
    }

    static QString mask(qsizetype length) { return QString(length, kKeyFieldMaskCharacter); }

    vexa_test::TemporaryDirectory data_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    std::unique_ptr<LumoStudioViewModel> studio_;
    bool savesKey_ = false;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LumoSettingsViewTest, HeaderAndTabsFollowTheLanguageAndEachShowingStartsOnProviders) {
    show();
    EXPECT_EQ(text(child("settingsTitle")), "VexaLumo Settings");
    const QString versionLine = text(child("settingsVersionLine"));
    EXPECT_TRUE(versionLine.startsWith("VexaLumo v")) << versionLine.toStdString();
    EXPECT_TRUE(versionLine.endsWith(" · Reva Radide Divuz")) << versionLine.toStdString();
    EXPECT_NE(vexa_test::findItem(window_->contentItem(), "providersAndKeychainCard"), nullptr);

    chooseTab("Inference & RAG");
    VEXA_TRY_VERIFY(vexa_test::findItem(window_->contentItem(), "ragDefaultsCard") != nullptr,
                    vexa_test::kGuiWaitMs);
    EXPECT_EQ(vexa_test::findItem(window_->contentItem(), "providersAndKeychainCard"), nullptr);

    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(text(child("settingsTitle")), "VexaLumo Ayarları");
    QStringList titles;
    for (const QVariant& option : child("settingsTabs")->property("options").toList())
        titles << option.toMap().value("title").toString();
    EXPECT_EQ(titles, (QStringList{"Sağlayıcılar & Anahtarlık", "Çıkarım & RAG", "Genel & Masaüstü",
                                   "Sürüm & Loglar"}));
    EXPECT_EQ(text(child("settingsVersionLine")), versionLine);
    EXPECT_EQ(text(child("stepperReadout", child("stepper-ragChunkChars"))),
              QString::number(studio_->settingsRecord().ragChunkChars) + " krk");

    reopen();
    EXPECT_NE(vexa_test::findItem(window_->contentItem(), "providersAndKeychainCard"), nullptr);
}

TEST_F(LumoSettingsViewTest, SaveStoresTheTrimmedKeyInTheKeyringAndClearRemovesIt) {
    savesKey_ = true;
    show();
    QQuickItem* lmStudio = row("lmStudio");
    QQuickItem* save = child("saveKeyButton", lmStudio);
    QQuickItem* field = child("apiKeyField", lmStudio);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(child("providerPill", lmStudio)->isVisible());
    EXPECT_EQ(field->property("placeholderText").toString(), "Enter API key (optional for local)");

    typeInto(field, "   ");
    EXPECT_FALSE(save->isEnabled());  // blanks only
    typeInto(field, "sk-t  ");
    ASSERT_TRUE(save->isEnabled());
    click(save);

    EXPECT_EQ(
        LumoStudioTestAccess::store(*studio_).secrets().loadAPIKey(LumoProviderKind::lmStudio),
        "sk-t");
    EXPECT_EQ(studio_->toastMessageValue().toString(),
              "Saved API key securely in the system keyring");
    EXPECT_FALSE(studio_->toastIsError());
    EXPECT_EQ(text(field), "");
    EXPECT_EQ(field->property("placeholderText").toString(), "•••••••• (saved in Keyring)");
    QQuickItem* pill = child("providerPill", lmStudio);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(text(pill), "Keyring Saved");
    // No other row claims a key.
    EXPECT_FALSE(child("providerPill", row("mlxServer"))->isVisible());

    // A draft typed before Clear stays in its field.
    typeInto(field, "draft");
    click(child("clearKeyButton", lmStudio));
    EXPECT_FALSE(
        LumoStudioTestAccess::store(*studio_).secrets().loadAPIKey(LumoProviderKind::lmStudio));
    EXPECT_EQ(studio_->toastMessageValue().toString(), "Removed API key from the system keyring");
    EXPECT_FALSE(child("providerPill", lmStudio)->isVisible());
    EXPECT_FALSE(child("clearKeyButton", lmStudio)->isVisible());
    EXPECT_EQ(draft("lmStudio"), "draft");
    EXPECT_EQ(text(field), mask(5));
    EXPECT_EQ(field->property("placeholderText").toString(), "Enter API key (optional for local)");
}

TEST_F(LumoSettingsViewTest, TypedKeysSurviveTabSwitchesButNotClosingTheSheet) {
    show();
    typeInto(child("apiKeyField", row("openAICompatible")), "unsaved");
    chooseTab("General & Desktop");
    VEXA_TRY_VERIFY(vexa_test::findItem(window_->contentItem(), "appBehaviorAndLanguageCard"),
                    vexa_test::kGuiWaitMs);
    chooseTab("Providers & Keyring");
    VEXA_TRY_VERIFY(vexa_test::findItem(window_->contentItem(), "providerRow-openAICompatible"),
                    vexa_test::kGuiWaitMs);
    EXPECT_EQ(draft("openAICompatible"), "unsaved");
    EXPECT_EQ(text(child("apiKeyField", row("openAICompatible"))), mask(7));

    reopen();
    EXPECT_EQ(draft("openAICompatible"), "");
    EXPECT_EQ(text(child("apiKeyField", row("openAICompatible"))), "");
}

TEST_F(LumoSettingsViewTest, KeyFieldsHoldOnlyTheMaskWhileTheDraftTakesEveryEdit) {
    show();
    QQuickItem* field = child("apiKeyField", row("mlxServer"));
    typeInto(field, "sk-abc");
    QTest::keyClick(window_.get(), Qt::Key_Left);
    QTest::keyClick(window_.get(), Qt::Key_Left);
    keyClicks("X");
    EXPECT_EQ(field->property("cursorPosition").toInt(), 5) << "the cursor stays at the edit";
    QTest::keyClick(window_.get(), Qt::Key_Backspace);
    QTest::keyClick(window_.get(), Qt::Key_Backspace);
    EXPECT_EQ(draft("mlxServer"), "sk-bc");
    EXPECT_EQ(text(field), mask(5));
    // Its last character typed over with itself: the draft stays, the field still holds the mask.
    QTest::keyClick(window_.get(), Qt::Key_End);
    QTest::keyClick(window_.get(), Qt::Key_Left, Qt::ShiftModifier);
    keyClicks("c");
    EXPECT_EQ(draft("mlxServer"), "sk-bc");
    EXPECT_EQ(text(field), mask(5));

    // What accessibility clients read of the field.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), mask(5));
    ASSERT_NE(accessible->textInterface(), nullptr);
    EXPECT_EQ(accessible->textInterface()->text(0, 5), mask(5));
}

// Screen readers hear a key field and its buttons in the sheet's language, the provider's name
// with each.
TEST_F(LumoSettingsViewTest, KeyControlsAreNamedInTheSheetsLanguage) {
    struct Case {
        const char* language;
        QString field;
        QString save;
        QString clear;
    };
    const Case cases[] = {
        {"en", "API Key LM Studio (Local)", "Save API Key LM Studio (Local)",
         "Clear API Key LM Studio (Local)"},
        {"tr", "LM Studio (Local) API Anahtarı", "LM Studio (Local) API Anahtarını Kaydet",
         "LM Studio (Local) API Anahtarını Sil"},
    };
    QAccessible::setActive(true);
    show();
    const auto name = [](QQuickItem* item) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    for (const Case& c : cases) {
        studio_->settings()->setLanguage(c.language);
        QQuickItem* lmStudio = row("lmStudio");
        EXPECT_EQ(name(child("apiKeyField", lmStudio)), c.field) << c.language;
        EXPECT_EQ(name(child("saveKeyButton", lmStudio)), c.save) << c.language;
        EXPECT_EQ(name(child("clearKeyButton", lmStudio)), c.clear) << c.language;
    }
}

TEST_F(LumoSettingsViewTest, OllamaHasNoKeyLineAndOnlyTheSelectedProviderIsActive) {
    show();
    EXPECT_FALSE(child("apiKeyField", row("ollama"))->parentItem()->isVisible());
    for (const char* provider : {"mlxServer", "lmStudio", "openAICompatible", "trelvinCredits"})
        EXPECT_TRUE(child("apiKeyField", row(provider))->parentItem()->isVisible()) << provider;

    click(child("setActiveButton", row("lmStudio")));
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, LumoProviderKind::lmStudio);
    for (const auto& [kind, raw] : VexaRawValueTable<LumoProviderKind>::entries) {
        QQuickItem* providerRow = row(std::string(raw).c_str());
        const bool active = kind == LumoProviderKind::lmStudio;
        EXPECT_EQ(child("providerActivePill", providerRow)->isVisible(), active) << raw;
        EXPECT_EQ(child("setActiveButton", providerRow)->isVisible(), !active) << raw;
    }
}

TEST_F(LumoSettingsViewTest, EndpointFieldKeepsTheTypedTextWhileFocusedAndSavesEachChange) {
    show();
    QQuickItem* field = child("endpointField", row("lmStudio"));
    EXPECT_EQ(text(field), "http://127.0.0.1:1234/v1");
    click(field);
    QTest::keySequence(window_.get(), QKeySequence::SelectAll);
    QTest::keyClick(window_.get(), Qt::Key_Backspace);
    // Blank stands for the default, but the field stays blank while it is being typed in.
    EXPECT_EQ(text(field), "");
    keyClicks("http://");
    EXPECT_EQ(text(field), "http://");
    keyClicks("10.0.0.5:9000/v1/");
    EXPECT_EQ(text(field), "http://10.0.0.5:9000/v1/");
    EXPECT_EQ(studio_->settingsRecord().endpoint(LumoProviderKind::lmStudio),
              "http://10.0.0.5:9000/v1");
    // Saved on each change: a new view model reads it from the settings file.
    EXPECT_EQ(makeStudio()->settingsRecord().endpoint(LumoProviderKind::lmStudio),
              "http://10.0.0.5:9000/v1");

    // Leaving the field shows the cleaned address.
    click(child("endpointField", row("mlxServer")));
    EXPECT_EQ(text(field), "http://10.0.0.5:9000/v1");

    // Emptied and left: the default shows.
    click(field);
    QTest::keySequence(window_.get(), QKeySequence::SelectAll);
    QTest::keyClick(window_.get(), Qt::Key_Backspace);
    click(child("endpointField", row("mlxServer")));
    EXPECT_EQ(text(field), "http://127.0.0.1:1234/v1");
}

TEST_F(LumoSettingsViewTest, SteppersFollowTheirStepAndBoundsAndSaveEachClick) {
    studio_->settings()->setMaxTokens(2000);
    studio_->settings()->setRagTopK(15);
    studio_->settings()->setRagChunkOverlap(380);
    show();
    chooseTab("Inference & RAG");
    QQuickItem* tokens = nullptr;
    VEXA_TRY_VERIFY((tokens = vexa_test::findItem(window_->contentItem(), "stepper-maxTokens")),
                    vexa_test::kGuiWaitMs);
    EXPECT_EQ(text(child("stepperReadout", tokens)), "2000 tok");
    click(child("stepperPlus", tokens));
    EXPECT_EQ(studio_->settingsRecord().maxTokens, 2256);
    click(child("stepperMinus", tokens));
    click(child("stepperMinus", tokens));
    EXPECT_EQ(studio_->settingsRecord().maxTokens, 1744);
    EXPECT_EQ(makeStudio()->settingsRecord().maxTokens, 1744);

    QQuickItem* topK = child("stepper-ragTopK");
    EXPECT_EQ(text(child("stepperReadout", topK)), "15");
    EXPECT_FALSE(child("stepperPlus", topK)->isEnabled());
    click(child("stepperMinus", topK));
    EXPECT_EQ(studio_->settingsRecord().ragTopK, 14);

    QQuickItem* overlap = child("stepper-ragChunkOverlap");
    click(child("stepperPlus", overlap));
    EXPECT_EQ(studio_->settingsRecord().ragChunkOverlap, 400);
    EXPECT_FALSE(child("stepperPlus", overlap)->isEnabled());
    EXPECT_EQ(text(child("stepperReadout", overlap)), "400 chars");

    // A change made elsewhere shows at once.
    studio_->settings()->setMaxTokens(4096);
    EXPECT_EQ(text(child("stepperReadout", tokens)), "4096 tok");
}

TEST_F(LumoSettingsViewTest, SlidersShowStoredValuesAndResetRestoresTheDefaultPrompt) {
    studio_->settings()->setTemperature(1.8);
    studio_->settings()->setTopP(0);
    studio_->settings()->setSystemPrompt("Be terse.");
    show();
    chooseTab("Inference & RAG");
    QQuickItem* temperature = nullptr;
    VEXA_TRY_VERIFY(
        (temperature = vexa_test::findItem(window_->contentItem(), "sliderTile-temperature")),
        vexa_test::kGuiWaitMs);
    EXPECT_EQ(text(child("sliderReadout", temperature)), "1.80");
    EXPECT_EQ(text(child("sliderReadout", child("sliderTile-topP"))), "0.00");
    // Showing an out-of-range value writes nothing.
    EXPECT_DOUBLE_EQ(studio_->settingsRecord().temperature, 1.8);

    QQuickItem* editor = child("systemPromptEditor");
    EXPECT_EQ(text(editor), "Be terse.");
    click(child("resetSystemPromptButton"));
    EXPECT_EQ(studio_->settingsRecord().systemPrompt, LumoSettings::defaultSystemPrompt);
    EXPECT_EQ(text(editor).size(), 211);
    EXPECT_EQ(makeStudio()->settingsRecord().systemPrompt, LumoSettings::defaultSystemPrompt);

    // Clearing the editor stores an empty prompt.
    click(editor);
    QTest::keySequence(window_.get(), QKeySequence::SelectAll);
    QTest::keyClick(window_.get(), Qt::Key_Backspace);
    EXPECT_EQ(studio_->settingsRecord().systemPrompt, "");
    EXPECT_EQ(makeStudio()->settingsRecord().systemPrompt, "");
}

// The kit's picker in the general tab: a language goes into the settings and the shared
// preference and the sheet redraws in it at once; following the system keeps "system" stored
// while the settings take the system's language. The list also takes the arrow keys and Return.
TEST_F(LumoSettingsViewTest, TheLanguagePickerStoresTheChoiceAndTheSheetFollowsAtOnce) {
    ::setenv("LANGUAGE", "de", 1);
    studio_->settings()->setLanguage("sv");
    VexaLanguage::setCurrent(VexaLanguage::sv);
    show();
    chooseTab("General & Desktop");
    QQuickItem* picker = child("languagePicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(text(picker), "Svenska (Swedish)");
    const auto preference = [] {
        return VexaUserDefaults::standard().string(VexaLanguage::defaultsKey);
    };

    click(picker);
    QQuickItem* turkish = nullptr;
    VEXA_TRY_VERIFY((turkish = vexa_test::findItem(window_->contentItem(), "language-tr")) &&
                        turkish->isVisible(),
                    vexa_test::kGuiWaitMs);
    click(turkish);
    VEXA_TRY_COMPARE(studio_->settingsRecord().language, VexaLanguage::tr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(preference(), "tr");
    EXPECT_EQ(text(child("settingsTitle")), "VexaLumo Ayarları");
    EXPECT_EQ(text(picker), "Türkçe (Turkish)");

    // Up to the follow-system entry at the top, and Return.
    click(picker);
    VEXA_TRY_VERIFY(child("languageList")->isVisible(), vexa_test::kGuiWaitMs);
    for (int i = 0; i < 40; ++i) QTest::keyClick(window_.get(), Qt::Key_Up);
    QTest::keyClick(window_.get(), Qt::Key_Return);
    VEXA_TRY_COMPARE(studio_->settingsRecord().language, VexaLanguage::de, vexa_test::kGuiWaitMs);
    EXPECT_EQ(preference(), "system");
    EXPECT_FALSE(child("languageList")->isVisible());
    EXPECT_EQ(text(picker), "System Language (Deutsch)");
    ::unsetenv("LANGUAGE");
}

TEST_F(LumoSettingsViewTest, LaunchAtLoginWritesTheAutostartEntryAndShowsWhyItCannot) {
    show();
    chooseTab("General & Desktop");
    QQuickItem* launchRow = nullptr;
    VEXA_TRY_VERIFY((launchRow = vexa_test::findItem(window_->contentItem(), "launchAtLoginRow")),
                    vexa_test::kGuiWaitMs);
    QQuickItem* toggle = child("toggleSwitch", launchRow);
    EXPECT_FALSE(toggle->property("checked").toBool());
    click(toggle);
    EXPECT_TRUE(VexaLaunchAtLogin::isEnabled());
    EXPECT_TRUE(toggle->property("checked").toBool());
    click(toggle);
    EXPECT_FALSE(VexaLaunchAtLogin::isEnabled());
    EXPECT_FALSE(toggle->property("checked").toBool());

    // Where the entry cannot be written (a file stands where its folder goes, which no rights
    // get past): the switch stays off and says why.
    std::filesystem::remove_all(vexa_paths::configHome() / "autostart");
    vexa_test::writeFile(vexa_paths::configHome() / "autostart", "in the way");
    click(toggle);
    EXPECT_FALSE(VexaLaunchAtLogin::isEnabled());
    EXPECT_FALSE(toggle->property("checked").toBool());
    QQuickItem* error = child("launchAtLoginError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(text(error).startsWith("Could not change launch at login: "))
        << text(error).toStdString();

    // The two menu-bar switches write the settings.
    click(child("toggleSwitch", child("menuBarOnlyRow")));
    EXPECT_TRUE(studio_->settingsRecord().startInMenuBarOnly);
    EXPECT_FALSE(studio_->settingsRecord().hideDockIcon);
}

TEST_F(LumoSettingsViewTest, VersionTabEmbedsTheKitViewOnTheViewModelsLogger) {
    logger_.log(VexaLogLevel::warn, "settings-test", "a line for the version tab");
    show();
    chooseTab("Version & Logs");
    QQuickItem* view = nullptr;
    VEXA_TRY_VERIFY((view = vexa_test::findItem(window_->contentItem(), "VexaVersionAndLogsView")),
                    vexa_test::kGuiWaitMs);
    // Embedded: the sheet's own header closes the sheet, the view has none.
    EXPECT_FALSE(child("versionLogsHeader", view)->isVisible());
    EXPECT_TRUE(text(child("chipValue", child("versionChip", view))).startsWith("v"));
    auto* state = view->property("viewState").value<VexaVersionLogsViewState*>();
    ASSERT_NE(state, nullptr);
    VEXA_TRY_COMPARE(state->entries()->count(), 1, vexa_test::kGuiWaitMs);
    EXPECT_EQ(
        state->entries()->data(state->entries()->index(0), VexaLogEntryListModel::MessageRole),
        "a line for the version tab");
}

}  // namespace
