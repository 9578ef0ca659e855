/*
 * Turns the plain results of the card's rules into the value types that QML reads. The
 * constructors copy field by field: strings become QString through text(), and enum values become
 * their text names first. A model row also works out its own badges, which pass through
 * badgeItems() to become QML values. Nothing is filtered or decided here beyond that, so wording
 * and conditions belong in the rules.
 */
#include "VexaKit/UI/VexaAIUnifiedSettingsItems.hpp"

#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

using vexa_qt::badgeItems;
using vexa_qt::text;

// Keeps the order of the rules, which is the order the badges appear in; an empty vector gives an
// empty list.
QList<VexaAIBadgeItem> vexa_qt::badgeItems(const std::vector<vexa_ai_settings::Badge>& badges) {
    QList<VexaAIBadgeItem> items;
    for (const vexa_ai_settings::Badge& badge : badges) items.append(VexaAIBadgeItem(badge));
    return items;
}

VexaAIProviderTileItem::VexaAIProviderTileItem(const vexa_ai_settings::ProviderTile& tile)
    : provider(text(toRaw(tile.provider))),
      title(text(tile.title)),
      subtitle(text(tile.subtitle)),
      symbol(text(tile.symbol)),
      isSelected(tile.isSelected) {}

// An absent saved label becomes an empty string, since the QML property is a plain QString and
// cannot be absent.
VexaAIKeyAreaItem::VexaAIKeyAreaItem(const vexa_ai_settings::KeyArea& area)
    : heading(text(area.heading)),
      savedLabel(text(area.savedLabel.value_or(""))),
      placeholder(text(area.placeholder)),
      canSave(area.canSave),
      showsClear(area.showsClear) {}

// The member named text hides the text() function inside this class, so the conversion has to be
// called by its full name.
VexaAIAccountRowItem::VexaAIAccountRowItem(const vexa_ai_settings::AccountRow& row)
    : symbol(vexa_qt::text(row.symbol)),
      tone(vexa_qt::text(row.tone)),
      text(vexa_qt::text(row.text)) {}

VexaAIBadgeItem::VexaAIBadgeItem(const vexa_ai_settings::Badge& badge)
    : text(vexa_qt::text(badge.text)), tone(vexa_qt::text(toneName(badge.tone))) {}

// The row does not know the configured model, so the caller passes the selection in. The language
// is needed only for the badges; the other texts are taken from the row as they are.
VexaAIModelRowViewItem::VexaAIModelRowViewItem(const VexaUnifiedModelRowItem& row, bool selected,
                                               VexaLanguage language)
    : id(text(row.id)),
      apiModelId(text(row.apiModelId)),
      displayName(text(row.displayName)),
      vendor(text(row.vendor)),
      summary(text(row.summaryText)),
      isSelected(selected),
      nameBadges(badgeItems(vexa_ai_settings::nameBadges(row, language))),
      detailBadges(badgeItems(vexa_ai_settings::detailBadges(row, language))) {}

VexaAIUnifiedTextsItem::VexaAIUnifiedTextsItem(const vexa_ai_settings::Texts& texts)
    : providerHeader(text(texts.providerHeader)),
      connectVexaLumo(text(texts.connectVexaLumo)),
      saveKey(text(texts.saveKey)),
      clearKey(text(texts.clearKey)),
      catalogTitle(text(texts.catalogTitle)),
      updateCatalog(text(texts.updateCatalog)),
      searchPlaceholder(text(texts.searchPlaceholder)),
      clearSearch(text(texts.clearSearch)),
      emptyList(text(texts.emptyList)),
      manualTitle(text(texts.manualTitle)),
      endpointLabel(text(texts.endpointLabel)),
      modelLabel(text(texts.modelLabel)),
      filterChips(text(texts.filterChips)),
      switchModel(text(texts.switchModel)),
      cancel(text(texts.cancel)) {}
