/*
 * Converts the kit's localized UTF-8 text and packed ARGB palette colour into the Qt types the
 * controllers use.
 */
#include "LumoShellTexts.hpp"

#include "VexaKit/Design/VexaProductPalette.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

QString lumoShellText(std::string_view en, std::string_view tr, VexaLanguage language) {
    return QString::fromStdString(vexaText(en, tr, language));
}

QColor lumoAccentColor() {
    return QColor::fromRgba(accentColor(VexaProductPalette::deepViolet).argb32());
}
