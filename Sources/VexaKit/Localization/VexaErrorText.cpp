/*
 * Picks the text for a failure by its dynamic type: a localized error is asked for the given
 * language, and any other standard exception gives its what() text untranslated.
 */
#include "VexaKit/Localization/VexaErrorText.hpp"

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

std::string vexaUserText(const std::exception& error, VexaLanguage language) {
    if (const auto* localized = dynamic_cast<const VexaLocalizedError*>(&error)) {
        return localized->localizedDescription(language);
    }
    return error.what();
}

std::string vexaUserText(const std::exception_ptr& error, VexaLanguage language) {
    try {
        // Rethrowing is how the stored type is recovered. The pointer must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return vexaUserText(failure, language);
    } catch (...) {
        // Only text is wanted here: a failure that carries none still gets a message.
        return vexaText("Unknown error.", "Bilinmeyen hata.", language);
    }
}
