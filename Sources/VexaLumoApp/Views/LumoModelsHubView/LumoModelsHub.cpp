/*
 * Connects the view model and the settings to QML: records made by the hub rules become Qt value
 * items, and the hub publishes them again when something they depend on changes. Input setters
 * emit inputChanged, which the constructor ties to update(), and signals of the attached models
 * and settings objects lead there too. update() works out the whole picture anew, feeds the row
 * lists directly and replaces the remaining values only if they differ. Actions go the other way,
 * straight to the view model, and do nothing while none is attached.
 */
#include "VexaLumoApp/Views/LumoModelsHubView/LumoModelsHub.hpp"

#include <QVariantMap>

#include "VexaLumoApp/Views/Studio/LumoStudioChromeRules.hpp"

namespace {

namespace rules = lumo_models_hub;

// The length is passed on because a string_view need not end in a zero byte. The bytes are read as
// UTF-8, which the Turkish texts and the "·" separators rely on.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A missing value becomes an empty string, so QML needs no separate flag to hide the text.
QString qoptional(const std::optional<std::string>& text) {
    return text ? qtext(*text) : QString();
}

}  // namespace

// The chip's id is published as its name.
LumoRuntimeChipItem::LumoRuntimeChipItem(const rules::RuntimeChip& chip)
    : name(qtext(chip.id)), isInstalled(chip.isInstalled), toolTip(qtext(chip.toolTip)) {}

// The verdict leaves as a text and a tone name, not as the enum: a tight fit maps to Tone::warning
// and reaches QML as "warning".
LumoInstalledModelItem::LumoInstalledModelItem(const rules::InstalledRow& row)
    : name(qtext(row.name)),
      isLoaded(row.isLoaded),
      loadToolTip(qtext(row.loadToolTip)),
      verdictText(qtext(row.verdictText)),
      verdictTone(qtext(toneName(rules::fitTone(row.verdict)))),
      isActive(row.isActive),
      canDelete(row.canDelete) {
    // Keeps the order of the row, so the size comes before the parameter size and the
    // quantization.
    for (const std::string& detail : row.details) details.append(qtext(detail));
}

// Takes the same path from verdict to tone as an installed row, so one verdict has the same tone
// in both places.
LumoCatalogCardItem::LumoCatalogCardItem(const rules::CatalogCard& card)
    : entryID(qtext(card.id)),
      displayName(qtext(card.displayName)),
      subtitle(qtext(card.subtitle)),
      summary(qtext(card.summary)),
      verdictText(qtext(card.verdictText)),
      verdictTone(qtext(toneName(rules::fitTone(card.verdict)))),
      estimateText(qtext(card.estimateText)),
      ollamaTag(qtext(card.ollamaTag)),
      isInstalled(card.isInstalled),
      isActive(card.isActive) {}

// The id is the category's raw value, so an item's value can be handed back to
// setSelectedCategory().
LumoCatalogCategoryItem::LumoCatalogCategoryItem(const rules::CategoryChip& chip)
    : value(qtext(chip.id)), title(qtext(chip.title)), isSelected(chip.isSelected) {}

// A text added to rules::Texts reaches QML only when it is also copied here and declared in the
// item as a member and a property.
LumoModelsHubTextsItem::LumoModelsHubTextsItem(const rules::Texts& t)
    : memoryTitle(qtext(t.memoryTitle)),
      rodeDOZPill(qtext(t.rodeDOZPill)),
      refresh(qtext(t.refresh)),
      usedLegend(qtext(t.usedLegend)),
      budgetLegend(qtext(t.budgetLegend)),
      availableLegend(qtext(t.availableLegend)),
      totalLabel(qtext(t.totalLabel)),
      usedLabel(qtext(t.usedLabel)),
      budgetLabel(qtext(t.budgetLabel)),
      swapLabel(qtext(t.swapLabel)),
      gpuLabel(qtext(t.gpuLabel)),
      runtimesLabel(qtext(t.runtimesLabel)),
      connected(qtext(t.connected)),
      offline(qtext(t.offline)),
      active(qtext(t.active)),
      select(qtext(t.select)),
      deleteToolTip(qtext(t.deleteToolTip)),
      catalogTitle(qtext(t.catalogTitle)),
      contextLabel(qtext(t.contextLabel)),
      customTagPlaceholder(qtext(t.customTagPlaceholder)),
      pullTag(qtext(t.pullTag)),
      cancel(qtext(t.cancel)),
      searchPlaceholder(qtext(t.searchPlaceholder)),
      catalogEmpty(qtext(t.catalogEmpty)),
      useModel(qtext(t.useModel)),
      pull(qtext(t.pull)) {}

LumoModelsHub::LumoModelsHub(QObject* parent) : QObject(parent) {
    // Connected before anyone outside can connect, so this slot runs first and later handlers of
    // inputChanged already find the new presentation.
    connect(this, &LumoModelsHub::inputChanged, this, &LumoModelsHub::update);
}

void LumoModelsHub::setModels(LumoStudioModels* models) {
    // Setting the same object twice must not connect twice, or each signal would run update() once
    // more than needed.
    if (models == models_) return;
    // Cuts the old object's signals to this hub, which would otherwise keep triggering updates
    // after it was replaced.
    if (models_) disconnect(models_, nullptr, this, nullptr);
    models_ = models;
    if (models != nullptr) {
        // The this-> is required: inside its own initializer the bare name update means the local
        // variable, not the method.
        const auto update = [this] { this->update(); };
        connect(models, &LumoStudioModels::memorySnapshotChanged, this, update);
        connect(models, &LumoStudioModels::discoveredModelsChanged, this, update);
        connect(models, &LumoStudioModels::endpointReachableChanged, this, update);
        connect(models, &LumoStudioModels::isRefreshingModelsChanged, this, update);
        connect(models, &LumoStudioModels::activePullChanged, this, update);
        // Requested after the connections are in place, so the hub hears memorySnapshotChanged
        // when the new picture arrives.
        models->refreshMemorySnapshotInBackground();
    }
    emit modelsChanged();
    // Also runs for null, which brings back the default presentation.
    update();
}

void LumoModelsHub::setSettings(LumoStudioSettings* settings) {
    if (settings == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    // A settings change reworks the whole picture, since language, provider, endpoint and selected
    // model all feed update().
    if (settings != nullptr)
        connect(settings, &LumoStudioSettings::changed, this, [this] { update(); });
    emit settingsChanged();
    update();
}

void LumoModelsHub::setCustomPullTag(const QString& tag) {
    // An equal value ends here without a signal, which keeps a two-way binding from looping.
    if (tag == customPullTag_) return;
    customPullTag_ = tag;
    emit inputChanged();
}

void LumoModelsHub::setSelectedContextLength(int tokens) {
    if (tokens == selectedContextLength_) return;
    selectedContextLength_ = tokens;
    emit inputChanged();
}

void LumoModelsHub::setCatalogSearchQuery(const QString& query) {
    if (query == catalogSearchQuery_) return;
    catalogSearchQuery_ = query;
    emit inputChanged();
}

QString LumoModelsHub::selectedCategory() const {
    return qtext(rules::rawValue(selectedCategory_));
}

void LumoModelsHub::setSelectedCategory(const QString& raw) {
    // The match is exact: "coding" is found, "Coding" is not. Choosing the current category again
    // sends no signal.
    const auto category = rules::catalogCategoryNamed(raw.toStdString());
    if (!category || *category == selectedCategory_) return;
    selectedCategory_ = *category;
    emit inputChanged();
}

QVariantList LumoModelsHub::contextOptions() const {
    QVariantList options;
    // Pairs the number to write back to selectedContextLength with its label; 8192 tokens would be
    // titled "8K".
    for (const int tokens : rules::kContextLengths) {
        options.append(
            QVariantMap{{QStringLiteral("value"), tokens},
                        {QStringLiteral("title"), qtext(rules::contextLengthTitle(tokens))}});
    }
    return options;
}

double LumoModelsHub::budgetMarkerX(double width, double budgetFraction) const {
    return LumoStudioChromeRules::budgetMarkerX(width, budgetFraction);
}

void LumoModelsHub::refresh() {
    if (models_) models_->refreshLocalModels(false);
}

void LumoModelsHub::pullCustomTag() {
    // The tag is a trimmed copy, so emptying the field further down cannot change it.
    const auto tag = rules::customPullTag(customPullTag_.toStdString());
    if (!models_ || !tag) return;
    models_->pullOllamaModel(qtext(*tag));
    // Reached only when a pull was requested, so the typed text stays if no view model is
    // attached. The setter emits inputChanged, and the update that follows turns canPullTag off.
    setCustomPullTag(QString());
}

void LumoModelsHub::pull(const QString& ollamaTag) {
    if (models_) models_->pullOllamaModel(ollamaTag);
}

void LumoModelsHub::cancelPull() {
    if (models_) models_->cancelOllamaPull();
}

void LumoModelsHub::selectModel(const QString& name) {
    if (models_) models_->selectModel(name);
}

void LumoModelsHub::deleteModel(const QString& name) {
    if (models_) models_->deleteOllamaModel(name);
}

// Starts from a default Presentation each time, so no value is carried over from the previous
// state by accident.
void LumoModelsHub::update() {
    Presentation next;
    if (models_ && settings_) {
        const LumoSettings& settings = settings_->record();
        const VexaLanguage language = settings.language;
        const LumoStudioModels& models = *models_;
        const LumoMemorySnapshot& snapshot = models.memorySnapshot();

        next.language = qtext(language.rawValue());
        next.texts = LumoModelsHubTextsItem(rules::texts(language));
        const rules::MemoryCard card = rules::memoryCard(snapshot);
        next.usedFraction = card.usedFraction;
        next.budgetFraction = card.budgetFraction;
        next.pressureTone = qtext(toneName(card.pressureTone));
        next.totalText = qtext(card.totalText);
        next.usedText = qtext(card.usedText);
        next.budgetText = qtext(card.budgetText);
        next.swapText = qtext(card.swapText);
        next.gpuText = qoptional(card.gpuText);
        next.temperatureText = qoptional(card.temperatureText);
        next.showsRodeDOZ = card.showsRodeDOZ;
        next.isRefreshing = models.isRefreshingModels();
        // Row lists are refreshed on the spot and are not part of Presentation. A change in the
        // rows alone therefore does not make the hub emit changed.
        runtimeChips_.show<LumoRuntimeChipItem>(rules::runtimeChips(snapshot.binaries, language));

        next.installedHeader = qtext(rules::installedHeader(settings.selectedProvider, language));
        next.endpointReachable = models.endpointReachable();
        next.installedEmptyText = qtext(
            rules::installedEmptyText(settings.endpoint(settings.selectedProvider), language));
        installedModels_.show<LumoInstalledModelItem>(rules::installedRows(
            models.discoveredModels(), snapshot, settings.selectedModel, language));

        // Must be set before canPullTag, which reads it. A tag is enough to count as pulling,
        // while the block below also needs progress, so isPulling can be true with showsPullBlock
        // still false.
        next.isPulling = models.activePullModelTag().has_value();
        next.canPullTag =
            !next.isPulling && rules::customPullTag(customPullTag_.toStdString()).has_value();
        if (const auto block =
                rules::pullBlock(models.activePullModelTag(), models.activePullProgress())) {
            next.showsPullBlock = true;
            next.pullCommandText = qtext(block->commandText);
            next.pullStatus = qtext(block->status);
            next.pullBytesText = qoptional(block->bytesText);
            next.pullFraction = block->fraction;
        }
        categories_.show<LumoCatalogCategoryItem>(
            rules::categoryChips(selectedCategory_, language));
        // Cards are built just for entries that pass the search and the category. Each is judged
        // at the selected context length, so a new length can change verdicts and estimates.
        std::vector<rules::CatalogCard> cards;
        for (const LumoCatalogEntry& entry :
             rules::filteredCatalog(LumoCatalogEntry::curatedAppleSiliconCatalog(),
                                    catalogSearchQuery_.toStdString(), selectedCategory_)) {
            cards.push_back(rules::catalogCard(entry, selectedContextLength_, snapshot,
                                               models.discoveredModels(), settings.selectedModel,
                                               language));
        }
        catalogCards_.show<LumoCatalogCardItem>(cards);
    }
    if (next == shown_) return;
    // Stored before the signal, because the getters that QML calls in response read shown_.
    shown_ = std::move(next);
    emit changed();
}
