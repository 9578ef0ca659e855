#include "LumoStudioItems.hpp"

namespace {

QDateTime dateTime(vexa_json::SysSeconds time) {
    return QDateTime::fromSecsSinceEpoch(time.time_since_epoch().count(), Qt::UTC);
}

}  // namespace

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
    for (const std::string& id : record.activeCollectionIDs)
        activeCollectionIDs_.append(QString::fromStdString(id));
}
