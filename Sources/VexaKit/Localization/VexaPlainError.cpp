/*
 * Returns the stored message unchanged, whatever language is asked for.
 */
#include "VexaKit/Localization/VexaPlainError.hpp"

#include "VexaKit/Localization/VexaLanguage.hpp"

// The language parameter is unnamed because the result does not depend on it.
std::string VexaPlainError::localizedDescription(VexaLanguage) const { return what(); }
