/*
 * Compares language and script but not territory: when English is wanted, a British system locale
 * is kept, while a German one gives way.
 */
#include "VexaKit/UI/VexaInterfaceLocale.hpp"

#include "VexaKit/UI/VexaQtJSON.hpp"

QLocale vexaInterfaceLocale(VexaLanguage language, const QLocale& system) {
    const QLocale wanted(vexa_qt::text(language.locale()));
    const bool sameLanguage =
        system.language() == wanted.language() && system.script() == wanted.script();
    const bool plainEnglish =
        system.language() == QLocale::C && wanted.language() == QLocale::English;
    return sameLanguage || plainEnglish ? system : wanted;
}
