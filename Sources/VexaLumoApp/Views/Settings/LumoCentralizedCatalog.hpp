// The QML adapter of the settings sheet's model catalog card: `LumoCentralizedCatalog { settings:
// LumoStudio.settings; models: LumoStudio.models; catalogStore: VexaAIModelCatalogStore }`
// holds the card's search text and filter,
// made with the card, and publishes its rows, chips and texts in the settings' language, kept up
// to date from the store and the settings. Its rows are list models that report changes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "LumoCentralizedCatalogRules.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"

class LumoCentralizedCatalogTextsItem {
    Q_GADGET
    QML_VALUE_TYPE(centralizedCatalogTexts)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString syncButton MEMBER syncButton)
    Q_PROPERTY(QString searchPlaceholder MEMBER searchPlaceholder)
    Q_PROPERTY(QString emptyList MEMBER emptyList)
    Q_PROPERTY(QString filterChips MEMBER filterChips)
    Q_PROPERTY(QString switchModel MEMBER switchModel)
    Q_PROPERTY(QString cancel MEMBER cancel)

public:
    LumoCentralizedCatalogTextsItem() = default;
    explicit LumoCentralizedCatalogTextsItem(const lumo_catalog::Texts& texts);
    QString title, syncButton, searchPlaceholder, emptyList, filterChips, switchModel, cancel;
    bool operator==(const LumoCentralizedCatalogTextsItem&) const = default;
};

class LumoCentralizedCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The settings give the language and the selection, and tell the toast; a row activates on
    // the models.
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY inputsChanged)
    Q_PROPERTY(VexaAIModelCatalogStore* catalogStore READ catalogStore WRITE setCatalogStore NOTIFY
                   inputsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    // A filter's raw value: "all", "trelvin", ...
    Q_PROPERTY(QString selectedFilter READ selectedFilter WRITE setSelectedFilter NOTIFY
                   selectedFilterChanged)

    Q_PROPERTY(LumoCentralizedCatalogTextsItem texts READ texts NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY changed)
    Q_PROPERTY(VexaRecordListModel* filterChips READ filterChips CONSTANT)
    // Rows of aiModelRow values: the rows that pass the filter and the search.
    Q_PROPERTY(VexaRecordListModel* rows READ rows CONSTANT)
    // The question before a row sends the stored key to a new address; empty when none waits.
    Q_PROPERTY(QString pendingQuestion READ pendingQuestion NOTIFY pendingQuestionChanged)

public:
    explicit LumoCentralizedCatalog(QObject* parent = nullptr);

    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);
    LumoStudioModels* models() const { return models_; }
    void setModels(LumoStudioModels* models);
    VexaAIModelCatalogStore* catalogStore() const { return catalogStore_; }
    void setCatalogStore(VexaAIModelCatalogStore* store);
    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    QString selectedFilter() const;
    // An unknown raw value changes nothing.
    void setSelectedFilter(const QString& raw);

    LumoCentralizedCatalogTextsItem texts() const { return shown_.texts; }
    QString subtitle() const { return shown_.subtitle; }
    bool isSyncing() const { return shown_.isSyncing; }
    VexaRecordListModel* filterChips() { return &filterChips_; }
    VexaRecordListModel* rows() { return &rows_; }
    QString pendingQuestion() const { return pendingQuestion_; }

    // The card came on screen: a refresh without force, with local discovery; a fetch that was
    // due and failed is logged.
    Q_INVOKABLE void appear();
    // A forced refresh with discovery; its end shows the count when the catalog address
    // answered, else an error toast.
    Q_INVOKABLE void sync();
    // Makes the shown row at `index` active through the view model, unless that would carry the
    // stored key over plain http across the network (an error toast) or to another origin (asked
    // first, with pendingQuestion).
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE void confirmPendingActivation();
    Q_INVOKABLE void cancelPendingActivation();

signals:
    void inputsChanged();
    void searchQueryChanged();
    void selectedFilterChanged();
    void pendingQuestionChanged();
    void changed();

private:
    struct Presentation {
        LumoCentralizedCatalogTextsItem texts;
        QString subtitle;
        bool isSyncing = false;
        bool operator==(const Presentation&) const = default;
    };

    VexaLanguage language() const;
    // The store's catalog; an empty one without a store.
    const VexaAIModelCatalogDocument& document() const;
    void update();
    void refreshFinished(bool catalogChecked, const QString& failure);
    void setPending(std::optional<lumo_catalog::Activation> activation, const QString& question);
    // Once the keyring said whether the provider holds a key: the endpoint override judged.
    void runUnlessKeyUnsafe(const lumo_catalog::Activation& next, bool hasSavedKey);
    void run(const lumo_catalog::Activation& activation);

    QPointer<LumoStudioSettings> settings_;
    QPointer<LumoStudioModels> models_;
    QPointer<VexaAIModelCatalogStore> catalogStore_;
    QString searchQuery_;
    LumoCentralCatalogFilter selectedFilter_ = LumoCentralCatalogFilter::all;
    // The refresh this card started and runs: its appearance's, whose failure is logged, or
    // the forced sync, whose end also shows a toast.
    enum class Awaiting { none, appearance, sync };
    Awaiting awaiting_ = Awaiting::none;
    std::optional<lumo_catalog::Activation> pending_;
    QString pendingQuestion_;
    std::vector<lumo_catalog::CatalogRow> shownRows_;
    Presentation shown_;
    VexaRecordListModel filterChips_{this};
    VexaRecordListModel rows_{this};
};
