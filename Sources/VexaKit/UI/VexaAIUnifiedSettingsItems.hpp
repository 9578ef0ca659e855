// What the unified AI settings card shows, as QML reads it: one value type per tile, chip, model
// row, badge and block, made from the card's rules in the card's language.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <vector>

#include "VexaKit/UI/VexaAIUnifiedSettingsRules.hpp"
#include "VexaKit/UI/VexaUnifiedCatalogBuilder.hpp"

// A gadget has properties but no change signals, so QML sees a change only when it is handed a new
// value. Altering a field of a copy does not reach the card; the state object builds the tiles
// anew in update().
class VexaAIProviderTileItem {
    Q_GADGET
    QML_VALUE_TYPE(aiProviderTile)
    // The provider's raw value: "ollamaLocal", "openAI" or "trelvinCredits".
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(bool isSelected MEMBER isSelected)

public:
    VexaAIProviderTileItem() = default;
    explicit VexaAIProviderTileItem(const vexa_ai_settings::ProviderTile& tile);
    QString provider, title, subtitle, symbol;
    // The start value matters: without it a default-made tile would hold an undefined bool, and
    // comparing two of them would read it.
    bool isSelected = false;
    // Compares the members in turn, so a field added later takes part without further work.
    bool operator==(const VexaAIProviderTileItem&) const = default;
};

class VexaAIKeyAreaItem {
    Q_GADGET
    QML_VALUE_TYPE(aiKeyArea)
    Q_PROPERTY(QString heading MEMBER heading)
    // Empty without a saved key.
    Q_PROPERTY(QString savedLabel MEMBER savedLabel)
    Q_PROPERTY(QString placeholder MEMBER placeholder)
    Q_PROPERTY(bool canSave MEMBER canSave)
    Q_PROPERTY(bool showsClear MEMBER showsClear)

public:
    // The state object makes an empty presentation first and assigns this block afterwards, so a
    // state without data has to exist.
    VexaAIKeyAreaItem() = default;
    explicit VexaAIKeyAreaItem(const vexa_ai_settings::KeyArea& area);
    QString heading, savedLabel, placeholder;
    // Both flags start as false, so a block that has not been filled yet offers neither saving nor
    // clearing.
    bool canSave = false;
    bool showsClear = false;
    bool operator==(const VexaAIKeyAreaItem&) const = default;
};

// Symbol and tone arrive as ready strings from the rules, unlike a badge, whose tone is an enum
// there and is turned into its name on the way in.
class VexaAIAccountRowItem {
    Q_GADGET
    QML_VALUE_TYPE(aiAccountRow)
    Q_PROPERTY(QString symbol MEMBER symbol)
    // "success" or "accent".
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString text MEMBER text)

public:
    VexaAIAccountRowItem() = default;
    explicit VexaAIAccountRowItem(const vexa_ai_settings::AccountRow& row);
    QString symbol, tone, text;
    bool operator==(const VexaAIAccountRowItem&) const = default;
};

// Has to be declared before the model row, which keeps lists of badges by value and compares them.
class VexaAIBadgeItem {
    Q_GADGET
    QML_VALUE_TYPE(aiBadge)
    Q_PROPERTY(QString text MEMBER text)
    // "success", "warning", "danger", "secondary" or "accent".
    Q_PROPERTY(QString tone MEMBER tone)

public:
    VexaAIBadgeItem() = default;
    explicit VexaAIBadgeItem(const vexa_ai_settings::Badge& badge);
    QString text, tone;
    bool operator==(const VexaAIBadgeItem&) const = default;
};

namespace vexa_qt {
QList<VexaAIBadgeItem> badgeItems(const std::vector<vexa_ai_settings::Badge>& badges);
}

// Has no converting constructor because the rules have no matching struct: update() fills the
// fields directly from each filter category, its title and the current selection.
class VexaAIFilterChipItem {
    Q_GADGET
    QML_VALUE_TYPE(aiFilterChip)
    // The category's raw value.
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool isSelected MEMBER isSelected)

public:
    QString value, title;
    bool isSelected = false;
    bool operator==(const VexaAIFilterChipItem&) const = default;
};

// One model row of a catalog list.
class VexaAIModelRowViewItem {
    Q_GADGET
    QML_VALUE_TYPE(aiModelRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString apiModelId MEMBER apiModelId)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString vendor MEMBER vendor)
    // Empty: the row has no summary line.
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(bool isSelected MEMBER isSelected)
    Q_PROPERTY(QList<VexaAIBadgeItem> nameBadges MEMBER nameBadges)
    Q_PROPERTY(QList<VexaAIBadgeItem> detailBadges MEMBER detailBadges)

public:
    VexaAIModelRowViewItem() = default;
    // `selected` is fixed when the row is built. When the configured model changes, the row must
    // be built again, which update() does.
    VexaAIModelRowViewItem(const VexaUnifiedModelRowItem& row, bool selected,
                           VexaLanguage language);
    // Both ids are kept because they can differ: id is the key of the list row, while apiModelId
    // is what most configurations made from a row carry as the model.
    QString id, apiModelId, displayName, vendor, summary;
    bool isSelected = false;
    // The badges are held as finished texts in one language, so a language change also calls for
    // new rows.
    QList<VexaAIBadgeItem> nameBadges, detailBadges;
    bool operator==(const VexaAIModelRowViewItem&) const = default;
};

// A new fixed text needs five matching edits: the field in the rules' Texts, its wording in
// texts(), and here the property, the member and the constructor's initialiser. If the last is
// forgotten, the code still compiles and the text stays empty.
class VexaAIUnifiedTextsItem {
    Q_GADGET
    QML_VALUE_TYPE(aiUnifiedTexts)
    Q_PROPERTY(QString providerHeader MEMBER providerHeader)
    Q_PROPERTY(QString connectVexaLumo MEMBER connectVexaLumo)
    Q_PROPERTY(QString saveKey MEMBER saveKey)
    Q_PROPERTY(QString clearKey MEMBER clearKey)
    Q_PROPERTY(QString catalogTitle MEMBER catalogTitle)
    Q_PROPERTY(QString updateCatalog MEMBER updateCatalog)
    Q_PROPERTY(QString searchPlaceholder MEMBER searchPlaceholder)
    Q_PROPERTY(QString clearSearch MEMBER clearSearch)
    Q_PROPERTY(QString emptyList MEMBER emptyList)
    Q_PROPERTY(QString manualTitle MEMBER manualTitle)
    Q_PROPERTY(QString endpointLabel MEMBER endpointLabel)
    Q_PROPERTY(QString modelLabel MEMBER modelLabel)
    Q_PROPERTY(QString filterChips MEMBER filterChips)
    Q_PROPERTY(QString switchModel MEMBER switchModel)
    Q_PROPERTY(QString cancel MEMBER cancel)

public:
    VexaAIUnifiedTextsItem() = default;
    explicit VexaAIUnifiedTextsItem(const vexa_ai_settings::Texts& texts);
    QString providerHeader, connectVexaLumo, saveKey, clearKey, catalogTitle, updateCatalog,
        searchPlaceholder, clearSearch, emptyList, manualTitle, endpointLabel, modelLabel,
        filterChips, switchModel, cancel;
    bool operator==(const VexaAIUnifiedTextsItem&) const = default;
};
