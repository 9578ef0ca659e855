/*
 * Holds the conversions to Qt types that are not inline, and the constructors that turn a
 * conversation or a prompt template into Qt values. Those two items copy what they need up front,
 * so later changes to the core record do not reach them and a new item has to be made.
 */
#include "LumoStudioItems.hpp"

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_qt {

QStringList texts(const std::vector<std::string>& values) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const std::string& value : values) list.append(QString::fromStdString(value));
    return list;
}

// Whole seconds, marked as UTC: a count of 0 gives midnight on 1 January 1970 in UTC, whatever the
// local zone.
QDateTime dateTime(vexa_json::SysSeconds time) {
    return QDateTime::fromSecsSinceEpoch(time.time_since_epoch().count(), Qt::UTC);
}

QVariant optionalDateTime(const std::optional<vexa_json::SysSeconds>& time) {
    return time ? QVariant(dateTime(*time)) : QVariant();
}

QVariant optionalNumber(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

}  // namespace lumo_qt

using lumo_qt::dateTime;

LumoConversationItem::LumoConversationItem(const LumoConversation& record)
    : id_(QString::fromStdString(record.id)),
      title_(QString::fromStdString(record.title)),
      modelName_(QString::fromStdString(record.modelName)),
      provider_(QString::fromUtf8(toRaw(record.provider))),
      systemPrompt_(QString::fromStdString(record.systemPrompt)),
      isPinned_(record.isPinned),
      createdAt_(dateTime(record.createdAt)),
      updatedAt_(dateTime(record.updatedAt)),
      messageCount_(static_cast<int>(record.messages.size())) {
    // Keeps the order in which the record iterates its ids.
    for (const std::string& id : record.activeCollectionIDs)
        activeCollectionIDs_.append(QString::fromStdString(id));
}

// The language is used here and not stored, so a language change calls for new items.
LumoPromptTemplateItem::LumoPromptTemplateItem(const LumoPromptTemplate& record,
                                               VexaLanguage language)
    : id_(QString::fromStdString(record.id)),
      title_(QString::fromStdString(record.title(language))),
      iconName_(QString::fromStdString(record.iconName)),
      description_(QString::fromStdString(
          std::string(vexa_unicode::trimmed(record.prefix(language))))) {}
