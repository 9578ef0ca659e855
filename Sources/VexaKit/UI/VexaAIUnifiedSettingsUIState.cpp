/*
 * Holds the inputs of the settings card and turns them into what QML shows. Input setters skip an
 * unchanged value, announce a new one and call update(), which rebuilds the tiles, chips, model
 * rows and the remaining presentation. Presses and typed edits of the configuration go the other
 * way: edit() only emits configEdited, and the card changes once the host writes the values back
 * through the setters. A model row that would send the saved key to another host can wait in
 * pendingConfig_ until it is confirmed or cancelled.
 */
#include "VexaKit/UI/VexaAIUnifiedSettingsUIState.hpp"

#include <string>

#include "VexaKit/Cloud/VexaAIEndpointChange.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaAIUnifiedSettingsRules.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

namespace {

using vexa_qt::text;

QString qt(const std::string& value) { return text(value); }

// Without a store the list is empty, so update() can build rows and counts in the same way with or
// without one.
std::vector<VexaAIDiscoveredLocalModel> discoveredRecords(const VexaAIModelCatalogStore* store) {
    std::vector<VexaAIDiscoveredLocalModel> records;
    if (store == nullptr) return records;
    for (const VexaDiscoveredModelItem& item : store->discoveredLocalModels())
        records.push_back(item.record());
    return records;
}

}  // namespace

VexaAIUnifiedSettingsUIState::VexaAIUnifiedSettingsUIState(QObject* parent)
    : VexaLanguageAwareUIState(parent) {
    // Wordings are stored as finished strings, so a language change has to rebuild them.
    connect(this, &VexaLanguageAwareUIState::languageRevisionChanged, this,
            &VexaAIUnifiedSettingsUIState::update);
    // Fills the lists and the presentation once, so QML finds content before any input is set.
    update();
}

// Cut here while the members still exist: the connected step reads catalogStore_, and QObject
// drops its own connections only after this class's members are gone.
VexaAIUnifiedSettingsUIState::~VexaAIUnifiedSettingsUIState() { disconnect(appearStep_); }

QString VexaAIUnifiedSettingsUIState::provider() const { return text(toRaw(config_.provider)); }

void VexaAIUnifiedSettingsUIState::setProvider(const QString& raw) {
    // Text that names no provider is ignored and the current one stays. Endpoint and model are not
    // touched; they come through their own setters.
    const auto provider = fromRaw<VexaAIProvider>(raw.toStdString());
    if (!provider || *provider == config_.provider) return;
    config_.provider = *provider;
    emit inputsChanged();
    update();
}

QString VexaAIUnifiedSettingsUIState::endpointURL() const { return qt(config_.endpointURL); }

void VexaAIUnifiedSettingsUIState::setEndpointURL(const QString& url) {
    const std::string value = url.toStdString();
    if (value == config_.endpointURL) return;
    config_.endpointURL = value;
    emit inputsChanged();
    update();
}

QString VexaAIUnifiedSettingsUIState::model() const { return qt(config_.model); }

void VexaAIUnifiedSettingsUIState::setModel(const QString& model) {
    const std::string value = model.toStdString();
    if (value == config_.model) return;
    config_.model = value;
    emit inputsChanged();
    update();
}

void VexaAIUnifiedSettingsUIState::setHasSavedAPIKey(bool saved) {
    if (saved == hasSavedAPIKey_) return;
    hasSavedAPIKey_ = saved;
    emit inputsChanged();
    update();
}

void VexaAIUnifiedSettingsUIState::setOffersClearAPIKey(bool offers) {
    if (offers == offersClearAPIKey_) return;
    offersClearAPIKey_ = offers;
    emit inputsChanged();
    update();
}

void VexaAIUnifiedSettingsUIState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit inputsChanged();
    update();
}

void VexaAIUnifiedSettingsUIState::setCreditsStore(VexaCreditsAccountStore* store) {
    if (store == creditsStore_) return;
    // Drops all connections from the old store to this object, so it can no longer trigger
    // updates. That includes a step that appear() left waiting on it.
    if (creditsStore_) disconnect(creditsStore_, nullptr, this, nullptr);
    creditsStore_ = store;
    if (store != nullptr) {
        connect(store, &VexaCreditsAccountStore::isSignedInChanged, this,
                &VexaAIUnifiedSettingsUIState::update);
    }
    emit inputsChanged();
    update();
}

void VexaAIUnifiedSettingsUIState::setCatalogStore(VexaAIModelCatalogStore* store) {
    if (store == catalogStore_) return;
    if (catalogStore_) disconnect(catalogStore_, nullptr, this, nullptr);
    catalogStore_ = store;
    if (store != nullptr) {
        // The loop works because the three signals have the same signature; one with other
        // parameters would not fit the list and needs its own connect.
        for (const auto signal : {&VexaAIModelCatalogStore::documentChanged,
                                  &VexaAIModelCatalogStore::discoveredLocalModelsChanged,
                                  &VexaAIModelCatalogStore::isSyncingChanged}) {
            connect(store, signal, this, &VexaAIUnifiedSettingsUIState::update);
        }
    }
    emit inputsChanged();
    update();
}

void VexaAIUnifiedSettingsUIState::setSearchQuery(const QString& query) {
    if (query == searchQuery_) return;
    searchQuery_ = query;
    emit searchQueryChanged();
    update();
}

QString VexaAIUnifiedSettingsUIState::selectedCategory() const {
    return text(toRaw(selectedCategory_));
}

void VexaAIUnifiedSettingsUIState::setSelectedCategory(const QString& raw) {
    const auto category = fromRaw<VexaAIModelFilterCategory>(raw.toStdString());
    if (!category || *category == selectedCategory_) return;
    selectedCategory_ = *category;
    emit selectedCategoryChanged();
    update();
}

// Takes the real key text. Edits made in the masked field must go through editAPIKey() instead, or
// the mask characters would be stored as the key.
void VexaAIUnifiedSettingsUIState::setAPIKeyInput(const QString& input) {
    if (input == apiKeyInput_) return;
    apiKeyInput_ = input;
    emit apiKeyInputChanged();
    update();
}

QString VexaAIUnifiedSettingsUIState::apiKeyMask() const { return keyFieldMask(apiKeyInput_); }

void VexaAIUnifiedSettingsUIState::editAPIKey(const QString& shown, int cursor) {
    // The field shows a mask, so its text is not the key. The new key is worked out from the old
    // key, the text now shown and the cursor position.
    apiKeyInput_ = applyKeyFieldEdit(apiKeyInput_, shown, cursor);
    // Announced even when the key is the same, so the field shows the mask again.
    emit apiKeyInputChanged();
    update();
}

// Refreshes the account first and the catalog after it. Without a credits store there is nothing
// to wait for and the catalog is refreshed at once.
void VexaAIUnifiedSettingsUIState::appear() {
    const auto refreshCatalog = [this] {
        // Makes the step run once: later account refreshes emit the same signal and must not
        // refresh the catalog again.
        disconnect(appearStep_);
        if (catalogStore_) catalogStore_->refresh(false, true);
    };
    if (!creditsStore_) {
        refreshCatalog();
        return;
    }
    // A second appear() before the first has finished replaces the waiting step, so the catalog is
    // not refreshed twice.
    disconnect(appearStep_);
    // Connected before the refresh is started, so a signal sent during that call is not missed.
    appearStep_ =
        connect(creditsStore_, &VexaCreditsAccountStore::refreshFinished, this, refreshCatalog);
    creditsStore_->refreshIfStale(300);
}

// A press drops what belonged to the earlier choice: the key feedback, the notice or question, and
// a row waiting for an answer. The chip changes here at once, but the tile mark moves only when
// the host sets the provider.
void VexaAIUnifiedSettingsUIState::selectProvider(const QString& raw) {
    const auto provider = fromRaw<VexaAIProvider>(raw.toStdString());
    if (!provider) return;
    const bool hasLocal = catalogStore_ && !catalogStore_->discoveredLocalModels().isEmpty();
    const vexa_ai_settings::ProviderChoice choice =
        vexa_ai_settings::chooseProvider(*provider, hasLocal);
    setFeedback({});
    setEndpointPrompt({}, {});
    pendingConfig_.reset();
    setSelectedCategory(text(toRaw(choice.category)));
    edit(choice.config);
}

void VexaAIUnifiedSettingsUIState::saveAPIKey() {
    // A blank input ends here, with no signal and no feedback; otherwise the trimmed copy is what
    // the host receives.
    const auto key = vexa_ai_settings::keyToSave(apiKeyInput_.toStdString());
    if (!key) return;
    // The feedback is worded in the language of the moment of the press.
    const QString feedback = qt(vexa_ai_settings::keySavedFeedback(shownLanguage()));
    emit saveAPIKeyRequested(qt(*key));
    // The typed key is emptied once it has been handed over. Whether a key is saved is not set
    // here; the host reports that through setHasSavedAPIKey().
    setAPIKeyInput({});
    setFeedback(feedback);
}

void VexaAIUnifiedSettingsUIState::clearAPIKey() {
    const QString feedback = qt(vexa_ai_settings::keyRemovedFeedback(shownLanguage()));
    emit clearAPIKeyRequested();
    setAPIKeyInput({});
    setFeedback(feedback);
}

void VexaAIUnifiedSettingsUIState::clearSearch() { setSearchQuery({}); }

void VexaAIUnifiedSettingsUIState::updateCatalog() {
    if (catalogStore_) catalogStore_->refresh(true, true);
}

void VexaAIUnifiedSettingsUIState::applyRow(int index) {
    // The index counts the rows on show, not all rows of the catalog. A stale or negative index
    // from QML is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= shownRows_.size()) return;
    const VexaUnifiedModelRowItem& row = shownRows_[static_cast<std::size_t>(index)];
    // Worked out before any signal is sent: `row` points into shownRows_, and a handler that leads
    // to update() would clear that list.
    const VexaAIConfig next = vexa_ai_settings::appliedConfig(
        row, config_.provider, document(), VexaCreditsAccountManager::resolvedGatewayURL());
    // A new press replaces an unanswered one, so a later confirmation can't apply the earlier row.
    pendingConfig_.reset();
    setEndpointPrompt({}, {});
    // The host's saved key belongs to the OpenAI-type provider; it is where that provider last
    // pointed (its built-in address when another provider is in use now) that it was meant for.
    if (next.provider == VexaAIProvider::openAI) {
        const std::string current = config_.provider == VexaAIProvider::openAI
                                        ? config_.endpointURL
                                        : defaultEndpoint(VexaAIProvider::openAI);
        // Judged against the address in use before the change, and only for the OpenAI type; rows
        // for Ollama or the credits provider go straight to edit().
        const VexaAIEndpointChange change =
            vexaJudgeEndpointChange(next.endpointURL, current, hasSavedAPIKey_);
        const VexaLanguage language = shownLanguage();
        switch (change.verdict) {
            case VexaAIEndpointChange::Verdict::refuse:
                setEndpointPrompt(qt(vexa_ai_settings::endpointRefusal(change.host, language)), {});
                return;
            case VexaAIEndpointChange::Verdict::confirm:
                // Stored before the question is announced, so a handler that answers at once finds
                // the row to apply.
                pendingConfig_ = next;
                setEndpointPrompt({},
                                  qt(vexa_ai_settings::endpointQuestion(change.host, language)));
                return;
            case VexaAIEndpointChange::Verdict::proceed:
                break;
        }
    }
    edit(next);
}

void VexaAIUnifiedSettingsUIState::confirmPendingRow() {
    if (!pendingConfig_) return;
    // Copied out before the reset, which destroys the stored value. As it is cleared before edit()
    // runs, a second confirmation finds nothing and does nothing.
    const VexaAIConfig next = *pendingConfig_;
    pendingConfig_.reset();
    setEndpointPrompt({}, {});
    edit(next);
}

void VexaAIUnifiedSettingsUIState::cancelPendingRow() {
    pendingConfig_.reset();
    setEndpointPrompt({}, {});
}

void VexaAIUnifiedSettingsUIState::editEndpoint(const QString& text) {
    // Changes one field in a copy and sends the whole configuration, so provider and model go
    // along unchanged. The parameter hides the text() helper in this function.
    VexaAIConfig next = config_;
    next.endpointURL = text.toStdString();
    edit(next);
}

void VexaAIUnifiedSettingsUIState::editModel(const QString& text) {
    VexaAIConfig next = config_;
    next.model = text.toStdString();
    edit(next);
}

const VexaAIModelCatalogDocument& VexaAIUnifiedSettingsUIState::document() const {
    // Gives callers something to refer to when there is no store; being static, it outlives the
    // call that returns it.
    static const VexaAIModelCatalogDocument kNoDocument;
    return catalogStore_ ? catalogStore_->document() : kNoDocument;
}

// Worked out at each call, so texts made on a press use the language that holds at that moment.
VexaLanguage VexaAIUnifiedSettingsUIState::shownLanguage() const {
    return resolveLanguage(VexaLanguage::fromRawValue(language_.toStdString()));
}

// config_ is left alone on purpose of the flow: if the host does not write the values back, the
// card keeps showing the old configuration.
void VexaAIUnifiedSettingsUIState::edit(const VexaAIConfig& config) {
    emit configEdited(text(toRaw(config.provider)), qt(config.endpointURL), qt(config.model));
}

void VexaAIUnifiedSettingsUIState::setFeedback(const QString& feedback) {
    if (feedback == apiKeyFeedback_) return;
    apiKeyFeedback_ = feedback;
    emit apiKeyFeedbackChanged();
}

// Notice and question change together under one signal. Callers fill at most one of them, so the
// card does not show both. They are stored as finished text, and update() does not reword them.
void VexaAIUnifiedSettingsUIState::setEndpointPrompt(const QString& notice,
                                                     const QString& question) {
    if (notice == endpointNotice_ && question == pendingQuestion_) return;
    endpointNotice_ = notice;
    pendingQuestion_ = question;
    emit endpointPromptChanged();
}

void VexaAIUnifiedSettingsUIState::update() {
    const VexaLanguage language = shownLanguage();
    const bool signedIn = creditsStore_ && creditsStore_->isSignedIn();
    const VexaAIModelCatalogDocument& document = this->document();
    // Read once and used for both the rows and the installed count, so the two agree.
    const std::vector<VexaAIDiscoveredLocalModel> discovered = discoveredRecords(catalogStore_);

    std::vector<VexaRecordListModel::Row> tiles;
    for (const vexa_ai_settings::ProviderTile& tile :
         vexa_ai_settings::providerTiles(config_.provider, language)) {
        tiles.push_back(
            {std::string(toRaw(tile.provider)), QVariant::fromValue(VexaAIProviderTileItem(tile))});
    }
    providerTiles_.showRows(std::move(tiles));

    std::vector<VexaRecordListModel::Row> chips;
    for (const VexaAIModelFilterCategory category : allCases<VexaAIModelFilterCategory>()) {
        VexaAIFilterChipItem chip;
        chip.value = text(toRaw(category));
        chip.title = qt(title(category, language));
        chip.isSelected = category == selectedCategory_;
        chips.push_back({std::string(toRaw(category)), QVariant::fromValue(chip)});
    }
    filterChips_.showRows(std::move(chips));

    // All rows are kept next to the filtered ones because the subtitle counts the whole catalog,
    // whatever the search and chip hide.
    const std::vector<VexaUnifiedModelRowItem> all =
        VexaUnifiedCatalogBuilder::buildRows(document, discovered, language);
    const std::string query = searchQuery_.toStdString();
    // Filled in the same loop as the QML rows, so position n means the same model in both. If only
    // the second and fourth of five rows match, they become 0 and 1, and applyRow(1) takes the
    // fourth.
    shownRows_.clear();
    std::vector<VexaRecordListModel::Row> rows;
    for (const VexaUnifiedModelRowItem& row : all) {
        if (!row.matches(selectedCategory_, query)) continue;
        shownRows_.push_back(row);
        rows.push_back(
            {row.id, QVariant::fromValue(VexaAIModelRowViewItem(
                         row, vexa_ai_settings::isRowSelected(row, config_.model), language))});
    }
    rows_.showRows(std::move(rows));

    // Everything outside the three lists is gathered here and compared in one go, so an update
    // that alters none of it emits no changed().
    Presentation next;
    next.language = text(language.rawValue());
    next.texts = VexaAIUnifiedTextsItem(vexa_ai_settings::texts(language));
    next.keyArea = VexaAIKeyAreaItem(vexa_ai_settings::keyArea(
        hasSavedAPIKey_, offersClearAPIKey_, apiKeyInput_.toStdString(), language));
    next.accountRow = VexaAIAccountRowItem(vexa_ai_settings::accountRow(signedIn, language));
    next.catalogSubtitle = qt(vexa_ai_settings::catalogSubtitle(document.catalogVersion, all.size(),
                                                                discovered.size(), language));
    next.isSyncing = catalogStore_ && catalogStore_->isSyncing();
    next.endpointPlaceholder = qt(defaultEndpoint(config_.provider));
    next.modelPlaceholder = text(defaultModel(config_.provider));
    if (next == shown_) return;
    // Stored before the signal, so that handlers read the new values.
    shown_ = std::move(next);
    emit changed();
}
