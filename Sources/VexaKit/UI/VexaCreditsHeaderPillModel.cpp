/*
 * Derives the pill's label and tooltip in refresh(), which both setters and the store's sign-in
 * and profile signals lead to. Nothing is patched in place: each run reads the store afresh, and
 * textsChanged is emitted only when a text differs.
 */
#include "VexaKit/UI/VexaCreditsHeaderPillModel.hpp"

#include "VexaKit/Cloud/VexaCreditsAccountRules.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaCreditsUIFormatter.hpp"

VexaCreditsHeaderPillModel::VexaCreditsHeaderPillModel(QObject* parent) : QObject(parent) {
    refresh();
}

void VexaCreditsHeaderPillModel::setStore(VexaCreditsAccountStore* store) {
    if (store == store_) return;
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store != nullptr) {
        connect(store, &VexaCreditsAccountStore::isSignedInChanged, this,
                &VexaCreditsHeaderPillModel::refresh);
        connect(store, &VexaCreditsAccountStore::profileChanged, this,
                &VexaCreditsHeaderPillModel::refresh);
    }
    emit storeChanged();
    refresh();
}

void VexaCreditsHeaderPillModel::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    refresh();
}

void VexaCreditsHeaderPillModel::refresh() {
    // An empty or unrecognised code falls back to the current language, read again on each
    // refresh.
    const VexaLanguage language =
        VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::current());
    const std::optional<VexaCreditAccountProfile> profile =
        store_ ? store_->profile().record() : std::nullopt;
    // Without a profile headerPill returns its invitation to connect before it reads the warnings,
    // so an empty list is enough.
    const VexaCreditsUIFormatter::HeaderPill pill = VexaCreditsUIFormatter::headerPill(
        store_ && store_->isSignedIn(), profile,
        profile ? vexa_credits_rules::budgetWarnings(profile) : std::vector<VexaBudgetWarning>{},
        language);
    const QString label = QString::fromStdString(pill.label);
    const QString tooltip = QString::fromStdString(pill.tooltip);
    if (label == label_ && tooltip == tooltip_) return;
    // Both texts are stored before their shared signal, so a binding never sees a new label beside
    // an old tooltip.
    label_ = label;
    tooltip_ = tooltip;
    emit textsChanged();
}
