/*
 * Derives a locale tag and a reading direction from one stored language at each read, so a single
 * change signal covers all the properties.
 */
#include "VexaKit/UI/VexaLanguageTraits.hpp"

#include "VexaKit/UI/VexaLanguagePickerRules.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/UI/VexaQtText.hpp"

QString VexaLanguageTraits::language() const { return vexa_qt::text(language_.rawValue()); }

void VexaLanguageTraits::setLanguage(const QString& language) {
    const VexaLanguage value = vexaLanguageNamed(language);
    if (value == language_) return;
    language_ = value;
    emit languageChanged();
}

QString VexaLanguageTraits::localeIdentifier() const { return vexa_qt::text(language_.locale()); }

Qt::LayoutDirection VexaLanguageTraits::layoutDirection() const {
    // The leading :: picks the free function, since the member of the same name hides it here.
    return ::layoutDirection(language_) == VexaLayoutDirection::rightToLeft ? Qt::RightToLeft
                                                                            : Qt::LeftToRight;
}
