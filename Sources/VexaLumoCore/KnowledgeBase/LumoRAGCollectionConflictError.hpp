// Why the save of an index run wrote nothing: under the data-folder lock, the stored collections
// were no longer as the run found them when it began. The command-line client indexes again into
// a collection another program made for the same folder meanwhile, and reports a deleted one.
#pragma once

#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

class LumoRAGCollectionConflictError : public VexaLocalizedError {
public:
    enum class Kind {
        // The collection a re-index was for is gone.
        deleted,
        // A new collection's folder or file is held by a collection stored meanwhile.
        indexedMeanwhile,
    };

    // `collectionName`: the run's collection; `holderName`: the one stored meanwhile.
    LumoRAGCollectionConflictError(Kind kind, std::string collectionName,
                                   std::string holderName = {});

    Kind kind() const { return kind_; }

    std::string localizedDescription(VexaLanguage language) const override;

private:
    Kind kind_;
    std::string collectionName_;
    std::string holderName_;
};
