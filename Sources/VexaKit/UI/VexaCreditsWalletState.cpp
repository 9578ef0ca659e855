/*
 * Keeps a snapshot of the wallet's display values for QML, taken from the account store. A change
 * of store, account state, last error or language leads to update(), which recomputes the whole
 * set and emits walletChanged only when something in it differs.
 */
#include "VexaKit/UI/VexaCreditsWalletState.hpp"

#include <tuple>

#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaCreditsViewRules.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"

using vexa_qt::text;

VexaCreditsWalletState::VexaCreditsWalletState(QObject* parent) : VexaLanguageAwareUIState(parent) {
    connect(this, &VexaLanguageAwareUIState::languageRevisionChanged, this,
            &VexaCreditsWalletState::update);
    update();
}

void VexaCreditsWalletState::setStore(VexaCreditsAccountStore* store) {
    if (store == store_) return;
    // Cuts every connection from the old store to this object, so a replaced store can't trigger
    // updates. A destroyed store has already cleared the QPointer.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store != nullptr) {
        connect(store, &VexaCreditsAccountStore::accountStateChanged, this,
                &VexaCreditsWalletState::update);
        connect(store, &VexaCreditsAccountStore::lastErrorChanged, this,
                &VexaCreditsWalletState::update);
    }
    emit storeChanged();
    update();
}

void VexaCreditsWalletState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    update();
}

VexaLanguage VexaCreditsWalletState::resolved() const {
    return resolveLanguage(VexaLanguage::fromRawValue(language_.toStdString()));
}

void VexaCreditsWalletState::openTopUpPage() {
    if (store_) store_->openTopUpPage(resolved());
}

void VexaCreditsWalletState::openBudgetsPage() {
    if (store_) store_->openBudgetsPage(resolved());
}

void VexaCreditsWalletState::update() {
    const VexaLanguage language = resolved();
    const bool signedIn = store_ && store_->isSignedIn();
    const auto balance = vexa_credits_views::presentWalletBalance(
        signedIn, store_ ? store_->profile().record() : std::nullopt, language);
    const auto health = store_ ? store_->healthStatus() : VexaCreditsHealthStatus::disconnected;
    // Must keep the same order as the tie below: comparison and assignment go position by
    // position, so a new value needs the same place in both.
    const auto next = std::make_tuple(
        text(language.rawValue()),
        text(vexa_credits_views::toneName(vexa_credits_views::healthTone(health))),
        balance.has_value(), balance ? text(balance->amountText) : QString(),
        balance ? text(balance->dollarText) : QString(), balance ? text(balance->email) : QString(),
        balance ? text(balance->heldText) : QString(),
        store_ ? store_->lastErrorValue() : QString());
    auto current = std::tie(effectiveLanguage_, tone_, isConnected_, amountText_, dollarText_,
                            email_, heldText_, errorText_);
    if (current == next) return;
    // Assigns through the references into the members before the signal, so a handler reading
    // several properties sees one consistent set.
    current = next;
    emit walletChanged();
}
