#include "VexaKit/UI/VexaLanguageTraits.hpp"

#include "VexaKit/UI/VexaLanguagePickerRules.hpp"

namespace {

QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString VexaLanguageTraits::language() const { return fromStd(language_.rawValue()); }

void VexaLanguageTraits::setLanguage(const QString& language) {
    const VexaLanguage value =
        VexaLanguage::fromRawValue(language.toStdString()).value_or(VexaLanguage::en);
    if (value == language_) return;
    language_ = value;
    emit languageChanged();
}

QString VexaLanguageTraits::localeIdentifier() const { return fromStd(language_.locale()); }

Qt::LayoutDirection VexaLanguageTraits::layoutDirection() const {
    return ::layoutDirection(language_) == VexaLayoutDirection::rightToLeft ? Qt::RightToLeft
                                                                            : Qt::LeftToRight;
}
