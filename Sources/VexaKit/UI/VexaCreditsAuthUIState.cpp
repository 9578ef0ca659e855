/*
 * Merges two sources into inputs_, the store's sign-in state and what the user edits in the block,
 * and has presentAuthBlock turn them into shown_, which the getters and actions read. Setters,
 * toggles and store signals all end in update(), the one place that replaces shown_. The actions
 * check shown_ first where they depend on it, so they act on what was last presented. Results of
 * the store's flows come back through its signals, not through return values.
 */
#include "VexaKit/UI/VexaCreditsAuthUIState.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"

using vexa_qt::text;

// With no store yet, this first update() presents the signed-out block, so the getters have
// content before QML sets any property.
VexaCreditsAuthUIState::VexaCreditsAuthUIState(QObject* parent) : QObject(parent) { update(); }

void VexaCreditsAuthUIState::setStore(VexaCreditsAccountStore* store) {
    if (store == store_) return;
    // Drops every connection from the old store to this object, so it can no longer trigger
    // updates here. A store that was already destroyed reads as null through the QPointer and
    // needs no disconnect.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store != nullptr) {
        for (const auto signal : {&VexaCreditsAccountStore::isSignedInChanged,
                                  &VexaCreditsAccountStore::isSigningInChanged,
                                  &VexaCreditsAccountStore::pendingConnectURLChanged,
                                  &VexaCreditsAccountStore::pendingDeviceSignInChanged}) {
            connect(store, signal, this, &VexaCreditsAuthUIState::update);
        }
        connect(store, &VexaCreditsAccountStore::manualTokenSaved, this, [this](bool signedIn) {
            if (!awaitsTokenSave_) return;
            // Cleared before the result is looked at, so a refused token ends the wait too and a
            // later, unrelated save cannot empty the field.
            awaitsTokenSave_ = false;
            if (!signedIn) return;
            inputs_.manualTokenInput.clear();
            inputs_.showManualToken = false;
            inputs_.showReconnectOptions = false;
            update();
        });
    }
    emit storeChanged();
    update();
}

void VexaCreditsAuthUIState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    update();
}

QString VexaCreditsAuthUIState::manualTokenInput() const { return text(inputs_.manualTokenInput); }

void VexaCreditsAuthUIState::setManualTokenInput(const QString& value) {
    std::string typed = value.toStdString();
    if (typed == inputs_.manualTokenInput) return;
    inputs_.manualTokenInput = std::move(typed);
    update();
}

QString VexaCreditsAuthUIState::manualTokenMask() const { return keyFieldMask(manualTokenInput()); }

void VexaCreditsAuthUIState::editManualToken(const QString& shown, int cursor) {
    const std::string before = inputs_.manualTokenInput;
    // The edit is applied to the real token, since the field's text is mostly mask and cannot be
    // stored as it stands.
    inputs_.manualTokenInput = applyKeyFieldEdit(manualTokenInput(), shown, cursor).toStdString();
    // Announced even when the token is the same, so the field shows the mask again.
    if (inputs_.manualTokenInput == before) {
        emit presentationChanged();
        return;
    }
    update();
}

QString VexaCreditsAuthUIState::waitingText() const { return text(shown_.waitingText); }
QString VexaCreditsAuthUIState::userCode() const { return text(shown_.userCode); }
QString VexaCreditsAuthUIState::copyText() const { return text(shown_.copyText); }

void VexaCreditsAuthUIState::toggleReconnectOptions() {
    inputs_.showReconnectOptions = !inputs_.showReconnectOptions;
    update();
}

void VexaCreditsAuthUIState::toggleManualToken() {
    inputs_.showManualToken = !inputs_.showManualToken;
    update();
}

void VexaCreditsAuthUIState::startBrowserSignIn() {
    if (store_) store_->startOneClickSignIn();
}

void VexaCreditsAuthUIState::startDeviceSignIn() {
    if (store_) store_->startDeviceSignIn();
}

void VexaCreditsAuthUIState::cancelSignIn() {
    if (store_) store_->cancelPendingSignIn();
}

void VexaCreditsAuthUIState::openSignInPage() {
    if (!shown_.reopenURL.empty()) vexa_url_opener::open(shown_.reopenURL);
}

void VexaCreditsAuthUIState::openVerificationPage() {
    if (!shown_.verificationURL.empty()) vexa_url_opener::open(shown_.verificationURL);
}

void VexaCreditsAuthUIState::copyCode() {
    if (shown_.userCode.empty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text(shown_.userCode));
        // Set only once the text is on the clipboard; update() then switches copyText to its
        // copied wording.
        inputs_.copiedCode = true;
        update();
    }
}

void VexaCreditsAuthUIState::saveToken() {
    if (!store_ || !shown_.canSaveToken) return;
    // Set before the call, so that an answer emitted while saveManualToken is still running is
    // accepted as well.
    awaitsTokenSave_ = true;
    store_->saveManualToken(text(inputs_.manualTokenInput));
}

void VexaCreditsAuthUIState::update() {
    inputs_.isSignedIn = store_ && store_->isSignedIn();
    inputs_.isSigningIn = store_ && store_->isSigningIn();
    inputs_.pendingConnectURL = store_ ? store_->pendingConnectURL() : std::nullopt;
    inputs_.pendingDeviceSignIn = store_ ? store_->pendingDeviceSignIn().record() : std::nullopt;
    const VexaLanguage language =
        VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::current());
    auto next = vexa_credits_views::presentAuthBlock(inputs_, language);
    // The block's own fields are announced with what it shows.
    if (next == shown_ && inputs_ == announced_) return;
    shown_ = std::move(next);
    // Setters write to inputs_ directly, so a separate copy of the last announced values is needed
    // to notice a change. Typing "ab" after "a" leaves shown_ equal, as canSaveToken stays true,
    // yet the token and its mask must still be announced.
    announced_ = inputs_;
    emit presentationChanged();
}
