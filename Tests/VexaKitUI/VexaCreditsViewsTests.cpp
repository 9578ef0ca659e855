// The kit's credits views offscreen over a real account store, manager and token file on a
// temporary folder, with the scripted gateway: the sign-in block's three flows, the wallet's
// figures, the budget editor's requests, the header pill's popover and signing out.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "Support/VexaStubOpener.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"
#include "VexaKitUI/VexaCreditsTestSupport.hpp"

using vexa_test::kGuiWaitMs;

namespace {

// Builds one scripted reply from a status and a body. The scripts below map "METHOD path" to a
// list of such replies, handed out in the order listed.
const auto answer = vexa_test::gatewayAnswer;

// Amounts are in micros and are divided by the unit beside them: 12,500,000 / 1,000,000 gives the
// "12.5 cr" the views show, and 500,000 gives the held 0.5. The two budget periods differ on
// purpose: the daily one has a limit, 3 of 10 or 30%, while a monthly limit of 0 means no cap.
const Json kProfile{{"email", "ada@example.com"},
                    {"available_micros", 12'500'000},
                    {"held_micros", 500'000},
                    {"credit_unit_micros", 1'000'000},
                    {"portal_url", "https://trelvin.example"},
                    {"current_app_budget",
                     {{"app", "VexaKitUITests"},
                      {"daily_limit_credits", 10},
                      {"spent_today_credits", 3},
                      {"monthly_limit_credits", 0},
                      {"spent_month_credits", 12.5}}}};
// This unit differs from the profile's. A balance divided by it would read 12,500 instead of 12.5,
// so the amounts compared below also tell which unit was used.
const Json kModels{{"credit_unit_micros", 1000}, {"providers", Json::array()}};

// The interval is in seconds, as in the standard device flow, so a second poll comes well within
// kGuiWaitMs. Of the two addresses, the complete one, which already carries the code, is the one
// expected to be opened.
const Json kDeviceStart{{"device_code", "dev-1"},
                        {"user_code", "WXYZ-1234"},
                        {"verification_uri", "https://trelvin.example/cihaz"},
                        {"verification_uri_complete", "https://trelvin.example/cihaz?c=WXYZ"},
                        {"expires_in", 600},
                        {"interval", 1}};

class VexaCreditsViewsTest : public vexa_test::CreditsViewTest {
protected:
    void SetUp() override {
        CreditsViewTest::SetUp();
        // GTEST_SKIP in a base SetUp returns from that function alone, so a skipped test has to be
        // noticed here before going on.
        if (IsSkipped()) return;
        VexaLanguage::setCurrent(VexaLanguage::en);
    }

    // Everything of one case gone, so a table's next case starts afresh.
    void restart() {
        // GoogleTest calls SetUp once per test, so a later case of a table needs this call by
        // hand. The view is closed first, before SetUp replaces what it was built on.
        closeView();
        SetUp();
    }
};

// Checks both states on one view: signed out it offers the three ways to connect and neither
// refresh nor toggle, and signed in it swaps them for the figures.
TEST_F(VexaCreditsViewsTest, SignedOutTheSectionOffersThreeWaysAndSignedInItShowsTheBalance) {
    startAccount(Json{{"GET /v1/me", {answer(200, kProfile)}},
                      {"GET /v1/ai/models", {answer(200, kModels)}}});
    show("VexaAICreditsBudgetSection { language: \"en\" }");
    EXPECT_EQ(textOf("creditsSignInBrowser"), "Sign In via Browser");
    EXPECT_EQ(textOf("creditsSignInDevice"), "Device Code");
    EXPECT_EQ(textOf("creditsSignInToken"), "Manual Token");
    EXPECT_EQ(textOf("creditsSectionTitle"), "trelvin.example Shared Credits & App Budget");
    EXPECT_TRUE(textOf("creditsSectionConnectText").startsWith("Connect once with trelvin."));
    EXPECT_EQ(shown("creditsSectionRefresh"), nullptr);
    EXPECT_EQ(shown("creditsAuthToggle"), nullptr);

    // Signing in while the section is already on screen checks that it follows the account rather
    // than the state it was created with. The first figure is waited for; the others are read at
    // once and so must have arrived with it.
    signIn();
    VEXA_TRY_COMPARE(textOf("creditsSectionAmount"), QString("12.5 cr"), kGuiWaitMs);
    EXPECT_EQ(textOf("creditsSectionDollars"), "≈ $12.50");
    EXPECT_EQ(textOf("creditsSectionEmail"), "ada@example.com");
    EXPECT_EQ(textOf("budgetSpendingValue-0"), "3 / 10 cr (30%)");
    // The monthly limit of 0 leaves nothing to take a percentage of, so the text says "No cap" and
    // period 1 draws no bar.
    EXPECT_EQ(textOf("budgetSpendingValue-1"), "12.5 cr · No cap");
    EXPECT_NE(shown("budgetSpendingBar-0"), nullptr);
    EXPECT_EQ(shown("budgetSpendingBar-1"), nullptr);
    EXPECT_NE(shown("creditsSectionRefresh"), nullptr);
    EXPECT_EQ(shown("creditsSignInBrowser"), nullptr);

    // A language change has to reach a view that is already built. The credits take the Turkish
    // decimal comma and unit, while the dollar figure keeps its point in both languages.
    root_->setProperty("language", "tr");
    VEXA_TRY_COMPARE(textOf("creditsSectionAmount"), QString("12,5 kr"), kGuiWaitMs);
    EXPECT_EQ(textOf("creditsSectionDollars"), "≈ $12.50");
    EXPECT_EQ(textOf("budgetSpendingValue-1"), "12,5 kr · Limitsiz");
}

TEST_F(VexaCreditsViewsTest, DeviceCodeIsShownCopiedAndApprovedIntoTheSharedTokenFile) {
    vexa_test::StubOpener opener;
    // The first poll is told that approval is pending, which keeps the code on screen while the
    // test reads and copies it. The second poll brings the token, and only then are the profile
    // and models needed.
    startAccount(Json{{"POST /v1/device/code", {answer(200, kDeviceStart)}},
                      {"POST /v1/device/token",
                       {answer(400, Json{{"error", "authorization_pending"}}),
                        answer(200, Json{{"access_token", "device-token"}})}},
                      {"GET /v1/me", {answer(200, kProfile)}},
                      {"GET /v1/ai/models", {answer(200, kModels)}}});
    show("VexaAICreditsBudgetSection { language: \"en\" }");
    click("creditsSignInDevice");
    VEXA_TRY_COMPARE(textOf("creditsAuthUserCode"), QString("WXYZ-1234"), kGuiWaitMs);
    EXPECT_EQ(textOf("creditsAuthWaitingText"), "Waiting for device approval in browser…");
    // While a code is pending, neither the device nor the browser flow can be started a second
    // time.
    EXPECT_FALSE(shown("creditsSignInDevice")->isEnabled());
    EXPECT_FALSE(shown("creditsSignInBrowser")->isEnabled());
    EXPECT_NE(shown("creditsAuthVerification"), nullptr);
    // The whole record is compared, line end included, so opening a second page would fail here
    // too.
    EXPECT_EQ(opener.opened(), "https://trelvin.example/cihaz?c=WXYZ\n");

    EXPECT_EQ(textOf("creditsAuthCopy"), "Copy");
    click("creditsAuthCopy");
    VEXA_TRY_COMPARE(textOf("creditsAuthCopy"), QString("Copied"), kGuiWaitMs);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WXYZ-1234");

    // Approved: the token is shared with the suite's other apps and the balance shows.
    VEXA_TRY_COMPARE(textOf("creditsSectionAmount"), QString("12.5 cr"), kGuiWaitMs);
    // The token is checked twice: as the manager reports it, and in the text of the account file,
    // where other apps find it.
    EXPECT_EQ(manager_->savedToken(), "device-token");
    EXPECT_NE(vexa_test::readFile(manager_->primaryAccountFile()).find("device-token"),
              std::string::npos);
    EXPECT_EQ(shown("creditsAuthUserCode"), nullptr);
}

// Unlike authorization_pending, these two errors end the polling. Each must remove the code and
// the waiting row, show its own text, enable the button again and leave no token saved.
TEST_F(VexaCreditsViewsTest, DeviceCodeDenialOrExpiryEndsInItsTextAndFreesTheButtons) {
    const std::pair<const char*, const char*> cases[] = {
        {"access_denied", "Device connection was denied."},
        {"expired_token", "Device approval code expired."},
    };
    for (const auto& [error, text] : cases) {
        SCOPED_TRACE(error);
        vexa_test::StubOpener opener;
        // No profile or models reply is scripted, because a refused device never gets as far as
        // loading an account.
        startAccount(Json{{"POST /v1/device/code", {answer(200, kDeviceStart)}},
                          {"POST /v1/device/token", {answer(400, Json{{"error", error}})}}});
        show("VexaAICreditsBudgetSection { language: \"en\" }");
        click("creditsSignInDevice");
        VEXA_TRY_COMPARE(textOf("creditsErrorText"), QString(text), kGuiWaitMs);
        EXPECT_EQ(shown("creditsAuthUserCode"), nullptr);
        EXPECT_EQ(shown("creditsAuthWaiting"), nullptr);
        EXPECT_TRUE(shown("creditsSignInDevice")->isEnabled());
        EXPECT_FALSE(manager_->savedToken());
        // This runs after the last case as well, which leaves a freshly set up fixture for the
        // test's end.
        restart();
    }
}

TEST_F(VexaCreditsViewsTest, BrowserSignInOpensThePortalPageAndEndsInTheTimeOutText) {
    vexa_test::StubOpener opener;
    // The second argument is passed in this test alone, the one that waits for the sign-in to time
    // out. Nothing calls back the redirect address, so no token can arrive first.
    startAccount(Json::object(), 1);
    show("VexaAICreditsBudgetSection { language: \"en\" }");
    click("creditsSignInBrowser");
    VEXA_TRY_VERIFY(shown("creditsAuthReopen") != nullptr, kGuiWaitMs);
    EXPECT_EQ(textOf("creditsAuthWaitingText"), "Complete sign-in in your browser…");
    EXPECT_FALSE(shown("creditsSignInBrowser")->isEnabled());
    // A waiting browser sign-in blocks its own button but not the manual token, so a user whose
    // browser does not come back can still connect.
    EXPECT_TRUE(shown("creditsSignInToken")->isEnabled());
    const std::string url = opener.opened();
    EXPECT_TRUE(url.starts_with("https://trelvin.example/baglan?")) << url;
    // The browser is to return to a port on this machine. The check stops at the colon, so the
    // test does not depend on the port number.
    EXPECT_NE(url.find("redirect_uri=http://127.0.0.1:"), std::string::npos) << url;

    VEXA_TRY_COMPARE(textOf("creditsErrorText"),
                     QString("Browser sign-in timed out. Please try connecting again."),
                     kGuiWaitMs);
    EXPECT_EQ(shown("creditsAuthWaiting"), nullptr);
    EXPECT_TRUE(shown("creditsSignInBrowser")->isEnabled());
}

// Cancelling is the user's own choice, so unlike a time-out it leaves no error text. The store
// must also have stopped signing in, not just hidden the waiting row.
TEST_F(VexaCreditsViewsTest, CancelEndsABrowserSignInWithoutAText) {
    vexa_test::StubOpener opener;
    startAccount(Json::object());
    show("VexaAICreditsBudgetSection { language: \"tr\" }");
    click("creditsSignInBrowser");
    VEXA_TRY_COMPARE(textOf("creditsAuthWaitingText"),
                     QString("Tarayıcıda oturum açmayı tamamlayın…"), kGuiWaitMs);
    click("creditsAuthCancel");
    VEXA_TRY_VERIFY(shown("creditsAuthWaiting") == nullptr, kGuiWaitMs);
    EXPECT_EQ(shown("creditsErrorText"), nullptr);
    EXPECT_FALSE(store_->isSigningIn());
}

TEST_F(VexaCreditsViewsTest, APastedTokenSignsInAndARefusedOneStaysInTheField) {
    // The order of the two profile replies drives the test: the 401 refuses the first token and
    // the 200 accepts the second.
    startAccount(
        Json{{"GET /v1/me", {answer(401, Json{{"error", "expired"}}), answer(200, kProfile)}},
             {"GET /v1/ai/models", {answer(200, kModels)}}});
    show("VexaAICreditsBudgetSection { language: \"en\" }");
    EXPECT_EQ(shown("creditsAuthTokenRow"), nullptr);
    click("creditsSignInToken");
    VEXA_TRY_VERIFY(shown("creditsAuthTokenRow") != nullptr, kGuiWaitMs);
    EXPECT_EQ(shown("creditsAuthTokenField")->property("placeholderText").toString(),
              "Paste trelvin.example token…");
    EXPECT_FALSE(shown("creditsAuthTokenSave")->isEnabled());
    // A lone space counts as no token, so Save stays disabled just as it does for the empty field.
    type("creditsAuthTokenField", " ");
    EXPECT_FALSE(shown("creditsAuthTokenSave")->isEnabled());

    // The field holds only the token's mask: accessibility clients read a field's text.
    type("creditsAuthTokenField", "old-token");
    EXPECT_EQ(textOf("creditsAuthTokenField"), keyFieldMask("old-token"));
    click("creditsAuthTokenSave");
    // The server's own word, "expired", has to appear in the message. The refused token stays in
    // the field to be corrected, but it is not saved: saving comes only after the gateway has
    // accepted it.
    VEXA_TRY_VERIFY(textOf("creditsErrorText").contains("expired"), kGuiWaitMs);
    EXPECT_EQ(textOf("creditsAuthTokenField"), keyFieldMask("old-token"));
    EXPECT_FALSE(manager_->savedToken());

    // Typing replaces what the field held, as the saved token is "good-token" alone with no trace
    // of the refused one.
    type("creditsAuthTokenField", "good-token");
    click("creditsAuthTokenSave");
    VEXA_TRY_COMPARE(textOf("creditsSectionAmount"), QString("12.5 cr"), kGuiWaitMs);
    EXPECT_EQ(manager_->savedToken(), "good-token");
    EXPECT_EQ(shown("creditsErrorText"), nullptr);
}

TEST_F(VexaCreditsViewsTest, EditorShowsTheInputErrorWithoutARequestAndSavesOrClearsCaps) {
    // Both replies are copies of the profile that differ only in their caps. In the cleared one
    // the limits are absent rather than 0, and the editor has to show both forms as an empty
    // field.
    Json saved = kProfile;
    saved["current_app_budget"]["daily_limit_credits"] = 1000;
    saved["current_app_budget"]["monthly_limit_credits"] = 12.5;
    Json cleared = kProfile;
    cleared["current_app_budget"].erase("daily_limit_credits");
    cleared["current_app_budget"].erase("monthly_limit_credits");
    // The three profile replies answer the sign-in, the reload after saving and the reload after
    // clearing, in that order. An extra profile request in between would shift them and break the
    // later figures.
    startAccount(
        Json{{"GET /v1/me", {answer(200, kProfile), answer(200, saved), answer(200, cleared)}},
             {"GET /v1/ai/models", {answer(200, kModels)}},
             {"PUT /v1/app-budgets", {answer(200, Json::object())}},
             {"DELETE /v1/app-budgets/VexaKitUITests", {answer(200, Json::object())}}});
    signIn();
    show("VexaAICreditsBudgetSection { language: \"en\" }");
    click("budgetEditorToggle");
    VEXA_TRY_COMPARE(textOf("budgetEditor-daily"), QString("10"), kGuiWaitMs);
    EXPECT_EQ(textOf("budgetEditor-monthly"), "");
    EXPECT_EQ(textOf("budgetEditorAction"), "Hide");
    // This count serves twice: it must not change while the input is wrong, and it is then the
    // index of the first request that Save sends.
    const std::size_t before = requested().size();

    // A negative number, mixed separators, infinity and a word are each refused before anything is
    // sent.
    for (const char* bad : {"-3", "1.000,50", "inf", "ten"}) {
        type("budgetEditor-daily", bad);
        click("budgetEditorSave");
        VEXA_TRY_COMPARE(
            textOf("budgetEditorMessage"),
            QString("Enter valid non-negative numbers (or leave blank for unlimited)."),
            kGuiWaitMs);
    }
    EXPECT_EQ(requested().size(), before);

    // A space may group digits, outer blanks are dropped and a comma may mark decimals, so the
    // request carries the numbers 1000 and 12.5.
    type("budgetEditor-daily", "1 000");
    type("budgetEditor-monthly", " 12,5 ");
    click("budgetEditorSave");
    VEXA_TRY_COMPARE(textOf("budgetEditorMessage"), QString("App limits updated."), kGuiWaitMs);
    const Json put = peer_->requests().at(before);
    EXPECT_EQ(put.at("method"), "PUT");
    const Json body = Json::parse(put.at("body").get<std::string>());
    EXPECT_EQ(body.at("daily_limit_credits"), 1000);
    EXPECT_EQ(body.at("monthly_limit_credits"), 12.5);
    // 3 of 1,000 is 0.3%, which is shown as 0%. The new limit comes from the reloaded profile and
    // is grouped the English way.
    EXPECT_EQ(textOf("budgetSpendingValue-0"), "3 / 1,000 cr (0%)");

    click("budgetEditorClear");
    VEXA_TRY_COMPARE(textOf("budgetEditorMessage"), QString("Caps removed."), kGuiWaitMs);
    EXPECT_EQ(textOf("budgetEditor-daily"), "");
    // With no cap left there is nothing to clear, so the button goes away.
    EXPECT_EQ(shown("budgetEditorClear"), nullptr);
    // Clearing reloads the account, and the models are asked for last. The DELETE therefore lies
    // further back in the list and has to be searched for.
    EXPECT_EQ(requested().back(), "GET /v1/ai/models");
    EXPECT_NE(
        std::find(requested().begin(), requested().end(), "DELETE /v1/app-budgets/VexaKitUITests"),
        requested().end());
}

TEST_F(VexaCreditsViewsTest, PillOpensTheWalletBelowItAndASecondClickClosesIt) {
    startAccount(Json{{"GET /v1/me", {answer(200, kProfile)}},
                      {"GET /v1/ai/models", {answer(200, kModels)}}});
    // The pill sits inside a plain Item, away from the window's edges, so that the popover's place
    // can be compared with both the pill and the window.
    show(
        "Item { VexaCreditsHeaderPill { objectName: \"pill\"; x: 300; y: 10; "
        "language: \"en\" } }",
        {900, 700});
    VEXA_TRY_COMPARE(textOf("creditsPillLabel"), QString("Credits"), kGuiWaitMs);
    EXPECT_EQ(shown("creditsPillAlert"), nullptr);
    click("pill");
    VEXA_TRY_VERIFY(shown("creditsWalletPopover") != nullptr, kGuiWaitMs);
    EXPECT_EQ(textOf("creditsSignInBrowser"), "Sign In via Browser");
    EXPECT_EQ(textOf("creditsSignInDevice"), "Device Code");
    EXPECT_EQ(textOf("creditsSignInToken"), "Manual Token");
    // Below the pill, inside the window.
    QQuickItem* panel = shown("creditsWalletPopover");
    const QPointF top = panel->mapToScene({0, 0});
    // The allowance of one pixel lets the panel touch the pill's lower edge or be off by a
    // rounding.
    EXPECT_GT(top.y(), shown("pill")->mapToScene({0, 0}).y() + shown("pill")->height() - 1);
    EXPECT_GE(top.x(), 0);
    EXPECT_LE(top.x() + panel->width(), window_->width());

    // The click that closes the popover lands on the pill itself, so it must not open it again.
    click("pill");
    VEXA_TRY_VERIFY(shown("creditsWalletPopover") == nullptr, kGuiWaitMs);

    signIn();
    VEXA_TRY_COMPARE(textOf("creditsPillLabel"), QString("12.5 cr"), kGuiWaitMs);
    // The tooltip names the account's e-mail, a server's text: drawn as plain text.
    QObject* tip = shown("pill")->findChild<QObject*>("creditsPillToolTip");
    // The tooltip and its content item are asserted before use, since a null pointer below would
    // crash the whole test program instead of failing this test.
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->property("text").toString().contains("ada@example.com"));
    const auto* tipText = tip->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(tipText, nullptr);
    EXPECT_EQ(tipText->property("textFormat").toInt(), 0) << "Text.PlainText";
    click("pill");
    VEXA_TRY_COMPARE(textOf("creditsWalletAmount"), QString("12.5 cr"), kGuiWaitMs);
    EXPECT_EQ(textOf("creditsWalletDollars"), "≈ $12.50");
    // Held credits use the same unit as the balance: 500,000 / 1,000,000 is 0.5.
    EXPECT_EQ(textOf("creditsWalletHeld"), "· Held: 0.5");
    EXPECT_EQ(textOf("budgetSpendingValue-0"), "3 / 10 cr (30%)");
    EXPECT_EQ(textOf("budgetSpendingValue-1"), "12.5 cr · No cap");
    // Signed in, the sign-in block folds behind its toggle.
    EXPECT_NE(shown("creditsAuthToggle"), nullptr);
    EXPECT_EQ(shown("creditsSignInBrowser"), nullptr);
    click("creditsAuthToggle");
    VEXA_TRY_VERIFY(shown("creditsSignInBrowser") != nullptr, kGuiWaitMs);
}

TEST_F(VexaCreditsViewsTest, SignOutRemovesTheSharedTokenAndShowsHowToConnect) {
    startAccount(Json{{"GET /v1/me", {answer(200, kProfile)}},
                      {"GET /v1/ai/models", {answer(200, kModels)}},
                      {"POST /v1/logout", {answer(200, Json::object())}}});
    // Here the sign-in comes before the view, so the wallet is created with an account already
    // present.
    signIn();
    show("VexaCreditsWalletPopover { language: \"en\" }");
    VEXA_TRY_COMPARE(textOf("creditsWalletAmount"), QString("12.5 cr"), kGuiWaitMs);
    click("creditsWalletSignOut");
    VEXA_TRY_VERIFY(shown("creditsWalletConnectText") != nullptr, kGuiWaitMs);
    EXPECT_FALSE(manager_->savedToken());
    // The closing quote in the search text keeps a longer word such as "token" from counting as a
    // match.
    EXPECT_EQ(vexa_test::readFile(manager_->primaryAccountFile()).find("tok\""), std::string::npos);
    // The logout has to be the last request: once signed out, the wallet must not load the account
    // again.
    EXPECT_EQ(requested().back(), "POST /v1/logout");
    EXPECT_NE(shown("creditsSignInBrowser"), nullptr);
    EXPECT_EQ(shown("creditsWalletSignOut"), nullptr);
}

}  // namespace
