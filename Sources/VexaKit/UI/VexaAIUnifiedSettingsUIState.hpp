// The unified AI settings card's own state and what it shows: the host's configuration as last
// handed in, the catalog search, the chosen chip, the typed key and its feedback line, and the
// provider tiles, key area, account row and model rows worked out from them and the two shared
// stores in the card's language. Made once per card and kept while the card stays.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaAIProvider.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaAIUnifiedSettingsItems.hpp"
#include "VexaKit/UI/VexaLanguageAwareUIState.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaKit/UI/VexaUnifiedCatalogBuilder.hpp"

// Main thread only. The card never writes the host's configuration or key itself: it asks for
// each change through configEdited, saveAPIKeyRequested and clearAPIKeyRequested, and shows
// what the host hands back in.
class VexaAIUnifiedSettingsUIState : public VexaLanguageAwareUIState {
    Q_OBJECT
    QML_ELEMENT
    // The host's configuration: a provider's raw value ("ollamaLocal", "openAI",
    // "trelvinCredits"), the full chat address and the model.
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY inputsChanged)
    Q_PROPERTY(QString endpointURL READ endpointURL WRITE setEndpointURL NOTIFY inputsChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY inputsChanged)
    Q_PROPERTY(bool hasSavedAPIKey READ hasSavedAPIKey WRITE setHasSavedAPIKey NOTIFY inputsChanged)
    Q_PROPERTY(bool offersClearAPIKey READ offersClearAPIKey WRITE setOffersClearAPIKey NOTIFY
                   inputsChanged)
    // A language code; empty follows the interface language at each build.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    Q_PROPERTY(VexaCreditsAccountStore* creditsStore READ creditsStore WRITE setCreditsStore NOTIFY
                   inputsChanged)
    Q_PROPERTY(VexaAIModelCatalogStore* catalogStore READ catalogStore WRITE setCatalogStore NOTIFY
                   inputsChanged)

    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    // A category's raw value: "all", "trelvin", ...
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY
                   selectedCategoryChanged)
    Q_PROPERTY(QString apiKeyInput READ apiKeyInput WRITE setAPIKeyInput NOTIFY apiKeyInputChanged)
    // What the key field holds: one mask character per typed one, never the key, which
    // accessibility clients would read whatever the field's echo mode.
    Q_PROPERTY(QString apiKeyMask READ apiKeyMask NOTIFY apiKeyInputChanged)
    // Empty while there is none.
    Q_PROPERTY(QString apiKeyFeedback READ apiKeyFeedback NOTIFY apiKeyFeedbackChanged)

    Q_PROPERTY(QString resolvedLanguage READ resolvedLanguage NOTIFY changed)
    Q_PROPERTY(VexaAIUnifiedTextsItem texts READ texts NOTIFY changed)
    Q_PROPERTY(VexaRecordListModel* providerTiles READ providerTiles CONSTANT)
    Q_PROPERTY(VexaAIKeyAreaItem keyArea READ keyArea NOTIFY changed)
    Q_PROPERTY(VexaAIAccountRowItem accountRow READ accountRow NOTIFY changed)
    Q_PROPERTY(QString catalogSubtitle READ catalogSubtitle NOTIFY changed)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY changed)
    Q_PROPERTY(VexaRecordListModel* filterChips READ filterChips CONSTANT)
    // Rows of aiModelRow values: the built rows that pass the chip and the search.
    Q_PROPERTY(VexaRecordListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString endpointPlaceholder READ endpointPlaceholder NOTIFY changed)
    Q_PROPERTY(QString modelPlaceholder READ modelPlaceholder NOTIFY changed)
    // Why the last row pressed changed nothing; empty when it did.
    Q_PROPERTY(QString endpointNotice READ endpointNotice NOTIFY endpointPromptChanged)
    // The question before a row sends the saved key to a new address; empty when none waits.
    Q_PROPERTY(QString pendingQuestion READ pendingQuestion NOTIFY endpointPromptChanged)

public:
    explicit VexaAIUnifiedSettingsUIState(QObject* parent = nullptr);
    ~VexaAIUnifiedSettingsUIState() override;

    QString provider() const;
    void setProvider(const QString& raw);
    QString endpointURL() const;
    void setEndpointURL(const QString& url);
    QString model() const;
    void setModel(const QString& model);
    const VexaAIConfig& config() const { return config_; }
    bool hasSavedAPIKey() const { return hasSavedAPIKey_; }
    void setHasSavedAPIKey(bool saved);
    bool offersClearAPIKey() const { return offersClearAPIKey_; }
    void setOffersClearAPIKey(bool offers);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    VexaCreditsAccountStore* creditsStore() const { return creditsStore_; }
    void setCreditsStore(VexaCreditsAccountStore* store);
    VexaAIModelCatalogStore* catalogStore() const { return catalogStore_; }
    void setCatalogStore(VexaAIModelCatalogStore* store);

    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    QString selectedCategory() const;
    // An unknown raw value changes nothing.
    void setSelectedCategory(const QString& raw);
    QString apiKeyInput() const { return apiKeyInput_; }
    void setAPIKeyInput(const QString& input);
    QString apiKeyFeedback() const { return apiKeyFeedback_; }
    QString apiKeyMask() const;

    QString resolvedLanguage() const { return shown_.language; }
    VexaAIUnifiedTextsItem texts() const { return shown_.texts; }
    VexaRecordListModel* providerTiles() { return &providerTiles_; }
    VexaAIKeyAreaItem keyArea() const { return shown_.keyArea; }
    VexaAIAccountRowItem accountRow() const { return shown_.accountRow; }
    QString catalogSubtitle() const { return shown_.catalogSubtitle; }
    bool isSyncing() const { return shown_.isSyncing; }
    VexaRecordListModel* filterChips() { return &filterChips_; }
    VexaRecordListModel* rows() { return &rows_; }
    QString endpointPlaceholder() const { return shown_.endpointPlaceholder; }
    QString modelPlaceholder() const { return shown_.modelPlaceholder; }
    QString endpointNotice() const { return endpointNotice_; }
    QString pendingQuestion() const { return pendingQuestion_; }

    // The card came on screen: the account is reloaded when stale, then the catalog refreshed
    // without force, with local discovery. Nothing is polled afterwards.
    Q_INVOKABLE void appear();
    // Resets endpoint and model to the provider's own, removes the feedback line and moves the
    // chip to the provider's models.
    Q_INVOKABLE void selectProvider(const QString& raw);
    // A key of only blanks does nothing; otherwise the trimmed key goes to the host.
    // One edit of the key field: its text and cursor after the edit. The field goes back to the
    // mask after every edit.
    Q_INVOKABLE void editAPIKey(const QString& shown, int cursor);
    Q_INVOKABLE void saveAPIKey();
    Q_INVOKABLE void clearAPIKey();
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void updateCatalog();
    // The shown row at `index` becomes the host's configuration, unless it would carry the
    // host's saved key over plain http across the network (refused, with endpointNotice) or to
    // another origin (asked first, with pendingQuestion).
    Q_INVOKABLE void applyRow(int index);
    Q_INVOKABLE void confirmPendingRow();
    Q_INVOKABLE void cancelPendingRow();
    // The manual fields: each edit goes to the host as typed, the rest of the configuration kept.
    Q_INVOKABLE void editEndpoint(const QString& text);
    Q_INVOKABLE void editModel(const QString& text);

signals:
    void inputsChanged();
    void searchQueryChanged();
    void selectedCategoryChanged();
    void apiKeyInputChanged();
    void apiKeyFeedbackChanged();
    void endpointPromptChanged();
    void changed();
    // The card's requests to its host.
    void configEdited(const QString& provider, const QString& endpointURL, const QString& model);
    void saveAPIKeyRequested(const QString& key);
    void clearAPIKeyRequested();

private:
    struct Presentation {
        QString language;
        VexaAIUnifiedTextsItem texts;
        VexaAIKeyAreaItem keyArea;
        VexaAIAccountRowItem accountRow;
        QString catalogSubtitle;
        bool isSyncing = false;
        QString endpointPlaceholder, modelPlaceholder;
        bool operator==(const Presentation&) const = default;
    };

    VexaLanguage shownLanguage() const;
    // The store's catalog; an empty one without a store.
    const VexaAIModelCatalogDocument& document() const;
    void update();
    void edit(const VexaAIConfig& config);
    void setFeedback(const QString& feedback);
    void setEndpointPrompt(const QString& notice, const QString& question);

    VexaAIConfig config_ = VexaAIConfig::make(VexaAIProvider::ollamaLocal);
    bool hasSavedAPIKey_ = false;
    bool offersClearAPIKey_ = false;
    QString language_;
    QPointer<VexaCreditsAccountStore> creditsStore_;
    QPointer<VexaAIModelCatalogStore> catalogStore_;
    QString searchQuery_;
    VexaAIModelFilterCategory selectedCategory_ = VexaAIModelFilterCategory::all;
    QString apiKeyInput_;
    QString apiKeyFeedback_;
    QString endpointNotice_;
    QString pendingQuestion_;
    std::optional<VexaAIConfig> pendingConfig_;
    // The rows shown, in the list's order, for applyRow.
    std::vector<VexaUnifiedModelRowItem> shownRows_;
    Presentation shown_;
    QMetaObject::Connection appearStep_;
    VexaRecordListModel providerTiles_{this};
    VexaRecordListModel filterChips_{this};
    VexaRecordListModel rows_{this};
};
