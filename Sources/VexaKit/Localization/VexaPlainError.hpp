// A kit error whose text is the same in every language: technical detail (a decoding problem,
// a corrupt stream, the system's own reason) that is shown as it was written.
#pragma once

#include "VexaKit/Localization/VexaLocalizedError.hpp"

class VexaPlainError : public VexaLocalizedError {
public:
    using VexaLocalizedError::VexaLocalizedError;

    std::string localizedDescription(VexaLanguage language) const override;
};
