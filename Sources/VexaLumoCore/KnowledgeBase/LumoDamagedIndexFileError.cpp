/*
 * Builds the message for an index save that was refused because a stored file could not be
 * decoded, in English or Turkish. The base class gets the English text at construction; the detail
 * and folder are kept so that localizedDescription can build the text again in the language asked
 * for.
 */
#include "VexaLumoCore/KnowledgeBase/LumoDamagedIndexFileError.hpp"

#include "VexaKit/Localization/VexaLanguageCatalog.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

namespace {

std::string describe(const std::string& detail, const std::filesystem::path& dataFolder,
                     VexaLanguage language) {
    const std::string folder = dataFolder.native();
    // Both texts are filled before the language picks one. The detail goes in {0} and needs no
    // closing period of its own.
    return vexaText(
        fillPlaceholders("{0}. Nothing was saved, so that no collection loses its chunks. Repair "
                         "the file, or move rag-collections.json and rag-chunks.json together out "
                         "of {1} to start the knowledge base anew.",
                         {detail, folder}),
        fillPlaceholders("{0}. Hiçbir koleksiyon parçalarını kaybetmesin diye hiçbir şey "
                         "kaydedilmedi. Dosyayı onarın ya da bilgi tabanını yeniden başlatmak için "
                         "rag-collections.json ve rag-chunks.json dosyalarını birlikte {1} dışına "
                         "taşıyın.",
                         {detail, folder}),
        language);
}

}  // namespace

// The base is initialized before the members, so describe reads both parameters before they are
// moved from.
LumoDamagedIndexFileError::LumoDamagedIndexFileError(std::string detail,
                                                     std::filesystem::path dataFolder)
    : VexaLocalizedError(describe(detail, dataFolder, VexaLanguage::en)),
      detail_(std::move(detail)),
      dataFolder_(std::move(dataFolder)) {}

std::string LumoDamagedIndexFileError::localizedDescription(VexaLanguage language) const {
    return describe(detail_, dataFolder_, language);
}
