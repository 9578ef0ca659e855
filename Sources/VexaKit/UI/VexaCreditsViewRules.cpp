/*
 * Decides what the credits views show, as plain functions from account data to text, tones and
 * flags. Views pass in the profile, budget, warnings or sign-in inputs and get back a finished
 * struct, so nothing here holds state or calls the store. BudgetEditor is the exception: it keeps
 * the typed caps and a message between calls, and its caller performs the save or clear between
 * beginSave and the matching finish method.
 */
#include "VexaKit/UI/VexaCreditsViewRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaCreditsUIFormatter.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace vexa_credits_views {

using VexaCreditsUIFormatter::formatCredits;

// The switch has no default, so a compiler can warn when a new status lacks a tone; the last
// return covers values outside the enum.
Tone healthTone(VexaCreditsHealthStatus health) {
    switch (health) {
        case VexaCreditsHealthStatus::disconnected:
            return Tone::textMuted;
        case VexaCreditsHealthStatus::healthy:
            return Tone::success;
        case VexaCreditsHealthStatus::warning:
            return Tone::warning;
        case VexaCreditsHealthStatus::critical:
            return Tone::danger;
    }
    return Tone::textMuted;
}

PillLook pillLook(bool isSignedIn, const std::optional<VexaCreditAccountProfile>& profile,
                  const std::vector<VexaBudgetWarning>& warnings, VexaCreditsHealthStatus health) {
    PillLook look;
    look.dot = healthTone(health);
    if (health == VexaCreditsHealthStatus::warning) {
        look.border = Tone::warning;
        look.borderOpacity = 0.55;
    } else if (health == VexaCreditsHealthStatus::critical) {
        look.border = Tone::danger;
        look.borderOpacity = 0.65;
    }
    const bool alarming =
        health == VexaCreditsHealthStatus::warning || health == VexaCreditsHealthStatus::critical;
    // Nothing alerts while signed out, even if warnings were passed. A low balance or a budget
    // warning is enough by itself, so a healthy wallet with a low balance shows a warning-toned
    // mark on a success-toned dot.
    look.showsAlert =
        isSignedIn && ((profile && profile->lowBalance) || !warnings.empty() || alarming);
    look.alert = health == VexaCreditsHealthStatus::critical ? Tone::danger : Tone::warning;
    return look;
}

double compactProgressFill(double ratio, double width) {
    // Written as negated comparisons so that NaN is also turned into an empty bar.
    if (!(ratio > 0) || !(width > 0)) return 0;
    const double clamped = std::min(ratio, 1.0);
    // A small but real share stays visible: 0.01 of a width of 100 would be 1 and is drawn as 4,
    // while a ratio of 1.5 fills exactly 100.
    return std::max(clamped * width, 4.0);
}

// --- App budget summary ---

namespace {

std::string unitText(VexaLanguage language) { return vexaText("cr", "kr", language); }

// Builds one row for a period. A missing, zero or negative limit counts as no cap, and that also
// keeps the division below away from zero. The gateway's ratio wins over the computed one when
// present. With 8 spent of 10 and no gateway ratio, the row reads "8 / 10 cr (80%)" in English and
// takes the warning tone.
SpendingRow spendingRow(std::string title, double spent, std::optional<double> limit,
                        std::optional<double> gatewayRatio, VexaLanguage language) {
    SpendingRow row;
    row.title = std::move(title);
    row.hasCap = limit && *limit > 0;
    const std::string spentText = formatCredits(spent, language);
    if (!row.hasCap) {
        row.valueText =
            spentText + " " + unitText(language) + " · " + vexaText("No cap", "Limitsiz", language);
        row.ratio = gatewayRatio.value_or(0);
        return row;
    }
    row.ratio = gatewayRatio.value_or(spent / *limit);
    // Far outside any real ratio the product is clamped before it becomes a whole number.
    const double percent = std::clamp(std::round(row.ratio * 100), -999.0, 999.0);
    // NaN has no integer value, so it is printed as 0.
    row.valueText = spentText + " / " + formatCredits(*limit, language) + " " + unitText(language) +
                    " (" + fmt::format("{}", std::isnan(percent) ? 0 : static_cast<int>(percent)) +
                    "%)";
    // Judged on the unrounded ratio, so 0.996 prints 100% but is still a warning, not danger.
    row.tone = row.ratio >= 1 ? Tone::danger : row.ratio >= 0.8 ? Tone::warning : Tone::success;
    return row;
}

}  // namespace

WarningRow warningRow(const VexaBudgetWarning& warning) {
    const bool critical = warning.isCritical();
    return {warning.id(), warning.message, critical, critical ? Tone::danger : Tone::warning,
            critical ? "exclamationmark.octagon.fill" : "exclamationmark.triangle.fill"};
}

BudgetSummary presentBudgetSummary(std::string_view appName,
                                   const std::optional<VexaAppBudgetStatus>& budget,
                                   const std::vector<VexaBudgetWarning>& warnings,
                                   VexaLanguage language) {
    const std::string app(appName);
    BudgetSummary summary;
    summary.title = vexaText(app + " Spending", app + " Harcaması", language);
    if (budget) {
        // Exceeded is tested first, so a budget with both flags set gets the stronger badge. The
        // flags come from the budget itself and are not recomputed from the rows.
        if (budget->exceeded) {
            summary.badge =
                BudgetBadge{vexaText("Cap Reached", "Limit Doldu", language), Tone::danger};
        } else if (budget->nearLimit) {
            summary.badge =
                BudgetBadge{vexaText("Near Cap", "Limite Yakın", language), Tone::warning};
        }
        summary.rows.push_back(spendingRow(vexaText("Today", "Bugün", language),
                                           budget->spentTodayCredits, budget->dailyLimitCredits,
                                           budget->dailyRatio, language));
        summary.rows.push_back(spendingRow(vexaText("This Month", "Bu Ay", language),
                                           budget->spentMonthCredits, budget->monthlyLimitCredits,
                                           budget->monthlyRatio, language));
    } else {
        summary.noBudgetText = vexaText("No spending cap configured for " + app + " yet.",
                                        app + " için henüz harcama limiti tanımlanmadı.", language);
    }
    // Added with or without a budget, in the order given.
    for (const VexaBudgetWarning& warning : warnings)
        summary.warnings.push_back(warningRow(warning));
    return summary;
}

// --- Wallet amounts ---

double creditsOf(std::int64_t micros, std::int64_t creditUnitMicros) {
    // Converting before dividing keeps the fraction: 12,500,000 micros at 1,000,000 per credit is
    // 12.5. A unit of zero or less counts as 1, which avoids dividing by zero.
    return static_cast<double>(micros) / std::max(static_cast<double>(creditUnitMicros), 1.0);
}

// Uses a fixed million micros per dollar, whatever the account's credit unit is. 12,345,678
// becomes "≈ $12.35" and a negative balance reads as zero dollars.
std::string dollarEstimate(std::int64_t availableMicros) {
    double dollars = static_cast<double>(availableMicros) / 1'000'000.0;
    if (!std::isfinite(dollars) || dollars < 0) dollars = 0;
    return fmt::format("≈ ${:.2f}", dollars);
}

std::optional<WalletBalance> presentWalletBalance(
    bool isSignedIn, const std::optional<VexaCreditAccountProfile>& profile,
    VexaLanguage language) {
    if (!isSignedIn || !profile) return std::nullopt;
    WalletBalance balance;
    balance.amountText =
        formatCredits(creditsOf(profile->availableMicros, profile->creditUnitMicros), language) +
        " " + unitText(language);
    balance.dollarText = dollarEstimate(profile->availableMicros);
    balance.email = profile->email.value_or("");
    // The held part is written only when something is held; 500,000 micros at 1,000,000 per credit
    // gives "· Held: 0.5" in English.
    if (profile->heldMicros >= 1) {
        balance.heldText =
            "· " + vexaText("Held", "Bloke", language) + ": " +
            formatCredits(creditsOf(profile->heldMicros, profile->creditUnitMicros), language);
    }
    return balance;
}

// --- Budget editor ---

void BudgetEditor::hydrate(const std::optional<VexaAppBudgetStatus>& stored) {
    using VexaCreditsUIFormatter::editableNumberText;
    dailyLimitText = editableNumberText(stored ? stored->dailyLimitCredits : std::nullopt);
    monthlyLimitText = editableNumberText(stored ? stored->monthlyLimitCredits : std::nullopt);
    // The rejected text has just been replaced, so its error goes too. A saved or cleared message
    // stays, so refilling the fields after a save does not wipe the confirmation.
    if (message == Message::invalidInput) message = Message::none;
}

void BudgetEditor::toggle(const std::optional<VexaAppBudgetStatus>& stored) {
    // Refilled only on opening, so unsaved text from an earlier visit is replaced by the stored
    // caps.
    if (!isExpanded) {
        hydrate(stored);
        message = Message::none;
    }
    isExpanded = !isExpanded;
}

// Returns nothing when either field is invalid, and the caller must then not save. That differs
// from Caps holding an empty value, which means no cap: "12,5" with a blank monthly field yields
// 12.5 and none.
std::optional<BudgetEditor::Caps> BudgetEditor::beginSave() {
    message = Message::none;
    const auto daily = VexaCreditsUIFormatter::parseLimitInput(dailyLimitText);
    const auto monthly = VexaCreditsUIFormatter::parseLimitInput(monthlyLimitText);
    if (!daily.valid || !monthly.valid) {
        message = Message::invalidInput;
        return std::nullopt;
    }
    return Caps{daily.value, monthly.value};
}

void BudgetEditor::saveFinished(bool saved) {
    // A failed save leaves the message as beginSave left it, which is none for valid input.
    if (saved) message = Message::saved;
}

void BudgetEditor::clearFinished(bool cleared) {
    // On failure the typed caps stay, as they may still be in force.
    if (!cleared) return;
    dailyLimitText.clear();
    monthlyLimitText.clear();
    message = Message::cleared;
}

std::string BudgetEditor::messageText(VexaLanguage language) const {
    switch (message) {
        case Message::none:
            return "";
        case Message::invalidInput:
            return vexaText("Enter valid non-negative numbers (or leave blank for unlimited).",
                            "Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).",
                            language);
        case Message::saved:
            return vexaText("App limits updated.", "Uygulama limitleri güncellendi.", language);
        case Message::cleared:
            return vexaText("Caps removed.", "Limitler kaldırıldı.", language);
    }
    return "";
}

bool BudgetEditor::showsClear(const std::optional<VexaAppBudgetStatus>& stored) {
    // A stored cap of zero counts as none, so there is nothing to clear.
    return stored && (stored->dailyLimitCredits.value_or(0) > 0 ||
                      stored->monthlyLimitCredits.value_or(0) > 0);
}

// --- Sign-in block ---

std::string verificationPageURL(const VexaDeviceSignInStart& start) {
    // The complete address is preferred and the plain one is the fallback. If isSafeServerURL
    // rejects both, the empty result hides the verification page action.
    for (const std::string* page : {&start.verificationURIComplete, &start.verificationURI}) {
        if (vexa_url_opener::isSafeServerURL(*page)) return *page;
    }
    return "";
}

AuthPresentation presentAuthBlock(const AuthInputs& inputs, VexaLanguage language) {
    AuthPresentation shown;
    shown.showsToggle = inputs.isSignedIn;
    shown.isToggleOpen = inputs.showReconnectOptions;
    shown.showsButtons = !inputs.isSignedIn || inputs.showReconnectOptions;
    // Signed in with the options closed, only the toggle shows. The remaining fields keep their
    // defaults, even if a sign-in is pending.
    if (!shown.showsButtons) return shown;

    const bool hasDeviceCode = inputs.pendingDeviceSignIn.has_value();
    shown.canStartSignIn = !inputs.isSigningIn;
    // A pending device code marks the wait as a device sign-in, so the browser spinner, the
    // browser wording and the reopen link are left out.
    shown.showsBrowserSpinner = inputs.isSigningIn && !hasDeviceCode;
    shown.showsWaiting = inputs.isSigningIn;
    if (shown.showsWaiting) {
        shown.waitingText = hasDeviceCode
                                ? vexaText("Waiting for device approval in browser…",
                                           "Tarayıcıda cihaz onayı bekleniyor…", language)
                                : vexaText("Complete sign-in in your browser…",
                                           "Tarayıcıda oturum açmayı tamamlayın…", language);
        // Made from the portal address, which a loaded profile may have set.
        if (!hasDeviceCode && inputs.pendingConnectURL &&
            vexa_url_opener::isSafeServerURL(*inputs.pendingConnectURL)) {
            shown.reopenURL = *inputs.pendingConnectURL;
        }
    }
    // Depends on the code alone, not on isSigningIn, so a pending code is shown whenever the store
    // holds one.
    if (hasDeviceCode) {
        shown.showsDeviceCode = true;
        shown.userCode = inputs.pendingDeviceSignIn->userCode;
        shown.copyText = inputs.copiedCode ? vexaText("Copied", "Kopyalandı", language)
                                           : vexaText("Copy", "Kopyala", language);
        shown.verificationURL = verificationPageURL(*inputs.pendingDeviceSignIn);
    }
    shown.showsTokenRow = inputs.showManualToken;
    // Trimming serves only this test: a field of blanks cannot be saved, but the token is handed
    // to the store as typed.
    shown.canSaveToken = !vexa_unicode::trimmed(inputs.manualTokenInput).empty();
    return shown;
}

}  // namespace vexa_credits_views
