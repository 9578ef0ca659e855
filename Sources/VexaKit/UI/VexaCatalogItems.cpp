/*
 * Turns catalog records held in standard C++ types into the Qt types QML can read. Plain strings
 * go through text(), string lists through texts(), and optional facts through field() and
 * variant(), which answer an invalid QVariant when something is absent. The document item converts
 * its values once in its constructor; provider and model items keep their record and convert again
 * at each read.
 */
#include "VexaKit/UI/VexaCatalogItems.hpp"

#include <optional>
#include <string>
#include <vector>

#include "VexaKit/UI/VexaQtJSON.hpp"

namespace {

using vexa_qt::text;

// Order and duplicates are kept, and an empty vector gives an empty list rather than undefined.
QStringList texts(const std::vector<std::string>& values) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const std::string& value : values) list.append(text(value));
    return list;
}

// An invalid QVariant reaches QML as undefined, while a present but empty string stays a string,
// so views can tell the two apart.
QVariant variant(const std::optional<std::string>& value) {
    return value ? QVariant(text(*value)) : QVariant();
}
// A present 0 stays the number 0, so a price of zero is not mistaken for an unknown price.
QVariant variant(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

// A field of the model's optional local facts or prices.
template <typename Record, typename Field>
QVariant field(const std::optional<Record>& record, Field Record::*member) {
    // Absence can sit at two levels: no record at all, or a record whose own field is empty. Both
    // end as undefined. With prices present and inputPer1M at 2.5 the result is 2.5; with no
    // prices the member pointer is not applied.
    return record ? variant((*record).*member) : QVariant();
}

}  // namespace

// Only the sizes of the two lists are kept, not the lists, so the item stays small and does not
// depend on the document afterwards.
VexaCatalogDocumentItem::VexaCatalogDocumentItem(const VexaAIModelCatalogDocument& document)
    : schemaVersion_(document.schemaVersion),
      catalogVersion_(text(document.catalogVersion)),
      updatedAt_(text(document.updatedAt)),
      ttlSeconds_(document.ttlSeconds),
      source_(text(document.source)),
      modelCount_(static_cast<int>(document.models.size())),
      providerCount_(static_cast<int>(document.providers.size())) {}

QString VexaCatalogProviderItem::id() const { return text(record_.id); }
QString VexaCatalogProviderItem::name() const { return text(record_.name); }
QString VexaCatalogProviderItem::shortName() const { return text(record_.shortName); }
QString VexaCatalogProviderItem::deployment() const { return text(record_.deployment); }
QString VexaCatalogProviderItem::apiFormat() const { return text(record_.apiFormat); }
QString VexaCatalogProviderItem::defaultBaseUrl() const { return text(record_.defaultBaseUrl); }
QString VexaCatalogProviderItem::chatPath() const { return text(record_.chatPath); }
QString VexaCatalogProviderItem::modelsPath() const { return text(record_.modelsPath); }
QString VexaCatalogProviderItem::website() const { return text(record_.website); }
QString VexaCatalogProviderItem::apiKeyUrl() const { return text(record_.apiKeyUrl); }
QString VexaCatalogProviderItem::docsUrl() const { return text(record_.docsUrl); }
QString VexaCatalogProviderItem::status() const { return text(record_.status); }
QString VexaCatalogProviderItem::descriptionEn() const { return text(record_.description.en); }
QString VexaCatalogProviderItem::descriptionTr() const { return text(record_.description.tr); }

QString VexaCatalogModelItem::id() const { return text(record_.id); }
QString VexaCatalogModelItem::providerId() const { return text(record_.providerId); }
QString VexaCatalogModelItem::apiModelId() const { return text(record_.apiModelId); }
QStringList VexaCatalogModelItem::aliases() const { return texts(record_.aliases); }
QString VexaCatalogModelItem::displayName() const { return text(record_.displayName); }
QString VexaCatalogModelItem::family() const { return text(record_.family); }
QString VexaCatalogModelItem::vendor() const { return text(record_.vendor); }
QString VexaCatalogModelItem::tier() const { return text(record_.tier); }
QString VexaCatalogModelItem::deployment() const { return text(record_.deployment); }
QString VexaCatalogModelItem::status() const { return text(record_.status); }
// Inside present prices the currency is read without a further check, so it is defined whenever
// record_.pricing is, even where both amounts are undefined.
QVariant VexaCatalogModelItem::currency() const {
    return record_.pricing ? QVariant(text(record_.pricing->currency)) : QVariant();
}
QVariant VexaCatalogModelItem::inputPer1M() const {
    return field(record_.pricing, &VexaAIModelPricing::inputPer1M);
}
QVariant VexaCatalogModelItem::outputPer1M() const {
    return field(record_.pricing, &VexaAIModelPricing::outputPer1M);
}
// Each local fact is tested on its own: a model may answer minRamGb and still leave ollamaTag
// undefined.
QVariant VexaCatalogModelItem::minRamGb() const {
    return field(record_.localSpecs, &VexaAILocalModelSpecs::minRamGb);
}
QVariant VexaCatalogModelItem::recommendedRamGb() const {
    return field(record_.localSpecs, &VexaAILocalModelSpecs::recommendedRamGb);
}
QVariant VexaCatalogModelItem::ollamaTag() const {
    return field(record_.localSpecs, &VexaAILocalModelSpecs::ollamaTag);
}
QVariant VexaCatalogModelItem::lmStudioId() const {
    return field(record_.localSpecs, &VexaAILocalModelSpecs::lmStudioId);
}
QVariant VexaCatalogModelItem::mlxRepo() const {
    return field(record_.localSpecs, &VexaAILocalModelSpecs::mlxRepo);
}
QStringList VexaCatalogModelItem::tags() const { return texts(record_.tags); }
QString VexaCatalogModelItem::summaryEn() const { return text(record_.summary.en); }
QString VexaCatalogModelItem::summaryTr() const { return text(record_.summary.tr); }
