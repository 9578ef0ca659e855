// The QML adapter of the models hub: `LumoModelsHub { models: LumoStudio.models;
// settings: LumoStudio.settings }` holds the catalog
// card's transient input (custom tag, context length, search text, category), so it starts over
// each time the workspace is made, and publishes what the three cards show, in the settings'
// language, kept up to date from the view model. Its rows are list models that report changes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "LumoModelsHubRules.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"

// Tones are "success", "warning", "danger", "muted" or "accent".
class LumoRuntimeChipItem {
    // Gives a plain value class properties without making it a QObject. The properties read the
    // fields directly and have no change signal, so a changed item has to be published as a new
    // value.
    Q_GADGET
    QML_VALUE_TYPE(runtimeChip)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool isInstalled MEMBER isInstalled)
    Q_PROPERTY(QString toolTip MEMBER toolTip)

public:
    LumoRuntimeChipItem() = default;
    explicit LumoRuntimeChipItem(const lumo_models_hub::RuntimeChip& chip);
    QString name;
    // Needs a value here, because the default constructor would otherwise leave the bool
    // undefined.
    bool isInstalled = false;
    QString toolTip;
    // Compares field by field, so a field added later takes part without further work.
    bool operator==(const LumoRuntimeChipItem&) const = default;
};

// One row of the installed models card, flattened to strings and flags that QML can bind to. The
// rules' row also has an id, which is not carried over.
class LumoInstalledModelItem {
    Q_GADGET
    QML_VALUE_TYPE(installedModel)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QStringList details MEMBER details)
    Q_PROPERTY(bool isLoaded MEMBER isLoaded)
    Q_PROPERTY(QString loadToolTip MEMBER loadToolTip)
    Q_PROPERTY(QString verdictText MEMBER verdictText)
    Q_PROPERTY(QString verdictTone MEMBER verdictTone)
    Q_PROPERTY(bool isActive MEMBER isActive)
    Q_PROPERTY(bool canDelete MEMBER canDelete)

public:
    LumoInstalledModelItem() = default;
    explicit LumoInstalledModelItem(const lumo_models_hub::InstalledRow& row);
    QString name;
    // Holds up to three entries, as facts the model does not state are left out. A position
    // therefore has no fixed meaning: the first entry may be a size or a quantization.
    QStringList details;
    bool isLoaded = false;
    // verdictText is translated, while verdictTone is one of the fixed tone names and does not
    // depend on the language.
    QString loadToolTip, verdictText, verdictTone;
    // True when the row's name equals the selected model in the settings.
    bool isActive = false;
    // True for models of the Ollama provider, the kind that deleteModel() deals with.
    bool canDelete = false;
    bool operator==(const LumoInstalledModelItem&) const = default;
};

// One card of the catalog, for an entry that passed the current search and category. Verdict and
// estimate belong to the context length chosen when the card was built.
class LumoCatalogCardItem {
    Q_GADGET
    QML_VALUE_TYPE(catalogCard)
    Q_PROPERTY(QString entryID MEMBER entryID)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QString verdictText MEMBER verdictText)
    Q_PROPERTY(QString verdictTone MEMBER verdictTone)
    Q_PROPERTY(QString estimateText MEMBER estimateText)
    Q_PROPERTY(QString ollamaTag MEMBER ollamaTag)
    Q_PROPERTY(bool isInstalled MEMBER isInstalled)
    Q_PROPERTY(bool isActive MEMBER isActive)

public:
    LumoCatalogCardItem() = default;
    explicit LumoCatalogCardItem(const lumo_models_hub::CatalogCard& card);
    // ollamaTag is the bare tag, while subtitle already has it joined with the parameter label and
    // the quantization, so only the former suits an action.
    QString entryID, displayName, subtitle, summary, verdictText, verdictTone, estimateText,
        ollamaTag;
    bool isInstalled = false;
    // Implies isInstalled: the rules do not mark a card active unless its model was discovered.
    bool isActive = false;
    bool operator==(const LumoCatalogCardItem&) const = default;
};

// One category chip. The chips are built again on each update, so isSelected follows the hub's
// selectedCategory.
class LumoCatalogCategoryItem {
    Q_GADGET
    QML_VALUE_TYPE(catalogCategory)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool isSelected MEMBER isSelected)

public:
    LumoCatalogCategoryItem() = default;
    explicit LumoCatalogCategoryItem(const lumo_models_hub::CategoryChip& chip);
    // value is the untranslated raw value that setSelectedCategory() understands; title is the
    // translated label.
    QString value, title;
    bool isSelected = false;
    bool operator==(const LumoCatalogCategoryItem&) const = default;
};

// Every fixed text of the hub in the settings' language.
class LumoModelsHubTextsItem {
    // Sent to QML as one value behind the hub's texts property, so a change of language replaces
    // the whole set with a single signal.
    Q_GADGET
    QML_VALUE_TYPE(modelsHubTexts)
    Q_PROPERTY(QString memoryTitle MEMBER memoryTitle)
    Q_PROPERTY(QString rodeDOZPill MEMBER rodeDOZPill)
    Q_PROPERTY(QString refresh MEMBER refresh)
    Q_PROPERTY(QString usedLegend MEMBER usedLegend)
    Q_PROPERTY(QString budgetLegend MEMBER budgetLegend)
    Q_PROPERTY(QString availableLegend MEMBER availableLegend)
    Q_PROPERTY(QString totalLabel MEMBER totalLabel)
    Q_PROPERTY(QString usedLabel MEMBER usedLabel)
    Q_PROPERTY(QString budgetLabel MEMBER budgetLabel)
    Q_PROPERTY(QString swapLabel MEMBER swapLabel)
    Q_PROPERTY(QString gpuLabel MEMBER gpuLabel)
    Q_PROPERTY(QString runtimesLabel MEMBER runtimesLabel)
    Q_PROPERTY(QString connected MEMBER connected)
    Q_PROPERTY(QString offline MEMBER offline)
    Q_PROPERTY(QString active MEMBER active)
    Q_PROPERTY(QString select MEMBER select)
    Q_PROPERTY(QString deleteToolTip MEMBER deleteToolTip)
    Q_PROPERTY(QString catalogTitle MEMBER catalogTitle)
    Q_PROPERTY(QString contextLabel MEMBER contextLabel)
    Q_PROPERTY(QString customTagPlaceholder MEMBER customTagPlaceholder)
    Q_PROPERTY(QString pullTag MEMBER pullTag)
    Q_PROPERTY(QString cancel MEMBER cancel)
    Q_PROPERTY(QString searchPlaceholder MEMBER searchPlaceholder)
    Q_PROPERTY(QString catalogEmpty MEMBER catalogEmpty)
    Q_PROPERTY(QString useModel MEMBER useModel)
    Q_PROPERTY(QString pull MEMBER pull)

public:
    // Lets Presentation begin with empty texts before models and settings are both known.
    LumoModelsHubTextsItem() = default;
    explicit LumoModelsHubTextsItem(const lumo_models_hub::Texts& texts);
    // The names match those in the rules' Texts, and the constructor copies them one by one.
    QString memoryTitle, rodeDOZPill, refresh, usedLegend, budgetLegend, availableLegend,
        totalLabel, usedLabel, budgetLabel, swapLabel, gpuLabel, runtimesLabel;
    QString connected, offline, active, select, deleteToolTip;
    QString catalogTitle, contextLabel, customTagPlaceholder, pullTag, cancel, searchPlaceholder,
        catalogEmpty, useModel, pull;
    // Used by the comparison of Presentation: after a change of language the differing texts alone
    // are enough to make the hub emit changed.
    bool operator==(const LumoModelsHubTextsItem&) const = default;
};

// Keeps three kinds of state apart: the attached objects, the user's input, and the last published
// picture. Each kind has its own notification, and input or attached objects affect the picture
// solely through update().
class LumoModelsHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY modelsChanged)
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY settingsChanged)

    // The catalog card's input; each starts over with the workspace.
    Q_PROPERTY(QString customPullTag READ customPullTag WRITE setCustomPullTag NOTIFY inputChanged)
    Q_PROPERTY(int selectedContextLength READ selectedContextLength WRITE setSelectedContextLength
                   NOTIFY inputChanged)
    Q_PROPERTY(QString catalogSearchQuery READ catalogSearchQuery WRITE setCatalogSearchQuery NOTIFY
                   inputChanged)
    // A category's raw value: "all", "general", ...
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY
                   inputChanged)

    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(LumoModelsHubTextsItem texts READ texts NOTIFY changed)

    // The memory card.
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY changed)
    Q_PROPERTY(double budgetFraction READ budgetFraction NOTIFY changed)
    Q_PROPERTY(QString pressureTone READ pressureTone NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString budgetText READ budgetText NOTIFY changed)
    Q_PROPERTY(QString swapText READ swapText NOTIFY changed)
    // Empty while not reported.
    Q_PROPERTY(QString gpuText READ gpuText NOTIFY changed)
    Q_PROPERTY(QString temperatureText READ temperatureText NOTIFY changed)
    Q_PROPERTY(bool showsRodeDOZ READ showsRodeDOZ NOTIFY changed)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(VexaRecordListModel* runtimeChips READ runtimeChips CONSTANT)

    // The installed models card.
    Q_PROPERTY(QString installedHeader READ installedHeader NOTIFY changed)
    Q_PROPERTY(bool endpointReachable READ endpointReachable NOTIFY changed)
    Q_PROPERTY(QString installedEmptyText READ installedEmptyText NOTIFY changed)
    Q_PROPERTY(VexaRecordListModel* installedModels READ installedModels CONSTANT)

    // The catalog card.
    Q_PROPERTY(QVariantList contextOptions READ contextOptions CONSTANT)
    Q_PROPERTY(bool canPullTag READ canPullTag NOTIFY changed)
    Q_PROPERTY(bool isPulling READ isPulling NOTIFY changed)
    Q_PROPERTY(bool showsPullBlock READ showsPullBlock NOTIFY changed)
    Q_PROPERTY(QString pullCommandText READ pullCommandText NOTIFY changed)
    Q_PROPERTY(QString pullStatus READ pullStatus NOTIFY changed)
    // Empty while the runtime gave no size.
    Q_PROPERTY(QString pullBytesText READ pullBytesText NOTIFY changed)
    Q_PROPERTY(double pullFraction READ pullFraction NOTIFY changed)
    Q_PROPERTY(VexaRecordListModel* categories READ categories CONSTANT)
    Q_PROPERTY(VexaRecordListModel* catalogCards READ catalogCards CONSTANT)

public:
    // Shows nothing yet after construction. models and settings come later as properties, in
    // either order, and the picture fills in once both are there.
    explicit LumoModelsHub(QObject* parent = nullptr);

    // Not owned by the hub, and null again once the object has been destroyed.
    LumoStudioModels* models() const { return models_; }
    // Also takes a fresh memory picture, off the main thread: the hub is being shown.
    void setModels(LumoStudioModels* models);
    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);

    // The text exactly as typed. Trimming happens when it is used, so the field does not change
    // under the user's cursor.
    QString customPullTag() const { return customPullTag_; }
    void setCustomPullTag(const QString& tag);
    int selectedContextLength() const { return selectedContextLength_; }
    void setSelectedContextLength(int tokens);
    QString catalogSearchQuery() const { return catalogSearchQuery_; }
    void setCatalogSearchQuery(const QString& query);
    // Turns the stored enum back into its raw value, the same form the setter takes.
    QString selectedCategory() const;
    // An unknown raw value changes nothing.
    void setSelectedCategory(const QString& raw);

    // This getter and the plain ones after it read the last published picture, so they agree with
    // one another and do no work of their own.
    QString language() const { return shown_.language; }
    LumoModelsHubTextsItem texts() const { return shown_.texts; }
    double usedFraction() const { return shown_.usedFraction; }
    double budgetFraction() const { return shown_.budgetFraction; }
    QString pressureTone() const { return shown_.pressureTone; }
    QString totalText() const { return shown_.totalText; }
    QString usedText() const { return shown_.usedText; }
    QString budgetText() const { return shown_.budgetText; }
    QString swapText() const { return shown_.swapText; }
    QString gpuText() const { return shown_.gpuText; }
    QString temperatureText() const { return shown_.temperatureText; }
    bool showsRodeDOZ() const { return shown_.showsRodeDOZ; }
    bool isRefreshing() const { return shown_.isRefreshing; }
    // Hands out the address of a member, so the pointer stays the same for the hub's lifetime and
    // the property can be CONSTANT; only the rows change. The list model belongs to the hub and
    // must not be deleted by the caller.
    VexaRecordListModel* runtimeChips() { return &runtimeChips_; }
    QString installedHeader() const { return shown_.installedHeader; }
    bool endpointReachable() const { return shown_.endpointReachable; }
    QString installedEmptyText() const { return shown_.installedEmptyText; }
    VexaRecordListModel* installedModels() { return &installedModels_; }
    // Built from a fixed list with titles that need no translation, which is why the property can
    // be CONSTANT.
    QVariantList contextOptions() const;
    // True when no pull is running and the typed tag is not blank. It depends on both the input
    // and the view model, so it is published with changed, not with inputChanged.
    bool canPullTag() const { return shown_.canPullTag; }
    bool isPulling() const { return shown_.isPulling; }
    bool showsPullBlock() const { return shown_.showsPullBlock; }
    QString pullCommandText() const { return shown_.pullCommandText; }
    QString pullStatus() const { return shown_.pullStatus; }
    QString pullBytesText() const { return shown_.pullBytesText; }
    // Stays 0 while no pull block is shown.
    double pullFraction() const { return shown_.pullFraction; }
    VexaRecordListModel* categories() { return &categories_; }
    VexaRecordListModel* catalogCards() { return &catalogCards_; }

    // Where the dashed budget marker stands on a bar `width` wide. The fraction is an argument
    // so that a QML binding follows it as well as the width.
    Q_INVOKABLE double budgetMarkerX(double width, double budgetFraction) const;
    // Reloads the model list (and with it the memory picture), with its toast.
    Q_INVOKABLE void refresh();
    // Pulls the custom tag, trimmed, and empties the field; a blank tag does nothing.
    Q_INVOKABLE void pullCustomTag();
    // Passes the tag on as given, without trimming it, and leaves the custom tag field alone.
    Q_INVOKABLE void pull(const QString& ollamaTag);
    Q_INVOKABLE void cancelPull();
    // The hub keeps no selection itself. The active mark moves when the settings report a new
    // selected model and update() runs.
    Q_INVOKABLE void selectModel(const QString& name);
    // Meant for rows whose canDelete is true, as the call ends in the view model's Ollama
    // deletion.
    Q_INVOKABLE void deleteModel(const QString& name);

signals:
    void modelsChanged();
    void settingsChanged();
    // Shared by the four input properties, and also the trigger for update() through the
    // constructor's connection.
    void inputChanged();
    // Stands for all the values in Presentation at once. The row lists report their own changes.
    void changed();

private:
    // Gathers the published values in one record, so a single comparison decides whether QML is
    // told. The initial values here are what the hub shows while models or settings are missing.
    struct Presentation {
        QString language;
        LumoModelsHubTextsItem texts;
        // Compared exactly like the other fields, so even a tiny shift of a fraction counts as a
        // change.
        double usedFraction = 0;
        double budgetFraction = 0;
        QString pressureTone;
        QString totalText, usedText, budgetText, swapText, gpuText, temperatureText;
        bool showsRodeDOZ = false;
        bool isRefreshing = false;
        QString installedHeader;
        bool endpointReachable = false;
        QString installedEmptyText;
        bool canPullTag = false;
        bool isPulling = false;
        bool showsPullBlock = false;
        QString pullCommandText, pullStatus, pullBytesText;
        double pullFraction = 0;
        // Being defaulted, it covers new fields on its own; a handwritten version that forgot one
        // would leave QML with an old value.
        bool operator==(const Presentation&) const = default;
    };

    // The one place that writes shown_. It is cheap to call too often, in terms of signals,
    // because an equal result is not announced.
    void update();

    // QPointer turns null when the object is destroyed elsewhere, so each use checks it first
    // instead of following a dangling pointer.
    QPointer<LumoStudioModels> models_;
    QPointer<LumoStudioSettings> settings_;
    QString customPullTag_;
    int selectedContextLength_ = lumo_models_hub::kDefaultContextLength;
    QString catalogSearchQuery_;
    // Held as an enum, so a value that is not a known category cannot get in through the string
    // property.
    lumo_models_hub::CatalogCategory selectedCategory_ = lumo_models_hub::CatalogCategory::all;
    Presentation shown_;
    // The lists are members and children of the hub at once. Members are destroyed before the
    // QObject base cleans up its children, and each takes itself off the child list then, so none
    // is deleted twice.
    VexaRecordListModel runtimeChips_{this};
    VexaRecordListModel installedModels_{this};
    VexaRecordListModel categories_{this};
    VexaRecordListModel catalogCards_{this};
};
