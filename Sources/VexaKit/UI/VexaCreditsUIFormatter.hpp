// The short texts of the kit's credits and AI views: credit amounts, context windows and sizes,
// the budget editor's cap fields, and the credits header pill's label and tooltip. Pure apart
// from the locale data that credit amounts are grouped by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"

namespace VexaCreditsUIFormatter {

// "12.35", "5", "1,234" (English) or "12,5", "1.234" (Turkish): up to two decimals below 100,
// none from 100 up; a negative or non-finite value reads "0".
std::string formatCredits(double value, VexaLanguage language);
// "999 ctx", "32K ctx", "1M ctx", "1.5M ctx"; empty below one token.
std::string formatContextWindow(std::int64_t tokens);
// "477 MB", "4.4 GB" in powers of two; empty below one byte.
std::string formatBytes(std::int64_t bytes);

// A spending cap typed into the budget editor: blank or 0 is no cap; spaces are dropped and a
// comma is the decimal point; anything else that is not a non-negative finite number is
// rejected.
struct LimitInput {
    bool valid = false;
    std::optional<double> value;
    bool operator==(const LimitInput&) const = default;
};
LimitInput parseLimitInput(const std::string& text);
// The cap as the editor shows it: "" for none, "13" near a whole number, else "12.50".
std::string editableNumberText(std::optional<double> value);

// The header pill over the account: "12.5 cr" when signed in with a profile, else "Credits";
// its tooltip adds who is signed in and the first budget warning, or invites to connect.
struct HeaderPill {
    std::string label;
    std::string tooltip;
    bool operator==(const HeaderPill&) const = default;
};
HeaderPill headerPill(bool isSignedIn, const std::optional<VexaCreditAccountProfile>& profile,
                      const std::vector<VexaBudgetWarning>& budgetWarnings, VexaLanguage language);

}  // namespace VexaCreditsUIFormatter
