// Common base of the system's typed errors: `what()` is the English message, and
// `localizedDescription(language)` the text a user sees in the chosen language.
#pragma once

#include <stdexcept>
#include <string>

// Declared, not included: the JSON helpers, which VexaLanguage.hpp includes, throw these errors.
class VexaLanguage;

class VexaLocalizedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    virtual std::string localizedDescription(VexaLanguage language) const = 0;
};
