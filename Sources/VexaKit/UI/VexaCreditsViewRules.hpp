// What the kit's credits views compute, apart from Qt: the header pill's tones, the spending
// bar's fill, the app budget summary, the wallet's amounts and the sign-in block's parts. The
// views' adapters call these and QML binds to what they give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"

namespace vexa_credits_views {

// The colour roles of the glass tokens it uses: textMuted, success, warning and danger.
using Tone = VexaTone;
using ::toneName;

// The header pill's dot, border and alert mark. A border without a tone is borderSubtle.
struct PillLook {
    Tone dot = Tone::textMuted;
    std::optional<Tone> border;
    double borderOpacity = 1;
    bool showsAlert = false;
    Tone alert = Tone::warning;
    bool operator==(const PillLook&) const = default;
};
PillLook pillLook(bool isSignedIn, const std::optional<VexaCreditAccountProfile>& profile,
                  const std::vector<VexaBudgetWarning>& warnings, VexaCreditsHealthStatus health);

// The health dot's tone of the wallet and the credits section.
Tone healthTone(VexaCreditsHealthStatus health);

// The filled width of the spending bar: the ratio clamped to [0, 1] times the width, at least 4
// whenever anything is filled; a ratio that is not a number fills nothing.
double compactProgressFill(double ratio, double width);

// --- App budget summary ---

struct SpendingRow {
    std::string title;
    // "12.5 cr · No cap" or "3 / 10 cr (30%)".
    std::string valueText;
    bool hasCap = false;
    // The gateway's ratio, else spent ÷ cap; unclamped (the bar clamps it).
    double ratio = 0;
    Tone tone = Tone::success;
    bool operator==(const SpendingRow&) const = default;
};

struct BudgetBadge {
    std::string text;
    Tone tone = Tone::warning;
    bool operator==(const BudgetBadge&) const = default;
};

struct WarningRow {
    std::string id;
    // The gateway's text, unchanged.
    std::string message;
    bool isCritical = false;
    Tone tone = Tone::warning;
    std::string symbol;
    bool operator==(const WarningRow&) const = default;
};
WarningRow warningRow(const VexaBudgetWarning& warning);

struct BudgetSummary {
    std::string title;
    std::optional<BudgetBadge> badge;
    // Today, then this month; empty without a budget.
    std::vector<SpendingRow> rows;
    // Only without a budget.
    std::optional<std::string> noBudgetText;
    std::vector<WarningRow> warnings;
    bool operator==(const BudgetSummary&) const = default;
};
BudgetSummary presentBudgetSummary(std::string_view appName,
                                   const std::optional<VexaAppBudgetStatus>& budget,
                                   const std::vector<VexaBudgetWarning>& warnings,
                                   VexaLanguage language);

// --- Wallet amounts (the popover and the credits section) ---

// Credits of an amount of micro-units: a unit below 1 counts as 1.
double creditsOf(std::int64_t micros, std::int64_t creditUnitMicros);
// "≈ $12.50": available micro-units in dollars, a point and two decimals in every language;
// negative counts as 0.
std::string dollarEstimate(std::int64_t availableMicros);

struct WalletBalance {
    // "12.5 cr" / "12,5 kr".
    std::string amountText;
    std::string dollarText;
    // Empty when absent or empty.
    std::string email;
    // "· Held: 0.5" when anything is held, else empty.
    std::string heldText;
    bool operator==(const WalletBalance&) const = default;
};
// Absent unless signed in with a profile loaded: the views then show how to connect.
std::optional<WalletBalance> presentWalletBalance(
    bool isSignedIn, const std::optional<VexaCreditAccountProfile>& profile, VexaLanguage language);

// --- Budget editor ---

// The editing state of the app budget editor; the store does the saving. Messages are kept as
// what happened, so they follow a change of language.
struct BudgetEditor {
    enum class Message { none, invalidInput, saved, cleared };

    bool isExpanded = false;
    std::string dailyLimitText;
    std::string monthlyLimitText;
    Message message = Message::none;

    // The caps to send: absent means no cap.
    struct Caps {
        std::optional<double> daily;
        std::optional<double> monthly;
        bool operator==(const Caps&) const = default;
    };

    // The header button: opening loads the stored caps into the fields and drops both messages;
    // closing keeps everything.
    void toggle(const std::optional<VexaAppBudgetStatus>& stored);
    // The fields from the stored caps; the error goes, a saved notice stays.
    void hydrate(const std::optional<VexaAppBudgetStatus>& stored);
    // Both fields checked: the caps to save, or none with the invalid-input message (nothing is
    // to be sent then, whichever field was valid).
    std::optional<Caps> beginSave();
    // The store's answers; a refusal or failure changes nothing here.
    void saveFinished(bool saved);
    void clearFinished(bool cleared);

    // The message line's text and whether it is an error; empty for none.
    std::string messageText(VexaLanguage language) const;
    bool isError() const { return message == Message::invalidInput; }

    // The clear button is offered while a daily or monthly cap above 0 is stored.
    static bool showsClear(const std::optional<VexaAppBudgetStatus>& stored);

    bool operator==(const BudgetEditor&) const = default;
};

// --- Sign-in block ---

struct AuthInputs {
    bool isSignedIn = false;
    bool isSigningIn = false;
    std::optional<std::string> pendingConnectURL;
    std::optional<VexaDeviceSignInStart> pendingDeviceSignIn;
    bool showManualToken = false;
    bool showReconnectOptions = false;
    bool copiedCode = false;
    std::string manualTokenInput;
    bool operator==(const AuthInputs&) const = default;
};

struct AuthPresentation {
    // Signed in: the account-switch toggle, open or closed.
    bool showsToggle = false;
    bool isToggleOpen = false;
    // The three sign-in buttons and what belongs under them.
    bool showsButtons = false;
    bool showsBrowserSpinner = false;
    bool canStartSignIn = true;
    bool showsWaiting = false;
    std::string waitingText;
    // The sign-in page to open again; empty when there is none (or it may not be opened).
    std::string reopenURL;
    bool showsDeviceCode = false;
    std::string userCode;
    std::string copyText;
    // The verification page; empty when neither of the device's addresses may be opened.
    std::string verificationURL;
    bool showsTokenRow = false;
    bool canSaveToken = false;
    bool operator==(const AuthPresentation&) const = default;
};
AuthPresentation presentAuthBlock(const AuthInputs& inputs, VexaLanguage language);

// The device sign-in's page: its complete address when that is a URL, else the plain one;
// empty when the chosen one is not https or http to this machine (it came from the server).
std::string verificationPageURL(const VexaDeviceSignInStart& start);

}  // namespace vexa_credits_views
