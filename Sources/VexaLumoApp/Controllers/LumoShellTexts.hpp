// Small helpers the shell's controllers share: texts in the interface language as QString, and
// the app's accent colour (the deepViolet palette's) that every hosted root view receives.
#pragma once

#include <QColor>
#include <QString>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"

QString lumoShellText(std::string_view en, std::string_view tr, VexaLanguage language);
QColor lumoAccentColor();
