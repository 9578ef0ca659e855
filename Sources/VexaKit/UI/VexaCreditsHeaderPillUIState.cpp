/*
 * Computes the pill's texts and its colours together in update(), which store changes, language
 * changes and both setters of those properties reach. The texts come from headerPill and the
 * colours from pillLook, both fed the same sign-in flag, profile and warnings, so they describe
 * one account state. The popover flag is kept apart with its own signal.
 */
#include "VexaKit/UI/VexaCreditsHeaderPillUIState.hpp"

#include <tuple>

#include "VexaKit/Cloud/VexaCreditsAccountRules.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaCreditsUIFormatter.hpp"
#include "VexaKit/UI/VexaCreditsViewRules.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"

using vexa_credits_views::toneName;
using vexa_qt::text;

VexaCreditsHeaderPillUIState::VexaCreditsHeaderPillUIState(QObject* parent)
    : VexaLanguageAwareUIState(parent) {
    // The texts depend on the interface language when no valid code is set here, so they are
    // rebuilt when it changes.
    connect(this, &VexaLanguageAwareUIState::languageRevisionChanged, this,
            &VexaCreditsHeaderPillUIState::update);
    update();
}

void VexaCreditsHeaderPillUIState::setStore(VexaCreditsAccountStore* store) {
    if (store == store_) return;
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store != nullptr) {
        connect(store, &VexaCreditsAccountStore::accountStateChanged, this,
                &VexaCreditsHeaderPillUIState::update);
    }
    emit storeChanged();
    update();
}

void VexaCreditsHeaderPillUIState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    update();
}

void VexaCreditsHeaderPillUIState::setPopoverPresented(bool presented) {
    if (presented == isPopoverPresented_) return;
    isPopoverPresented_ = presented;
    emit isPopoverPresentedChanged();
}

void VexaCreditsHeaderPillUIState::update() {
    const VexaLanguage language =
        resolveLanguage(VexaLanguage::fromRawValue(language_.toStdString()));
    const bool signedIn = store_ && store_->isSignedIn();
    const std::optional<VexaCreditAccountProfile> profile =
        store_ ? store_->profile().record() : std::nullopt;
    const std::vector<VexaBudgetWarning> warnings = vexa_credits_rules::budgetWarnings(profile);
    const VexaCreditsHealthStatus health =
        store_ ? store_->healthStatus() : VexaCreditsHealthStatus::disconnected;
    const auto pill = VexaCreditsUIFormatter::headerPill(signedIn, profile, warnings, language);
    const auto look = vexa_credits_views::pillLook(signedIn, profile, warnings, health);

    // An absent border becomes an empty string, which QML reads as the default border colour.
    const auto next = std::make_tuple(
        text(language.rawValue()), text(pill.label), text(pill.tooltip), text(toneName(look.dot)),
        look.border ? text(toneName(*look.border)) : QString(), look.borderOpacity, look.showsAlert,
        text(toneName(look.alert)));
    // A tuple of references to the fields: comparing it reads them and assigning to it writes all
    // eight. The order must match next exactly, since two swapped strings would still compile.
    auto current = std::tie(effectiveLanguage_, label_, tooltip_, dotTone_, borderTone_,
                            borderOpacity_, showsAlert_, alertTone_);
    if (current == next) return;
    current = next;
    emit lookChanged();
}
