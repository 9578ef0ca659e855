/*
 * Holds a language and a follow-system flag for one control and computes the menu from them at
 * each read. Choosing goes through the shared selection steps, which call back to set the flag
 * here and then to emit the chosen language; the language held here changes only through its
 * setter. Entries, selection, title and index share one change signal, so a change of either input
 * raises it.
 */
#include "VexaKit/UI/VexaLanguagePickerState.hpp"

#include <string>

#include "VexaKit/UI/VexaLanguagePickerRules.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/UI/VexaQtText.hpp"

VexaLanguagePickerState::VexaLanguagePickerState(QObject* parent)
    : QObject(parent), isFollowingSystem_(VexaLanguage::isFollowingSystem()) {}

QString VexaLanguagePickerState::language() const { return vexa_qt::text(language_.rawValue()); }

void VexaLanguagePickerState::setLanguage(const QString& language) {
    const VexaLanguage value = vexaLanguageNamed(language);
    if (value == language_) return;
    language_ = value;
    emit languageChanged();
    // The item texts are in this language and the selection may be its raw value, so the menu
    // changes with it.
    emit menuChanged();
}

QList<VexaLanguageMenuItem> VexaLanguagePickerState::entries() const {
    QList<VexaLanguageMenuItem> items;
    // The system's language is worked out anew each time the menu is read.
    for (const auto& entry : vexa_language_picker::entries(language_, isFollowingSystem_,
                                                           VexaLanguage::systemResolved())) {
        items.append({vexa_qt::text(entry.value), vexa_qt::text(entry.title), entry.checked});
    }
    return items;
}

QString VexaLanguagePickerState::selection() const {
    return vexa_qt::text(vexa_language_picker::selection(isFollowingSystem_, language_));
}

QString VexaLanguagePickerState::selectionTitle() const {
    const QString chosen = selection();
    for (const VexaLanguageMenuItem& item : entries()) {
        if (item.value == chosen) return item.title;
    }
    return {};
}

int VexaLanguagePickerState::selectionIndex() const {
    const QString chosen = selection();
    const QList<VexaLanguageMenuItem> items = entries();
    for (qsizetype row = 0; row < items.size(); ++row) {
        if (items[row].value == chosen) return static_cast<int>(row);
    }
    // A selection without a row gives -1, which Qt Quick controls such as ComboBox read as no
    // current item.
    return -1;
}

QString VexaLanguagePickerState::defaultTitle() const {
    return vexa_qt::text(vexa_language_picker::title(std::nullopt, language_));
}

QString VexaLanguagePickerState::chipText() const { return vexa_qt::text(language_.shortCode()); }

double VexaLanguagePickerState::heldWidth(double natural) const {
    return vexa_language_picker::heldWidth(natural);
}

void VexaLanguagePickerState::syncFromDefaults() {
    setFollowingSystem(VexaLanguage::isFollowingSystem());
}

void VexaLanguagePickerState::choose(const QString& value) {
    vexa_language_picker::choose(
        value.toStdString(), [this](bool following) { setFollowingSystem(following); },
        [this](VexaLanguage chosen) { emit selected(vexa_qt::text(chosen.rawValue())); });
}

void VexaLanguagePickerState::setFollowingSystem(bool following) {
    // The selection steps and the sync from the stored preference both end here, so an unchanged
    // flag emits nothing and QML does not read the menu again.
    if (following == isFollowingSystem_) return;
    isFollowingSystem_ = following;
    emit isFollowingSystemChanged();
    emit menuChanged();
}
