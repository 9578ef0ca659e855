/*
 * Gathers the account store, the settings and the card's own fields into one card value that the
 * interface reads. The setters connect change signals of the store and the settings to update(),
 * which builds a fresh card and announces it only when it differs from the current one. Changes to
 * the token row, the typed token or the copied mark go through ownStateUpdated(), which announces
 * them and then rebuilds too. Saving a token takes two steps: a flag is set here, and the store's
 * manualTokenSaved signal ends the wait.
 */
#include "LumoWalletSectionUIState.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include "LumoWalletCardRules.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountRules.hpp"
#include "VexaKit/UI/VexaCreditsViewRules.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"

using vexa_qt::text;

// Builds the card once without any input, so it holds computed texts and button states before a
// store arrives.
LumoWalletSectionUIState::LumoWalletSectionUIState(QObject* parent) : QObject(parent) { update(); }

void LumoWalletSectionUIState::setSettings(LumoStudioSettings* settings) {
    if (!lumo_views::replaceArea(*this, settings_, settings, [this](LumoStudioSettings& shown) {
            connect(&shown, &LumoStudioSettings::changed, this, &LumoWalletSectionUIState::update);
        }))
        return;
    emit inputsChanged();
    update();
}

void LumoWalletSectionUIState::setModels(LumoStudioModels* models) {
    // The card is not rebuilt here, because update() reads nothing from the models; they matter
    // only when the switch to credits is pressed.
    if (models == models_) return;
    models_ = models;
    emit inputsChanged();
}

void LumoWalletSectionUIState::setStore(VexaCreditsAccountStore* store) {
    if (store == store_) return;
    // The old store may live on after the swap; without this its signals would still rebuild the
    // card and its token answers would still be heard.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) {
        using Store = VexaCreditsAccountStore;
        for (const auto signal :
             {&Store::accountStateChanged, &Store::isRefreshingChanged, &Store::isSigningInChanged,
              &Store::pendingDeviceSignInChanged, &Store::lastErrorChanged}) {
            connect(store_, signal, this, &LumoWalletSectionUIState::update);
        }
        connect(store_, &Store::manualTokenSaved, this, [this](bool signedIn) {
            if (!awaitsTokenSave_) return;
            // Cleared before the result is looked at, so a refused save ends the wait too and a
            // later save made elsewhere does not touch this card.
            awaitsTokenSave_ = false;
            if (!signedIn) return;
            manualTokenInput_.clear();
            showManualToken_ = false;
            ownStateUpdated();
            // In the settings' language at this moment.
            if (settings_)
                settings_->showToast(lumo_wallet_card::connectedToastText(language()), false);
        });
    }
    emit inputsChanged();
    update();
}

VexaLanguage LumoWalletSectionUIState::language() const {
    return settings_ ? settings_->record().language : VexaLanguage::current();
}

void LumoWalletSectionUIState::setManualTokenInput(const QString& value) {
    if (value == manualTokenInput_) return;
    manualTokenInput_ = value;
    ownStateUpdated();
}

QString LumoWalletSectionUIState::manualTokenMask() const {
    return keyFieldMask(manualTokenInput_);
}

void LumoWalletSectionUIState::editManualToken(const QString& shown, int cursor) {
    // The field sends back mask characters mixed with the new ones, so the edit is applied to the
    // real token held here and not taken as the token itself.
    manualTokenInput_ = applyKeyFieldEdit(manualTokenInput_, shown, cursor);
    // Announced even when the token is the same, so the field shows the mask again.
    ownStateUpdated();
}

void LumoWalletSectionUIState::useTrelvinCredits() {
    if (models_)
        models_->selectProviderAndModel(LumoProviderKind::trelvinCredits, "trelvin-auto",
                                        std::nullopt);
}

void LumoWalletSectionUIState::openTopUpPage() {
    if (store_) store_->openTopUpPage(language());
}

void LumoWalletSectionUIState::openBudgetsPage() {
    if (store_) store_->openBudgetsPage(language());
}

void LumoWalletSectionUIState::refresh() {
    if (store_) store_->refresh();
}

void LumoWalletSectionUIState::signOut() {
    if (store_) store_->signOut();
}

void LumoWalletSectionUIState::startConnect() {
    if (store_) store_->startOneClickSignIn();
}

void LumoWalletSectionUIState::startDeviceSignIn() {
    if (store_) store_->startDeviceSignIn();
}

void LumoWalletSectionUIState::toggleManualToken() {
    showManualToken_ = !showManualToken_;
    ownStateUpdated();
}

void LumoWalletSectionUIState::cancelSignIn() {
    if (store_) store_->cancelPendingSignIn();
}

void LumoWalletSectionUIState::copyDeviceCode() {
    const auto device = store_ ? store_->pendingDeviceSignIn().record() : std::nullopt;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a pending sign-in or a clipboard the copied mark stays as it was.
    if (!device || clipboard == nullptr) return;
    clipboard->setText(text(device->userCode));
    copiedDeviceCode_ = true;
    ownStateUpdated();
}

void LumoWalletSectionUIState::saveToken() {
    // The permission comes from the last card built. A connected card does not fill it in and
    // keeps the default false, so no token is sent while an account is shown.
    if (!store_ || !card_.canSaveToken) return;
    // Set before the call, so an answer the store gives during the call is taken as well.
    awaitsTokenSave_ = true;
    store_->saveManualToken(manualTokenInput_);
}

void LumoWalletSectionUIState::ownStateUpdated() {
    emit ownStateChanged();
    update();
}

void LumoWalletSectionUIState::update() {
    const VexaLanguage language = this->language();
    // Starting from defaults leaves the texts of the section not shown empty, so nothing of the
    // former account stays on the card after a sign-out.
    LumoWalletCardItem next;
    next.showsUseCredits =
        settings_ && settings_->record().selectedProvider != LumoProviderKind::trelvinCredits;
    const auto profile = store_ ? store_->profile().record() : std::nullopt;
    // Being signed in is not enough: until a profile is there the card stays on the sign-in
    // section, and the dereference below relies on this check.
    next.isConnected = store_ && store_->isSignedIn() && profile;
    next.isRefreshing = store_ && store_->isRefreshing();
    if (next.isConnected) {
        const auto balance = lumo_wallet_card::balance(*profile, language);
        next.amountText = text(balance.amountText);
        next.dollarText = text(balance.dollarText);
        next.email = text(balance.email);
        if (const auto budget = store_->currentAppBudget().record()) {
            const auto today =
                lumo_wallet_card::todayStat(store_->currentAppName(), *budget, language);
            const auto month = lumo_wallet_card::monthStat(*budget, language);
            next.hasBudget = true;
            next.todayLabel = text(today.label);
            next.todayValue = text(today.valueText);
            next.todayHasCap = today.hasCap;
            next.monthLabel = text(month.label);
            next.monthValue = text(month.valueText);
            next.monthHasCap = month.hasCap;
        }
        for (const VexaBudgetWarning& warning : vexa_credits_rules::budgetWarnings(profile))
            next.warnings.append(VexaWarningRowItem(vexa_credits_views::warningRow(warning)));
    } else {
        // The card's sign-in section has the block's buttons in every state it shows.
        const vexa_credits_views::AuthInputs inputs{
            .isSigningIn = store_ && store_->isSigningIn(),
            .pendingDeviceSignIn = store_ ? store_->pendingDeviceSignIn().record() : std::nullopt,
            .showManualToken = showManualToken_,
            .copiedCode = copiedDeviceCode_,
            .manualTokenInput = manualTokenInput_.toStdString()};
        const auto shown = vexa_credits_views::presentAuthBlock(inputs, language);
        next.showsConnectSpinner = shown.showsBrowserSpinner;
        next.canStartSignIn = shown.canStartSignIn;
        next.showsWaiting = shown.showsWaiting;
        next.waitingText = text(shown.waitingText);
        next.showsDeviceCode = shown.showsDeviceCode;
        next.userCode = text(shown.userCode);
        next.copyText = text(shown.copyText);
        next.showsTokenRow = shown.showsTokenRow;
        next.canSaveToken = shown.canSaveToken;
    }
    next.errorText = store_ ? store_->lastErrorValue() : QString();
    // Equal cards end here, so signals that change nothing visible do not make the interface read
    // the card again.
    if (next == card_) return;
    card_ = std::move(next);
    emit cardChanged();
}
