// The one wording of a caught failure for the user: toasts, error rows, the command line's
// message and a tool result all take their text from here.
#pragma once

#include <exception>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"

// A kit error's description in `language`; any other exception's own message.
std::string vexaUserText(const std::exception& error,
                         VexaLanguage language = VexaLanguage::current());

// The same for a stored failure; "Unknown error." (localized) for one that is not an exception.
std::string vexaUserText(const std::exception_ptr& error,
                         VexaLanguage language = VexaLanguage::current());
