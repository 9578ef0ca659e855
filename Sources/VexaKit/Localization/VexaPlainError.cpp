#include "VexaKit/Localization/VexaPlainError.hpp"

std::string VexaPlainError::localizedDescription(VexaLanguage) const { return what(); }
