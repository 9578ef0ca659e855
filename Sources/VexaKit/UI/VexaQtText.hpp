// The language code that a kit view's QML passes, as the language it names (English for a code
// no language has). Texts cross into Qt by vexa_qt::text.
#pragma once

#include <QString>

#include "VexaKit/Localization/VexaLanguage.hpp"

inline VexaLanguage vexaLanguageNamed(const QString& raw) {
    return VexaLanguage::fromRawValue(raw.toStdString()).value_or(VexaLanguage::en);
}
