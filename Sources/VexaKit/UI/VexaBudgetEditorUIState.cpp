/*
 * Mediates between a QML budget panel and the credits store. What the user types, the open state
 * and the message live in one BudgetEditor value, while stored caps and the busy flag are read
 * from the store each time. A save or removal raises its own flag, goes to the store, and ends
 * when the store's signal comes back and finds that flag raised. Edits copy editor_ first, so that
 * changed() can tell whether QML needs to hear.
 */
#include "VexaKit/UI/VexaBudgetEditorUIState.hpp"

#include <QVariant>

#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"

using vexa_credits_views::BudgetEditor;
using vexa_qt::text;

VexaBudgetEditorUIState::VexaBudgetEditorUIState(QObject* parent) : QObject(parent) {}

void VexaBudgetEditorUIState::setStore(VexaCreditsAccountStore* store) {
    if (store == store_) return;
    // Null signal and slot drop every connection from the old store to this object; left in place,
    // its answers could still end a request made to the new store.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store != nullptr) {
        connect(store, &VexaCreditsAccountStore::profileChanged, this,
                &VexaBudgetEditorUIState::editorChanged);
        connect(store, &VexaCreditsAccountStore::isSavingBudgetChanged, this,
                &VexaBudgetEditorUIState::editorChanged);
        connect(store, &VexaCreditsAccountStore::appBudgetSaved, this, [this](bool saved) {
            if (!awaitsSave_) return;
            awaitsSave_ = false;
            const BudgetEditor before = editor_;
            editor_.saveFinished(saved);
            changed(before);
        });
        connect(store, &VexaCreditsAccountStore::appBudgetDeleted, this, [this](bool cleared) {
            if (!awaitsClear_) return;
            awaitsClear_ = false;
            const BudgetEditor before = editor_;
            editor_.clearFinished(cleared);
            changed(before);
        });
    }
    emit storeChanged();
    emit editorChanged();
}

void VexaBudgetEditorUIState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    // messageText depends on the language yet notifies through editorChanged, so without this
    // second signal the shown message would keep the old language.
    emit editorChanged();
}

QString VexaBudgetEditorUIState::dailyLimitText() const { return text(editor_.dailyLimitText); }

void VexaBudgetEditorUIState::setDailyLimitText(const QString& value) {
    const BudgetEditor before = editor_;
    editor_.dailyLimitText = value.toStdString();
    changed(before);
}

QString VexaBudgetEditorUIState::monthlyLimitText() const { return text(editor_.monthlyLimitText); }

void VexaBudgetEditorUIState::setMonthlyLimitText(const QString& value) {
    const BudgetEditor before = editor_;
    editor_.monthlyLimitText = value.toStdString();
    changed(before);
}

QString VexaBudgetEditorUIState::messageText() const {
    return text(editor_.messageText(
        VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::current())));
}

std::optional<VexaAppBudgetStatus> VexaBudgetEditorUIState::storedBudget() const {
    return store_ ? store_->currentAppBudget().record() : std::nullopt;
}

bool VexaBudgetEditorUIState::showsClear() const {
    return BudgetEditor::showsClear(storedBudget());
}

bool VexaBudgetEditorUIState::isSaving() const { return store_ && store_->isSavingBudget(); }

void VexaBudgetEditorUIState::toggle() {
    const BudgetEditor before = editor_;
    editor_.toggle(storedBudget());
    changed(before);
}

void VexaBudgetEditorUIState::saveCaps() {
    const BudgetEditor before = editor_;
    const auto caps = editor_.beginSave();
    // beginSave may alter the editor even when it yields no caps, so QML is told before the early
    // return.
    changed(before);
    // While another save or removal runs the store refuses at once; nothing is shown then.
    if (!caps || !store_ || store_->isSavingBudget()) return;
    // Raised before the call, so an answer the store emits while still inside saveAppBudget is
    // accepted too.
    awaitsSave_ = true;
    store_->saveAppBudget(std::nullopt, caps->daily, caps->monthly, std::nullopt);
}

void VexaBudgetEditorUIState::clearCaps() {
    if (!store_ || store_->isSavingBudget()) return;
    awaitsClear_ = true;
    store_->deleteAppBudget(std::nullopt);
}

void VexaBudgetEditorUIState::changed(const BudgetEditor& before) {
    // Setting a field to the text it already holds emits nothing.
    if (before != editor_) emit editorChanged();
}
