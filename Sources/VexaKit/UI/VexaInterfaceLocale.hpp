// The locale that Qt's own controls format numbers and dates with (a file dialog's sizes and
// modification times, say), chosen from the interface language. Applied process-wide by the
// studio view model whenever the language changes.
#pragma once

#include <QLocale>

#include "VexaKit/Localization/VexaLanguage.hpp"

// The system's locale when it is of the interface language (its regional forms kept; the plain C
// forms count as English), else the language's own.
QLocale vexaInterfaceLocale(VexaLanguage language, const QLocale& system);
