/*
 * Takes the wording from std::system_error, so both constructors build their message the same way.
 */
#include "VexaKit/Localization/VexaSystemError.hpp"

VexaSystemError::VexaSystemError(std::error_code code, const std::string& context)
    : VexaSystemError(std::system_error(code, context)) {}

VexaSystemError::VexaSystemError(const std::system_error& error)
    : VexaPlainError(error.what()), code_(error.code()) {}
