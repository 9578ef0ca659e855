// The kit views' small crossings into Qt: UTF-8 text as a QString, and a language code that QML
// passes as the language it names (English for a code no language has).
#pragma once

#include <QString>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"

inline QString vexaQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline VexaLanguage vexaLanguageNamed(const QString& raw) {
    return VexaLanguage::fromRawValue(raw.toStdString()).value_or(VexaLanguage::en);
}
