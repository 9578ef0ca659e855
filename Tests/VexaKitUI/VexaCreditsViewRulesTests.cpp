// What the credits views compute: the pill's tones, the spending bar, the budget summary, the
// wallet's amounts, the sign-in block's parts and the budget editor's flow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VexaKit/UI/VexaCreditsViewRules.hpp"

namespace {

using namespace vexa_credits_views;
using Health = VexaCreditsHealthStatus;

// Comparisons with NaN are false, so it can slip through a clamp written with them; the bar's
// table needs it as a case of its own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// With the default unit the balance is given in millionths of a credit, so profile(5'000'000)
// holds 5 credits. Fields not set here keep their defaults, and tests that need an e-mail, a held
// amount or the low flag add them afterwards.
VexaCreditAccountProfile profile(std::int64_t available, std::int64_t unit = 1'000'000) {
    VexaCreditAccountProfile made;
    made.availableMicros = available;
    made.creditUnitMicros = unit;
    return made;
}

// Without dailyRatio the summary has to work out the share from spent and limit; a given one
// stands for the gateway's figure. The monthly fields are left at their defaults.
VexaAppBudgetStatus budget(std::optional<double> dailyLimit, double spentToday,
                           std::optional<double> dailyRatio = std::nullopt) {
    VexaAppBudgetStatus made;
    made.app = "VexaLumo";
    made.dailyLimitCredits = dailyLimit;
    made.spentTodayCredits = spentToday;
    made.dailyRatio = dailyRatio;
    return made;
}

// The health is handed in beside the profile and the warnings, so a row must keep the three
// consistent itself. An expected {} is the default look, without an alert; the healthy row changes
// just the first tone.
TEST(VexaCreditsViewRules, PillTonesFollowTheHealthAndTheAlertNeedsASignIn) {
    // The balance equals the healthy row's, so the low flag and the health passed with it make the
    // difference, not the amount.
    VexaCreditAccountProfile low = profile(5'000'000);
    low.lowBalance = true;
    const std::vector<VexaBudgetWarning> warned{{"daily", "warning", std::nullopt, "Near"}};
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<VexaCreditAccountProfile> profile;
        std::vector<VexaBudgetWarning> warnings;
        Health health;
        PillLook expected;
    };
    const Case cases[] = {
        {"signed out", false, std::nullopt, {}, Health::disconnected, {}},
        {"no profile yet", true, std::nullopt, {}, Health::disconnected, {}},
        {"healthy", true, profile(5'000'000), {}, Health::healthy, {Tone::success}},
        {"low balance",
         true,
         low,
         {},
         Health::warning,
         {Tone::warning, Tone::warning, 0.55, true, Tone::warning}},
        {"nothing left",
         true,
         profile(0),
         {},
         Health::critical,
         {Tone::danger, Tone::danger, 0.65, true, Tone::danger}},
        {"a warning",
         true,
         profile(5'000'000),
         warned,
         Health::warning,
         {Tone::warning, Tone::warning, 0.55, true, Tone::warning}},
        // A low flag left on a signed-out profile raises no alert.
        {"signed out, low", false, low, warned, Health::disconnected, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pillLook(c.signedIn, c.profile, c.warnings, c.health), c.expected) << c.name;
    }
    // The name is the enumerator's own spelling, capitals included.
    EXPECT_EQ(toneName(Tone::textMuted), "textMuted");
    EXPECT_EQ(toneName(Tone::danger), "danger");
}

TEST(VexaCreditsViewRules, SpendingBarClampsItsRatioAndShowsAtLeastFourPoints) {
    struct Case {
        double ratio, width, fill;
    };
    // The ratio is held between 0 and 1 and multiplied by the width: 0.5 of 120 fills 60, and 1.4
    // of 100 fills 100. A small positive share is raised to 4, as 0.001 of 200 would be 0.2, but a
    // ratio of 0 or NaN and a width of 0 keep the bar empty.
    const Case cases[] = {{-0.5, 200, 0},   {0, 200, 0},    {0.001, 200, 4},
                          {0.5, 120, 60},   {1, 100, 100},  {1.4, 100, 100},
                          {9.99, 100, 100}, {kNaN, 100, 0}, {0.5, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(compactProgressFill(c.ratio, c.width), c.fill) << c.ratio << " of " << c.width;
    }
}

TEST(VexaCreditsViewRules, SpendingRowsShowTheCapShareOrNoCap) {
    struct Case {
        const char* name;
        VexaAppBudgetStatus budget;
        VexaLanguage language;
        SpendingRow expected;
    };
    // A limit that is missing, 0 or negative means no cap: the row has no percentage and stays in
    // the success tone, even with a ratio of 0.9. Otherwise the gateway's ratio comes before spent
    // / limit. The tone follows the unrounded ratio, so 0.7999 prints 80% and is still below the
    // warning. The printed share stops at 999% while the row keeps the ratio 12.5.
    const Case cases[] = {
        {"no limit",
         budget(std::nullopt, 12.5, 0.9),
         VexaLanguage::en,
         {"Today", "12.5 cr · No cap", false, 0.9, Tone::success}},
        {"limit 0",
         budget(0.0, 12.5),
         VexaLanguage::en,
         {"Today", "12.5 cr · No cap", false, 0, Tone::success}},
        {"negative limit",
         budget(-4.0, 2),
         VexaLanguage::tr,
         {"Bugün", "2 kr · Limitsiz", false, 0, Tone::success}},
        {"spent share",
         budget(10.0, 3),
         VexaLanguage::en,
         {"Today", "3 / 10 cr (30%)", true, 0.3, Tone::success}},
        {"gateway ratio wins",
         budget(10.0, 3, 0.55),
         VexaLanguage::en,
         {"Today", "3 / 10 cr (55%)", true, 0.55, Tone::success}},
        {"warning at 0.8",
         budget(10.0, 3, 0.8),
         VexaLanguage::en,
         {"Today", "3 / 10 cr (80%)", true, 0.8, Tone::warning}},
        {"success below 0.8",
         budget(10.0, 3, 0.7999),
         VexaLanguage::en,
         {"Today", "3 / 10 cr (80%)", true, 0.7999, Tone::success}},
        {"danger at 1",
         budget(10.0, 10),
         VexaLanguage::en,
         {"Today", "10 / 10 cr (100%)", true, 1, Tone::danger}},
        {"at most 999%",
         budget(10.0, 3, 12.5),
         VexaLanguage::en,
         {"Today", "3 / 10 cr (999%)", true, 12.5, Tone::danger}},
        {"a sliver",
         budget(10.0, 3, 0.0049),
         VexaLanguage::en,
         {"Today", "3 / 10 cr (0%)", true, 0.0049, Tone::success}},
        {"Turkish",
         budget(1500.0, 12.25),
         VexaLanguage::tr,
         {"Bugün", "12,25 / 1.500 kr (1%)", true, 12.25 / 1500, Tone::success}},
    };
    for (const Case& c : cases) {
        const BudgetSummary summary = presentBudgetSummary("VexaLumo", c.budget, {}, c.language);
        // The assertion guards the index below; an empty list would otherwise be read out of
        // range.
        ASSERT_EQ(summary.rows.size(), 2u) << c.name;
        EXPECT_EQ(summary.rows[0], c.expected) << c.name;
    }
    // Today's row comes first and the month's second. The row is copied, because the summary it
    // comes from is gone at the end of this statement.
    const auto monthly =
        presentBudgetSummary("VexaLumo", budget(std::nullopt, 0), {}, VexaLanguage::tr).rows[1];
    EXPECT_EQ(monthly.title, "Bu Ay");
}

TEST(VexaCreditsViewRules, SummaryNamesTheAppBadgesTheCapAndListsEveryWarning) {
    // The mixed capitals show that the severity is compared without regard to case. The second
    // warning has neither severity nor app, to test how missing parts are written.
    const std::vector<VexaBudgetWarning> warnings{
        {"monthly", "CriTical", "VexaLumo", "Monthly cap reached"},
        {"daily", "", std::nullopt, "<b>Near</b> the daily cap"}};
    // Warnings don't depend on a budget: without one the rows and the badge are absent, but both
    // warnings are still listed.
    const BudgetSummary none =
        presentBudgetSummary("VexaLumo", std::nullopt, warnings, VexaLanguage::en);
    EXPECT_EQ(none.title, "VexaLumo Spending");
    EXPECT_EQ(none.noBudgetText, "No spending cap configured for VexaLumo yet.");
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(none.badge);
    ASSERT_EQ(none.warnings.size(), 2u);
    // The row's first text joins period, severity, app and message with bars, with the severity as
    // sent. A missing part leaves its place empty, hence the three bars in a row after daily in
    // the second warning.
    EXPECT_EQ(none.warnings[0],
              (WarningRow{"monthly|CriTical|VexaLumo|Monthly cap reached", "Monthly cap reached",
                          true, Tone::danger, "exclamationmark.octagon.fill"}));
    // Any other severity, an empty one too, has the warning look; the text stays as sent.
    EXPECT_EQ(none.warnings[1],
              (WarningRow{"daily|||<b>Near</b> the daily cap", "<b>Near</b> the daily cap", false,
                          Tone::warning, "exclamationmark.triangle.fill"}));

    const BudgetSummary turkish =
        presentBudgetSummary("VexaLumo", std::nullopt, {}, VexaLanguage::tr);
    EXPECT_EQ(turkish.title, "VexaLumo Harcaması");
    EXPECT_EQ(turkish.noBudgetText, "VexaLumo için henüz harcama limiti tanımlanmadı.");

    // With both flags set the reached cap wins; the near badge appears once exceeded is cleared.
    VexaAppBudgetStatus both = budget(10.0, 3);
    both.exceeded = true;
    both.nearLimit = true;
    EXPECT_EQ(presentBudgetSummary("A", both, {}, VexaLanguage::en).badge,
              (BudgetBadge{"Cap Reached", Tone::danger}));
    both.exceeded = false;
    EXPECT_EQ(presentBudgetSummary("A", both, {}, VexaLanguage::tr).badge,
              (BudgetBadge{"Limite Yakın", Tone::warning}));
    both.nearLimit = false;
    EXPECT_FALSE(presentBudgetSummary("A", both, {}, VexaLanguage::en).badge);
    // The text about a missing cap depends on whether a budget was given, not on the caps in it.
    EXPECT_FALSE(presentBudgetSummary("A", both, {}, VexaLanguage::en).noBudgetText);
}

TEST(VexaCreditsViewRules, WalletShowsCreditsDollarsAndTheHeldAmount) {
    // 500,000 held micro-units at 1,000,000 per credit read as 0.5. A profile without a held
    // amount leaves that text empty.
    VexaCreditAccountProfile held = profile(12'500'000);
    held.heldMicros = 500'000;
    held.email = "ada@example.com";
    VexaCreditAccountProfile noEmail = profile(12'500'000);
    noEmail.email = "";
    struct Case {
        const char* name;
        VexaCreditAccountProfile profile;
        VexaLanguage language;
        WalletBalance expected;
    };
    // Credits are divided by the profile's unit, but dollars by a fixed million: with a unit of 0,
    // counted as 1, 3,000,000 micro-units are 3,000,000 credits and still $3.00. The dollar text
    // keeps its point in Turkish, and an overdrawn balance shows 0 in both.
    const Case cases[] = {
        {"English",
         held,
         VexaLanguage::en,
         {"12.5 cr", "≈ $12.50", "ada@example.com", "· Held: 0.5"}},
        {"Turkish",
         held,
         VexaLanguage::tr,
         {"12,5 kr", "≈ $12.50", "ada@example.com", "· Bloke: 0,5"}},
        {"a unit of 0 counts as 1",
         profile(3'000'000, 0),
         VexaLanguage::en,
         {"3,000,000 cr", "≈ $3.00", "", ""}},
        {"a negative unit counts as 1",
         profile(7, -5),
         VexaLanguage::en,
         {"7 cr", "≈ $0.00", "", ""}},
        {"overdrawn", profile(-3'000'000), VexaLanguage::en, {"0 cr", "≈ $0.00", "", ""}},
        {"from 100 on no decimals",
         profile(250'000'000),
         VexaLanguage::en,
         {"250 cr", "≈ $250.00", "", ""}},
        {"an empty e-mail", noEmail, VexaLanguage::en, {"12.5 cr", "≈ $12.50", "", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presentWalletBalance(true, c.profile, c.language), c.expected) << c.name;
    }
    // A profile left over after signing out gives no balance, and neither does a sign-in whose
    // profile isn't loaded yet.
    EXPECT_FALSE(presentWalletBalance(false, held, VexaLanguage::en));
    EXPECT_FALSE(presentWalletBalance(true, std::nullopt, VexaLanguage::en));
    // The largest 64-bit amount, 9,223,372,036,854,775,807 micro-units, must neither overflow nor
    // lose its cents: .775807 rounds to .78. Dollars have no grouping marks.
    EXPECT_EQ(dollarEstimate(std::numeric_limits<std::int64_t>::max()), "≈ $9223372036854.78");
}

TEST(VexaCreditsViewRules, SignInBlockFollowsTheStoreFlags) {
    VexaDeviceSignInStart device{"dev",
                                 "WXYZ-1234",
                                 "https://trelvin.example/cihaz",
                                 "https://trelvin.example/cihaz?c=1",
                                 600,
                                 5};
    // Starts from default inputs and applies the change, so a case names just the flags that
    // matter to it.
    const auto inputs = [](auto change) {
        AuthInputs made;
        change(made);
        return made;
    };
    struct Case {
        const char* name;
        AuthInputs inputs;
        AuthPresentation expected;
    };
    // The expected looks are built by copying an earlier one and changing what differs. An edit to
    // idle or browser therefore reaches the looks copied from it further down.
    AuthPresentation idle;
    idle.showsButtons = true;
    AuthPresentation browser = idle;
    // A running sign-in leaves the buttons in view and only stops them from starting another.
    browser.canStartSignIn = false;
    browser.showsBrowserSpinner = true;
    browser.showsWaiting = true;
    browser.waitingText = "Complete sign-in in your browser…";
    AuthPresentation reopen = browser;
    reopen.reopenURL = "https://trelvin.example/baglan?state=1";
    AuthPresentation code = browser;
    // The device code takes the place of the browser spinner, while the waiting line stays with
    // another text.
    code.showsBrowserSpinner = false;
    code.waitingText = "Waiting for device approval in browser…";
    code.showsDeviceCode = true;
    code.userCode = "WXYZ-1234";
    code.copyText = "Copy";
    // The address with the code already in it is expected, because the complete page is preferred
    // over the plain one.
    code.verificationURL = "https://trelvin.example/cihaz?c=1";
    AuthPresentation copied = code;
    copied.copyText = "Copied";
    // Opening the token row doesn't allow saving by itself; the filled look adds that.
    AuthPresentation token = idle;
    token.showsTokenRow = true;
    AuthPresentation filled = token;
    filled.canSaveToken = true;

    // Once signed in, the buttons fold away behind the toggle, so the folded look has nothing but
    // the toggle.
    const Case cases[] = {
        {"signed out", {}, idle},
        {"signed in, folded",
         inputs([](AuthInputs& i) { i.isSignedIn = true; }),
         {.showsToggle = true}},
        {"signed in, open", inputs([](AuthInputs& i) {
             i.isSignedIn = true;
             i.showReconnectOptions = true;
         }),
         [&] {
             // The lambda is called on the spot to build this row's look: the signed-out buttons
             // plus an open toggle.
             AuthPresentation open = idle;
             open.showsToggle = true;
             open.isToggleOpen = true;
             return open;
         }()},
        {"browser, page not known yet", inputs([](AuthInputs& i) { i.isSigningIn = true; }),
         browser},
        {"browser, page known", inputs([](AuthInputs& i) {
             i.isSigningIn = true;
             i.pendingConnectURL = "https://trelvin.example/baglan?state=1";
         }),
         reopen},
        {"browser, page not to be opened", inputs([](AuthInputs& i) {
             // A plain http address on another host is not offered for reopening, so the look is
             // the same as when no page is known.
             i.isSigningIn = true;
             i.pendingConnectURL = "http://portal.example/baglan";
         }),
         browser},
        {"device code", inputs([&](AuthInputs& i) {
             // The sign-in flag is set here too; a pending device sign-in decides which waiting
             // look is shown.
             i.isSigningIn = true;
             i.pendingDeviceSignIn = device;
         }),
         code},
        {"device code copied", inputs([&](AuthInputs& i) {
             i.isSigningIn = true;
             i.pendingDeviceSignIn = device;
             i.copiedCode = true;
         }),
         copied},
        {"token of blanks", inputs([](AuthInputs& i) {
             // Blanks, tabs and line breaks don't count as a token, so the row shows but saving
             // stays off.
             i.showManualToken = true;
             i.manualTokenInput = " \n\t";
         }),
         token},
        {"token typed", inputs([](AuthInputs& i) {
             // Blanks around a real token don't block saving.
             i.showManualToken = true;
             i.manualTokenInput = "  tok ";
         }),
         filled},
    };
    for (const Case& c : cases) {
        // The case's name goes into the failure message, since the inputs have no readable form of
        // their own here.
        EXPECT_EQ(presentAuthBlock(c.inputs, VexaLanguage::en), c.expected) << c.name;
    }

    // Device approval and the copied state are combined to reach both texts that are checked in
    // Turkish.
    const AuthPresentation turkish = presentAuthBlock(inputs([&](AuthInputs& i) {
                                                          i.isSigningIn = true;
                                                          i.pendingDeviceSignIn = device;
                                                          i.copiedCode = true;
                                                      }),
                                                      VexaLanguage::tr);
    EXPECT_EQ(turkish.waitingText, "Tarayıcıda cihaz onayı bekleniyor…");
    EXPECT_EQ(turkish.copyText, "Kopyalandı");
}

TEST(VexaCreditsViewRules, VerificationPageIsTheFirstAddressThatMayBeOpened) {
    struct Case {
        const char* complete;
        const char* plain;
        const char* expected;
    };
    const Case cases[] = {
        {"https://a.example/d?c=1", "https://a.example/d", "https://a.example/d?c=1"},
        {"", "https://a.example/d", "https://a.example/d"},
        {"not a url", "http://127.0.0.1:8080/d", "http://127.0.0.1:8080/d"},
        {"http://a.example/d?c=1", "https://a.example/d", "https://a.example/d"},
        {"javascript:alert(1)", "file:///etc/passwd", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The start takes the plain address before the complete one, the reverse of the table's
        // columns; swapping them would still compile.
        EXPECT_EQ(verificationPageURL({"dev", "CODE", c.plain, c.complete, 60, 5}), c.expected)
            << c.complete << " / " << c.plain;
    }
}

TEST(VexaCreditsViewRules, EditorLoadsStoredCapsOnOpeningAndChecksBothFieldsBeforeSaving) {
    // Wraps a budget with both caps the way the editor receives it; std::nullopt in the tables
    // below means no budget at all.
    const auto stored = [](std::optional<double> daily, std::optional<double> monthly) {
        VexaAppBudgetStatus made = budget(daily, 0);
        made.monthlyLimitCredits = monthly;
        return std::optional<VexaAppBudgetStatus>(made);
    };
    struct Opening {
        std::optional<VexaAppBudgetStatus> stored;
        const char* daily;
        const char* monthly;
    };
    // The fields use the rounding of editableNumberText: 12.004 becomes 12, 12.006 becomes 12.01,
    // and 0.003 keeps its digits so that it doesn't turn into no cap. Zero, negative and missing
    // caps open as blank fields.
    const Opening openings[] = {
        {stored(12.5, 300.0), "12.50", "300"},
        {stored(12.004, 12.006), "12", "12.01"},
        {stored(0.003, 0.0), "0.003", ""},
        {stored(-1.0, std::nullopt), "", ""},
        {std::nullopt, "", ""},
    };
    for (const Opening& o : openings) {
        // Each row needs a fresh editor, since a second toggle on the same one would close it.
        BudgetEditor editor;
        editor.toggle(o.stored);
        EXPECT_TRUE(editor.isExpanded);
        EXPECT_EQ(editor.dailyLimitText, o.daily);
        EXPECT_EQ(editor.monthlyLimitText, o.monthly);
    }

    // Typed text is replaced at the next opening; closing keeps it and the message.
    BudgetEditor editor;
    // The three toggles on this editor open, close and open it again, so their order matters. The
    // stored cap stays 5 throughout, which tells reloaded text from typed text.
    editor.toggle(stored(5.0, std::nullopt));
    editor.dailyLimitText = "-3";
    // A refused save returns no caps and leaves an error message behind.
    EXPECT_FALSE(editor.beginSave());
    EXPECT_EQ(editor.messageText(VexaLanguage::en),
              "Enter valid non-negative numbers (or leave blank for unlimited).");
    EXPECT_TRUE(editor.isError());
    // This toggle closes the editor and must not load the stored cap over the typed -3.
    editor.toggle(stored(5.0, std::nullopt));
    EXPECT_EQ(editor.dailyLimitText, "-3");
    EXPECT_TRUE(editor.isError());
    // Opening again loads the stored 5 and drops the message of the refused save.
    editor.toggle(stored(5.0, std::nullopt));
    EXPECT_EQ(editor.dailyLimitText, "5");
    EXPECT_EQ(editor.message, BudgetEditor::Message::none);

    struct Save {
        const char* daily;
        const char* monthly;
        // No value here means the save was refused, whereas an empty Caps is an accepted save that
        // sets no cap in either field.
        std::optional<BudgetEditor::Caps> caps;
    };
    // One bad field refuses the save even when the other is valid, whichever side it is on. 1,2,3
    // fails because its two commas would make two decimal points.
    const Save saves[] = {
        {"", "", BudgetEditor::Caps{}},
        {"0", " 1 000,5 ", BudgetEditor::Caps{std::nullopt, 1000.5}},
        {"12,5", "300", BudgetEditor::Caps{12.5, 300.0}},
        {"-3", "300", std::nullopt},
        {"ten", "300", std::nullopt},
        {"300", "1,2,3", std::nullopt},
    };
    // The one editor goes through the rows in turn, and the last row leaves it with an error for
    // the next step.
    for (const Save& s : saves) {
        editor.dailyLimitText = s.daily;
        editor.monthlyLimitText = s.monthly;
        EXPECT_EQ(editor.beginSave(), s.caps) << s.daily << " / " << s.monthly;
        EXPECT_EQ(editor.isError(), !s.caps.has_value());
    }

    editor.dailyLimitText = "7";
    editor.monthlyLimitText = "";
    // An accepted save clears the error left by the table's last row, which the check for no
    // message below relies on.
    ASSERT_TRUE(editor.beginSave());
    // A failed save adds no message here; a successful one reports it and keeps the typed caps in
    // the fields.
    editor.saveFinished(false);
    EXPECT_EQ(editor.message, BudgetEditor::Message::none);
    editor.saveFinished(true);
    EXPECT_EQ(editor.messageText(VexaLanguage::tr), "Uygulama limitleri güncellendi.");
    EXPECT_EQ(editor.dailyLimitText, "7");
    // The fields are emptied only when the removal succeeded, so a failed one doesn't lose what
    // they held.
    editor.clearFinished(false);
    EXPECT_EQ(editor.dailyLimitText, "7");
    editor.clearFinished(true);
    EXPECT_EQ(editor.dailyLimitText, "");
    EXPECT_EQ(editor.messageText(VexaLanguage::en), "Caps removed.");

    // One positive cap in either period is enough to offer the removal; 0 and negative values
    // count as no cap.
    EXPECT_TRUE(BudgetEditor::showsClear(stored(std::nullopt, 4.0)));
    EXPECT_FALSE(BudgetEditor::showsClear(stored(0.0, -2.0)));
    EXPECT_FALSE(BudgetEditor::showsClear(std::nullopt));
}

}  // namespace
