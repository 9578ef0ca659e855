/*
 * Turns the catalog store's document and the settings into rows, chips and texts, all rebuilt by
 * update() whenever an input, the search or the filter changes. Activating a row either selects
 * its model at once or, when the row brings an endpoint override, first goes through a key lookup
 * and a verdict that may refuse it or hold it for an answer. Refreshes started here are marked in
 * awaiting_, so that their end is reported in the right way.
 */
#include "LumoCentralizedCatalog.hpp"

#include <string>
#include <utility>

#include "VexaKit/Cloud/VexaAIEndpointChange.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/UI/VexaAIUnifiedSettingsItems.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"

namespace {

using vexa_qt::text;

QString qt(const std::string& value) { return text(value); }

// Whether the row is the active one is decided by the caller; only the badges depend on the
// language here.
VexaAIModelRowViewItem rowItem(const lumo_catalog::CatalogRow& row, bool active,
                               VexaLanguage language) {
    VexaAIModelRowViewItem item;
    item.id = qt(row.id);
    item.apiModelId = qt(row.apiModelId);
    item.displayName = qt(row.displayName);
    item.vendor = qt(row.vendor);
    item.summary = qt(row.summaryText);
    item.isSelected = active;
    item.nameBadges = vexa_qt::badgeItems(lumo_catalog::nameBadges(row, language));
    item.detailBadges = vexa_qt::badgeItems(lumo_catalog::detailBadges(row, language));
    return item;
}

}  // namespace

LumoCentralizedCatalogTextsItem::LumoCentralizedCatalogTextsItem(const lumo_catalog::Texts& texts)
    : title(qt(texts.title)),
      syncButton(qt(texts.syncButton)),
      searchPlaceholder(qt(texts.searchPlaceholder)),
      emptyList(qt(texts.emptyList)),
      filterChips(qt(texts.filterChips)),
      switchModel(qt(texts.switchModel)),
      cancel(qt(texts.cancel)) {}

// Updated at once, so chips and texts exist before any input is set: in English, with an empty
// catalog.
LumoCentralizedCatalog::LumoCentralizedCatalog(QObject* parent) : QObject(parent) { update(); }

void LumoCentralizedCatalog::setSettings(LumoStudioSettings* settings) {
    if (!lumo_views::replaceArea(*this, settings_, settings, [this](LumoStudioSettings& shown) {
            connect(&shown, &LumoStudioSettings::changed, this, &LumoCentralizedCatalog::update);
        }))
        return;
    emit inputsChanged();
    update();
}

// No update() here: nothing published depends on the models, which only serve an activation.
void LumoCentralizedCatalog::setModels(LumoStudioModels* models) {
    if (models == models_) return;
    models_ = models;
    emit inputsChanged();
}

void LumoCentralizedCatalog::setCatalogStore(VexaAIModelCatalogStore* store) {
    if (store == catalogStore_) return;
    // The former store may live on, and its signals must no longer rebuild this card.
    if (catalogStore_) disconnect(catalogStore_, nullptr, this, nullptr);
    catalogStore_ = store;
    // The end of a refresh begun on the former store cannot arrive any more; a mark left standing
    // would claim the next refresh of the new store.
    awaiting_ = Awaiting::none;
    if (store != nullptr) {
        for (const auto signal : {&VexaAIModelCatalogStore::documentChanged,
                                  &VexaAIModelCatalogStore::discoveredLocalModelsChanged,
                                  &VexaAIModelCatalogStore::isSyncingChanged}) {
            connect(store, signal, this, &LumoCentralizedCatalog::update);
        }
        connect(store, &VexaAIModelCatalogStore::refreshFinished, this,
                &LumoCentralizedCatalog::refreshFinished);
    }
    emit inputsChanged();
    update();
}

void LumoCentralizedCatalog::setSearchQuery(const QString& query) {
    if (query == searchQuery_) return;
    searchQuery_ = query;
    emit searchQueryChanged();
    update();
}

QString LumoCentralizedCatalog::selectedFilter() const { return text(toRaw(selectedFilter_)); }

void LumoCentralizedCatalog::setSelectedFilter(const QString& raw) {
    const auto filter = fromRaw<LumoCentralCatalogFilter>(raw.toStdString());
    // Setting the filter already selected neither signals nor rebuilds.
    if (!filter || *filter == selectedFilter_) return;
    selectedFilter_ = *filter;
    emit selectedFilterChanged();
    update();
}

void LumoCentralizedCatalog::appear() {
    // While the store is syncing nothing is started and the mark stays, so a running refresh ends
    // in the way it was begun.
    if (!catalogStore_ || catalogStore_->isSyncing()) return;
    // Marked before the call, so that an end reported during refresh() already finds it.
    awaiting_ = Awaiting::appearance;
    catalogStore_->refresh(false, true);
}

void LumoCentralizedCatalog::sync() {
    if (!catalogStore_ || catalogStore_->isSyncing()) return;
    awaiting_ = Awaiting::sync;
    catalogStore_->refresh(true, true);
}

void LumoCentralizedCatalog::refreshFinished(bool catalogChecked, const QString& failure) {
    // Taken and cleared in one step, so each mark serves one end. A refresh begun elsewhere in the
    // app finds none and passes without a log line or a toast.
    const Awaiting finished = std::exchange(awaiting_, Awaiting::none);
    if (finished == Awaiting::none || !settings_ || !catalogStore_) return;
    const auto logFailure = [&](VexaLogLevel level) {
        const VexaAIModelRegistry& registry = catalogStore_->registry();
        settings_->logger().log(
            level, "models",
            "Could not reach the AI model catalog at " +
                VexaAIModelRegistry::resolvedCatalogURL(registry.remoteURLOverride()) + " (" +
                (failure.isEmpty() ? std::string("no answer") : failure.toStdString()) +
                "); the catalog shown was kept");
    };
    // The fetch as the card comes on screen is the app's own: a failure is only logged.
    if (finished == Awaiting::appearance) {
        // An empty failure is passed over here, whereas after a forced sync it is logged as "no
        // answer".
        if (!failure.isEmpty()) logFailure(VexaLogLevel::warn);
        return;
    }
    // Only an answer from the catalog address is a sync; a failure keeps the cached catalog,
    // which must not read as fresh.
    if (catalogChecked) {
        settings_->showToast(
            lumo_catalog::syncToast(catalogStore_->document().models.size(), language()), false);
    } else {
        logFailure(VexaLogLevel::error);
        settings_->showToast(lumo_catalog::syncFailedToast(language()), true);
    }
}

void LumoCentralizedCatalog::activate(int index) {
    // The index comes from the view and counts the filtered rows, so it is checked against
    // shownRows_ and not against the whole catalog.
    if (!settings_ || !models_ || index < 0 || static_cast<std::size_t>(index) >= shownRows_.size())
        return;
    const lumo_catalog::CatalogRow& row = shownRows_[static_cast<std::size_t>(index)];
    // A value of its own, not a reference into shownRows_: update() may replace the rows before
    // the key lookup answers.
    const lumo_catalog::Activation next =
        lumo_catalog::activation(row, settings_->record().selectedProvider, document());
    // A new choice drops a question still waiting, so that a later confirmation cannot run the
    // earlier row.
    setPending(std::nullopt, {});
    if (!next.endpointOverride) {
        run(next);
        return;
    }
    // The catalog is published from outside: the address it names for a provider must not
    // carry the key the user stored for that provider anywhere unsafe or unasked. Whether one is
    // stored is asked of the keyring itself, off the main thread.
    models_->checkSavedAPIKey(next.kind, this,
                              [this, next](bool saved) { runUnlessKeyUnsafe(next, saved); });
}

// Needs an activation with an endpoint override, as it is read without a check; activate() sends
// those without one straight to run().
void LumoCentralizedCatalog::runUnlessKeyUnsafe(const lumo_catalog::Activation& next,
                                                bool hasSavedKey) {
    // The answer comes later, and the settings may have gone meanwhile.
    if (!settings_) return;
    // Judged against the endpoint on record now, not the one at the time of the click.
    const VexaAIEndpointChange change = vexaJudgeEndpointChange(
        *next.endpointOverride, settings_->record().endpoint(next.kind), hasSavedKey);
    switch (change.verdict) {
        case VexaAIEndpointChange::Verdict::refuse:
            settings_->showToast(vexa_ai_settings::endpointRefusal(change.host, language()), true);
            return;
        case VexaAIEndpointChange::Verdict::confirm:
            // Nothing is selected yet: the activation waits in pending_ until it is confirmed,
            // cancelled or replaced by another choice.
            setPending(next, qt(vexa_ai_settings::endpointQuestion(change.host, language())));
            return;
        case VexaAIEndpointChange::Verdict::proceed:
            break;
    }
    run(next);
}

void LumoCentralizedCatalog::confirmPendingActivation() {
    if (!pending_) return;
    // Copied out first, because setPending() empties pending_.
    const lumo_catalog::Activation next = *pending_;
    setPending(std::nullopt, {});
    run(next);
}

void LumoCentralizedCatalog::cancelPendingActivation() { setPending(std::nullopt, {}); }

// The single way to the models for direct, judged and confirmed activations alike; without models
// it does nothing.
void LumoCentralizedCatalog::run(const lumo_catalog::Activation& activation) {
    if (!models_) return;
    models_->selectProviderAndModel(activation.kind, activation.model, activation.endpointOverride);
}

void LumoCentralizedCatalog::setPending(std::optional<lumo_catalog::Activation> activation,
                                        const QString& question) {
    // Replaced even when the question reads the same, since another activation may ask it in the
    // same words. It is set before the signal, so a handler that confirms at once finds the new
    // one.
    pending_ = std::move(activation);
    if (question == pendingQuestion_) return;
    pendingQuestion_ = question;
    emit pendingQuestionChanged();
}

const VexaAIModelCatalogDocument& LumoCentralizedCatalog::document() const {
    // Static, so the reference returned without a store stays valid after the call.
    static const VexaAIModelCatalogDocument kNoDocument;
    return catalogStore_ ? catalogStore_->document() : kNoDocument;
}

VexaLanguage LumoCentralizedCatalog::language() const {
    return settings_ ? settings_->record().language : VexaLanguage::en;
}

// Lists and the rest are published apart: the chips and rows report through their own models,
// while changed() covers the texts, subtitle and syncing state.
void LumoCentralizedCatalog::update() {
    const VexaLanguage language = this->language();
    const VexaAIModelCatalogDocument& document = this->document();
    const std::string selectedModel = settings_ ? settings_->record().selectedModel : "";

    std::vector<VexaRecordListModel::Row> chips;
    for (const LumoCentralCatalogFilter filter : allCases<LumoCentralCatalogFilter>()) {
        VexaAIFilterChipItem chip;
        chip.value = text(toRaw(filter));
        chip.title = qt(lumo_catalog::title(filter, language));
        chip.isSelected = filter == selectedFilter_;
        chips.push_back({std::string(toRaw(filter)), QVariant::fromValue(chip)});
    }
    filterChips_.showRows(std::move(chips));

    const std::vector<lumo_catalog::CatalogRow> all = lumo_catalog::buildRows(document, language);
    // Kept in the same order as the rows handed to the view, because activate() looks up the
    // clicked index here.
    shownRows_ = lumo_catalog::filteredRows(all, selectedFilter_, searchQuery_.toStdString());
    std::vector<VexaRecordListModel::Row> rows;
    for (const lumo_catalog::CatalogRow& row : shownRows_) {
        rows.push_back(
            {row.id, QVariant::fromValue(
                         rowItem(row, lumo_catalog::isActiveRow(row, selectedModel), language))});
    }
    rows_.showRows(std::move(rows));

    Presentation next;
    next.texts = LumoCentralizedCatalogTextsItem(lumo_catalog::texts(language));
    const qsizetype local = catalogStore_ ? catalogStore_->discoveredLocalModels().size() : 0;
    // Every row counts, the pinned ones too.
    next.subtitle = qt(vexa_ai_settings::catalogSubtitle(
        document.catalogVersion, all.size(), static_cast<std::size_t>(local), language));
    next.isSyncing = catalogStore_ && catalogStore_->isSyncing();
    // A search that only narrows the rows ends here without changed(), as the subtitle counts the
    // unfiltered rows.
    if (next == shown_) return;
    shown_ = std::move(next);
    emit changed();
}
