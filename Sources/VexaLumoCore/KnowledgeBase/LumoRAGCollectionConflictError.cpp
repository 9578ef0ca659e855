/*
 * Words the error for an index save that wrote nothing, in English and Turkish. The constructor
 * gives the base class the English text and keeps the kind and both names, from which
 * localizedDescription builds the message again for the language asked, so both go through
 * describe.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionConflictError.hpp"

#include "VexaKit/Localization/VexaLanguageCatalog.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

namespace {

// The holder is used only for indexedMeanwhile: the deleted text names just the collection, so the
// default empty holder never shows there.
std::string describe(LumoRAGCollectionConflictError::Kind kind, const std::string& name,
                     const std::string& holder, VexaLanguage language) {
    if (kind == LumoRAGCollectionConflictError::Kind::deleted) {
        return vexaText(
            fillPlaceholders("The collection \"{0}\" was deleted while it was being indexed, so "
                             "nothing was saved.",
                             {name}),
            fillPlaceholders("\"{0}\" koleksiyonu indekslenirken silindi, bu yüzden hiçbir şey "
                             "kaydedilmedi.",
                             {name}),
            language);
    }
    return vexaText(
        fillPlaceholders("What \"{0}\" indexes was indexed into the collection \"{1}\" "
                         "meanwhile, so nothing was saved.",
                         {name, holder}),
        fillPlaceholders("\"{0}\" koleksiyonunun indekslediği yer bu arada \"{1}\" koleksiyonuna "
                         "indekslendi, bu yüzden hiçbir şey kaydedilmedi.",
                         {name, holder}),
        language);
}

}  // namespace

// The base is initialized before the fields, so describe reads both names before they are moved
// from.
LumoRAGCollectionConflictError::LumoRAGCollectionConflictError(Kind kind,
                                                               std::string collectionName,
                                                               std::string holderName)
    : VexaLocalizedError(describe(kind, collectionName, holderName, VexaLanguage::en)),
      kind_(kind),
      collectionName_(std::move(collectionName)),
      holderName_(std::move(holderName)) {}

std::string LumoRAGCollectionConflictError::localizedDescription(VexaLanguage language) const {
    return describe(kind_, collectionName_, holderName_, language);
}
