// The settings' credits wallet card with the real studio view model and account store on a
// temporary folder, and the scripted gateway, offscreen: the sign-in section and its device
// code, a pasted token with its toast, the account section's figures, the switch to the credits
// provider and signing out.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaStubOpener.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"
#include "VexaKitUI/VexaCreditsTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

using vexa_test::kGuiWaitMs;

namespace {

// Short name for the helper that builds one scripted gateway reply from a status code and a JSON
// body.
const auto answer = vexa_test::gatewayAnswer;

// The figures are picked so that each label has one exact text: 2,500,000 available micros at
// 1,000 micros a credit make 2500 credits, shown also as $2.50. The budget has a daily limit but
// no monthly one, and the warning carries markup and an upper-case severity on purpose.
const Json kProfile{
    {"email", "ada@example.com"},
    {"available_micros", 2'500'000},
    {"credit_unit_micros", 1'000},
    {"current_app_budget",
     {{"app", "VexaLumo"},
      {"daily_limit_credits", 50},
      {"spent_today_credits", 12.5},
      {"spent_month_credits", 12}}},
    {"budget_warnings", Json::array({{{"kind", "monthly"},
                                      {"severity", "CRITICAL"},
                                      {"message", "<i>Monthly</i> cap reached"}}})}};
// The credit unit matches the profile's, so both answers price a credit alike.
const Json kModels{{"credit_unit_micros", 1000}, {"providers", Json::array()}};

// Adds a loaded studio view model to the credits view fixture, whose account manager and scripted
// gateway the tests drive. The members are built in the order they stand in: the bus and the
// logger take their folders from data_, so it has to come first.
class LumoWalletCardViewTest : public vexa_test::CreditsViewTest {
protected:
    void SetUp() override {
        CreditsViewTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the rest
        // would run for a skipped test.
        if (IsSkipped()) return;
        studio_ = std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = data_.path() / "VexaLumo", .telemetryBus = bus_, .logger = &logger_});
        // The load runs on its own time. Settings are changed only once it is done, so the
        // starting values below go on top of the loaded data.
        ASSERT_TRUE(QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(*studio_); },
                                    kGuiWaitMs));
        // English fixes the wording the tests compare. A provider other than credits is needed for
        // the card to offer the switch to credits.
        studio_->updateSettings([](LumoSettings& settings) {
            settings.language = VexaLanguage::en;
            settings.selectedProvider = LumoProviderKind::ollama;
        });
        // QML gets a plain pointer while studio_ stays the owner, so the view must not outlive it.
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
    }

    void TearDown() override {
        // The view goes first because its QML still uses the view model, which is freed on the
        // next line.
        closeView();
        studio_.reset();
    }

    void showCard() { show("import VexaLumo\nLumoSharedCreditsWalletCard {}", {800, 700}); }

    vexa_test::TemporaryDirectory data_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    std::unique_ptr<LumoStudioViewModel> studio_;
};

TEST_F(LumoWalletCardViewTest, DeviceCodeStaysCopiedAndAPastedTokenSignsInWithAToast) {
    // Records the address the sign-in flow opens, which the test reads back further down.
    vexa_test::StubOpener opener;
    // The token route keeps answering that approval is pending, so the flow stays in its waiting
    // state until the test cancels it. The token is then pasted by hand, and only the profile and
    // models routes are needed.
    startAccount(
        Json{{"POST /v1/device/code",
              {answer(200, Json{{"device_code", "dev"},
                                {"user_code", "WXYZ-1234"},
                                {"verification_uri", "https://trelvin.example/cihaz"},
                                {"verification_uri_complete", ""},
                                {"expires_in", 600},
                                {"interval", 30}})}},
             {"POST /v1/device/token", {answer(400, Json{{"error", "authorization_pending"}})}},
             {"GET /v1/me", {answer(200, kProfile)}},
             {"GET /v1/ai/models", {answer(200, kModels)}}});
    showCard();
    EXPECT_EQ(textOf("walletCardConnect"), "Connect (trelvin.example)");
    EXPECT_TRUE(textOf("walletCardIntro").startsWith("Connect once with trelvin.example to use"));
    // shown() gives null for an item that is not on display, which is how these tests check that a
    // section is absent.
    EXPECT_EQ(shown("walletCardWaiting"), nullptr);

    click("walletCardDeviceCode");
    // The code comes with a gateway reply, so the text is polled up to the time limit instead of
    // being read once.
    VEXA_TRY_COMPARE(textOf("walletCardUserCode"), QString("WXYZ-1234"), kGuiWaitMs);
    EXPECT_EQ(textOf("walletCardWaitingText"), "Waiting for device approval in browser…");
    // Neither way of signing in can be started again while a device code is waiting.
    EXPECT_FALSE(shown("walletCardConnect")->isEnabled());
    EXPECT_FALSE(shown("walletCardDeviceCode")->isEnabled());
    // The complete verification address in the reply is empty, so the plain one is opened. The
    // exact match also proves that it was opened just once.
    EXPECT_EQ(opener.opened(), "https://trelvin.example/cihaz\n");
    click("walletCardCopy");
    VEXA_TRY_COMPARE(textOf("walletCardCopy"), QString("Copied"), kGuiWaitMs);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WXYZ-1234");
    click("walletCardCancel");
    VEXA_TRY_VERIFY(shown("walletCardWaiting") == nullptr, kGuiWaitMs);
    EXPECT_TRUE(shown("walletCardConnect")->isEnabled());

    click("walletCardManualToken");
    VEXA_TRY_VERIFY(shown("walletCardTokenRow") != nullptr, kGuiWaitMs);
    EXPECT_EQ(shown("walletCardTokenField")->property("placeholderText").toString(),
              "Paste trelvin.example session token…");
    // The blanks around the token are typed on purpose: the mask covers the text as typed, while
    // the saved token further down has lost them.
    type("walletCardTokenField", "  tvk-new  ");
    // Only the mask: accessibility clients read a field's text whatever its echo mode.
    EXPECT_EQ(textOf("walletCardTokenField"), keyFieldMask("  tvk-new  "));
    click("walletCardTokenSave");
    VEXA_TRY_COMPARE(textOf("walletCardAmount"), QString("2500 cr"), kGuiWaitMs);
    EXPECT_EQ(manager_->savedToken(), "tvk-new");
    // The toast follows the account's answer, which may show first.
    VEXA_TRY_COMPARE(studio_->toastMessageValue().toString(),
                     QString("Connected trelvin.example credits wallet"), kGuiWaitMs);
    EXPECT_FALSE(studio_->toastIsError());
}

TEST_F(LumoWalletCardViewTest, AccountSectionShowsFiguresAndSwitchesToTheCreditsProvider) {
    startAccount(Json{{"GET /v1/me", {answer(200, kProfile)}},
                      {"GET /v1/ai/models", {answer(200, kModels)}},
                      {"POST /v1/logout", {answer(200, Json::object())}}});
    // The token is saved before the card is built, so the card comes up with the account section
    // and no sign-in step.
    ASSERT_TRUE(manager_->saveToken("tok"));
    showCard();
    VEXA_TRY_COMPARE(textOf("walletCardAmount"), QString("2500 cr"), kGuiWaitMs);
    EXPECT_EQ(textOf("walletCardDollars"), "≈ $2.50");
    EXPECT_EQ(textOf("walletCardEmail"), "ada@example.com");
    // A fraction gets two decimals and a whole number none: 12.5 spent of 50 reads as 12.50 / 50.
    EXPECT_EQ(textOf("walletCardToday"), "12.50 / 50 cr");
    EXPECT_EQ(textOf("walletCardMonth"), "12 cr · No cap");
    EXPECT_EQ(textOf("budgetWarningMessage"), "<i>Monthly</i> cap reached");
    // The message is the gateway's text, so its tags must appear as typed and not be rendered as
    // italics.
    EXPECT_EQ(shown("budgetWarningMessage")->property("textFormat").toInt(), Qt::PlainText);
    // The upper-case CRITICAL of the profile must still select the symbol for critical warnings.
    EXPECT_EQ(shown("budgetWarningSymbol")->property("symbol").toString(),
              "exclamationmark.octagon.fill");

    // The header's pill is the kit's: it opens the same wallet over the same store.
    click("walletCardPill");
    // The popover groups thousands where the card does not, so the same balance reads 2,500 here
    // and 2500 above.
    VEXA_TRY_COMPARE(textOf("creditsWalletAmount"), QString("2,500 cr"), kGuiWaitMs);
    click("walletCardPill");
    VEXA_TRY_VERIFY(shown("creditsWalletPopover") == nullptr, kGuiWaitMs);

    click("walletCardUseCredits");
    // The button is offered only while another provider is selected, so its disappearance shows
    // that the switch took effect.
    VEXA_TRY_VERIFY(shown("walletCardUseCredits") == nullptr, kGuiWaitMs);
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, LumoProviderKind::trelvinCredits);
    // The switch has to replace the model too, along with the provider.
    EXPECT_EQ(studio_->settingsRecord().selectedModel, "trelvin-auto");

    // The language changes while the card is open, so its texts must follow without the view being
    // built again. The unit becomes kr, and the pill groups thousands with a dot.
    studio_->settings()->setLanguage("tr");
    VEXA_TRY_COMPARE(textOf("walletCardAmount"), QString("2500 kr"), kGuiWaitMs);
    EXPECT_EQ(textOf("walletCardMonth"), "12 kr · Limitsiz");
    EXPECT_EQ(textOf("creditsPillLabel"), "2.500 kr");

    click("walletCardSignOut");
    // The intro belongs to the sign-in section, so its return shows that the account section is
    // gone.
    VEXA_TRY_VERIFY(shown("walletCardIntro") != nullptr, kGuiWaitMs);
    EXPECT_FALSE(manager_->savedToken());
}

}  // namespace
