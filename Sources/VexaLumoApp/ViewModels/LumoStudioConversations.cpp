/*
 * Holds the chats in stored order in conversations_ and shows them as a sorted, searchable list of
 * ids in rows_; a row's content is looked up from its id through storedIndex_. Edits to one chat
 * pass through update, which drops its frozen record, applies the change and calls changed to
 * save, refresh the rows and signal. A new selection or search text changes no stored data, so it
 * goes straight to syncRows without a save. syncRows is the one place that rebuilds the index, the
 * rows and the selected chat's messages, so it must follow each change to the list. Until
 * takeStored merges in the stored list, a placeholder chat stands in.
 */
#include "LumoStudioConversations.hpp"

#include <algorithm>
#include <utility>

#include "LumoConversationRules.hpp"
#include "LumoStoredRecords.hpp"
#include "LumoStreamBuffer.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaLumoCore/Models/LumoMarkdownExport.hpp"
#include "VexaLumoCore/Services/LumoConversationStore.hpp"

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// The base class is initialised before the members, so context.owner is read before context is
// moved into context_.
LumoStudioConversations::LumoStudioConversations(LumoStudioAreaContext context,
                                                 const LumoStreamBuffer& streamBuffer,
                                                 std::function<void()> persist)
    : VexaSteppedListModel(&context.owner),
      context_(std::move(context)),
      streamBuffer_(streamBuffer),
      persist_(std::move(persist)) {
    // Kept in memory only: the file is first written by a change that saves the list.
    placeholder_ = lumo_conversations::makeConversation(context_.settings, std::nullopt, {},
                                                        vexa_json::nowSeconds());
    // The list gets a copy. placeholder_ keeps the chat as it was made, so takeStored can tell by
    // comparison whether it was used in the meantime.
    conversations_.push_back(*placeholder_);
    selectedID_ = conversations_.front().id;
    syncRows();
}

// The records are separate copies, one per conversation. takeStored moves the conversations into
// the list, where update edits them in place, while a record must stay as it was read because a
// save may share it.
LumoStudioConversations::Stored LumoStudioConversations::loadStored(LumoConversationStore& store) {
    Stored stored{.conversations = store.loadConversations()};
    stored.records.reserve(stored.conversations.size());
    for (const LumoConversation& conversation : stored.conversations)
        stored.records.push_back(std::make_shared<const LumoConversation>(conversation));
    return stored;
}

void LumoStudioConversations::takeStored(Stored stored) {
    // Set before the early return below, because an empty stored list also counts as loaded.
    holdsStored_ = true;
    const std::optional<LumoConversation> placeholder = std::exchange(placeholder_, std::nullopt);
    if (stored.conversations.empty()) return;
    // A stored record takes the place of one made meanwhile with its id, so the stored ids'
    // records are what the list holds; an id stored twice is left for the snapshot to copy.
    frozen_.clear();
    std::unordered_map<std::string, int> timesStored;
    for (const LumoConversation& conversation : stored.conversations)
        ++timesStored[conversation.id];
    for (std::shared_ptr<const LumoConversation>& record : stored.records) {
        if (timesStored[record->id] == 1) frozen_.emplace(record->id, std::move(record));
    }
    std::vector<LumoConversation> made = std::move(conversations_);
    // Goes by equality, not by id: a placeholder that was renamed, pinned or written in no longer
    // equals the saved copy and stays in the list.
    if (placeholder) std::erase(made, *placeholder);
    // With a and b stored and n made meanwhile, the list becomes n, a, b. With only the unused
    // placeholder before, it becomes a, b, and the selection, whose id is now gone, moves to a
    // below.
    conversations_ = lumo_stored_records::joined(std::move(stored.conversations), std::move(made),
                                                 lumo_stored_records::MadeGo::first);
    // The unused "New Chat" the user saw selected gives way to the first conversation.
    const std::optional<std::string> selectedBefore = selectedID_;
    if (std::none_of(conversations_.begin(), conversations_.end(),
                     [&](const LumoConversation& each) { return each.id == selectedID_; })) {
        selectedID_ = conversations_.front().id;
    }
    syncRows();
    emit conversationsChanged();
    // Sent after syncRows, so a listener that asks for the selected conversation finds it through
    // the new index.
    if (selectedID_ != selectedBefore) emit selectionChanged();
}

int LumoStudioConversations::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LumoStudioConversations::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const LumoConversation* conversation = find(rows_[static_cast<std::size_t>(index.row())]);
    // While syncRows steps the rows, one about to be removed can still carry the id of a deleted
    // conversation. A view that asks for it then gets an empty value.
    if (conversation == nullptr) return {};
    switch (role) {
        case IdRole:
            return QString::fromStdString(conversation->id);
        case Qt::DisplayRole:
        case TitleRole:
            return QString::fromStdString(conversation->title);
        case ModelNameRole:
            return QString::fromStdString(conversation->modelName);
        case ProviderRole:
            return QString::fromUtf8(toRaw(conversation->provider));
        case IsPinnedRole:
            return conversation->isPinned;
        case UpdatedAtRole:
            // Taken from the item type, so a row and the selectedConversation property give the
            // time in the same form.
            return LumoConversationItem(*conversation).updatedAt();
        case MessageCountRole:
            return static_cast<int>(conversation->messages.size());
        case IsSelectedRole:
            // An empty selection equals no id, so every row then reads as not selected.
            return selectedID_ == conversation->id;
        case ActiveCollectionCountRole:
            return static_cast<int>(conversation->activeCollectionIDs.size());
        default:
            return {};
    }
}

QHash<int, QByteArray> LumoStudioConversations::roleNames() const {
    // This replaces the base class's names, so the display role has none here, though data answers
    // it with the title.
    return {{IdRole, "id"},
            {TitleRole, "title"},
            {ModelNameRole, "modelName"},
            {ProviderRole, "provider"},
            {IsPinnedRole, "isPinned"},
            {UpdatedAtRole, "updatedAt"},
            {MessageCountRole, "messageCount"},
            {IsSelectedRole, "isSelected"},
            {ActiveCollectionCountRole, "activeCollectionCount"}};
}

// Asks displayOrder with the same arguments as syncRows, so both give the same order. The result
// holds copies, and conversations_ itself is never sorted.
std::vector<LumoConversation> LumoStudioConversations::filteredConversations() const {
    std::vector<LumoConversation> list;
    for (const std::size_t index :
         lumo_conversations::displayOrder(conversations_, sidebarSearchQuery_))
        list.push_back(conversations_[index]);
    return list;
}

// Reuses the frozen record of a conversation that has not changed and copies the others. After one
// edit among 200 chats, one is copied and 199 records are shared with the previous snapshot.
std::vector<std::shared_ptr<const LumoConversation>> LumoStudioConversations::snapshot() {
    std::vector<std::shared_ptr<const LumoConversation>> records;
    records.reserve(conversations_.size());
    std::unordered_map<std::string, std::shared_ptr<const LumoConversation>> kept;
    for (const LumoConversation& conversation : conversations_) {
        const auto found = frozen_.find(conversation.id);
        std::shared_ptr<const LumoConversation> record =
            found != frozen_.end() ? found->second
                                   : std::make_shared<const LumoConversation>(conversation);
        kept.emplace(conversation.id, record);
        records.push_back(std::move(record));
    }
    // Replaced rather than added to, so the records of deleted conversations are let go here.
    frozen_ = std::move(kept);
    return records;
}

const LumoConversation* LumoStudioConversations::selectedConversation() const {
    return selectedID_ ? find(*selectedID_) : nullptr;
}

// The pointer leads into conversations_, so it must not be kept past a call that adds or removes a
// conversation. The index is right only as of the last syncRows.
const LumoConversation* LumoStudioConversations::find(const std::string& id) const {
    const auto found = storedIndex_.find(id);
    return found == storedIndex_.end() ? nullptr : &conversations_[found->second];
}

LumoConversation LumoStudioConversations::createNewConversation(
    std::optional<std::string> systemPrompt,
    std::optional<std::vector<std::string>> activeCollections) {
    // No value means "take over the selected chat's collections"; an empty vector given by the
    // caller means none.
    if (!activeCollections) {
        const LumoConversation* selected =
            lumo_conversations::selectedConversation(conversations_, selectedID_);
        activeCollections =
            selected != nullptr ? selected->activeCollectionIDs : std::vector<std::string>{};
    }
    LumoConversation conversation = lumo_conversations::makeConversation(
        context_.settings, std::move(systemPrompt), std::move(*activeCollections),
        vexa_json::nowSeconds());
    conversations_.insert(conversations_.begin(), conversation);
    // Set directly rather than through setSelectedID, so the one syncRows in changed covers both
    // the new row and the new selection. That is why selectionChanged is sent by hand below.
    selectedID_ = conversation.id;
    emit chatWorkspaceRequested();
    changed();
    emit selectionChanged();
    return conversation;
}

bool LumoStudioConversations::update(const std::string& id,
                                     const std::function<void(LumoConversation&)>& change) {
    const auto found = storedIndex_.find(id);
    if (found == storedIndex_.end()) return false;
    // Must come before changed. Otherwise snapshot would find the old record still frozen and hand
    // it out in place of the edited conversation.
    frozen_.erase(id);
    change(conversations_[found->second]);
    changed();
    // The selected id is the same, but the selectedConversation property hands out a copy of the
    // content, so bindings need this signal to read it again.
    if (selectedID_ == id) emit selectionChanged();
    return true;
}

void LumoStudioConversations::selectConversation(const QString& id) {
    selectConversation(utf8(id));
}

void LumoStudioConversations::selectConversation(const std::string& id) {
    // The check runs over all conversations, not just the rows, so a chat hidden by the search can
    // still be selected.
    if (find(id) == nullptr) return;
    setSelectedID(id);
    emit chatWorkspaceRequested();
}

void LumoStudioConversations::openConversation(const QString& id) {
    selectConversation(id);
    // The chat workspace shows even when the row's conversation has gone meanwhile.
    emit chatWorkspaceRequested();
}

void LumoStudioConversations::setSidebarSearchQuery(const QString& query) {
    std::string text = utf8(query);
    if (text == sidebarSearchQuery_) return;
    // The selection is left alone: a selected chat that the search hides stays open with its
    // messages.
    sidebarSearchQuery_ = std::move(text);
    syncRows();
    emit sidebarSearchQueryChanged();
}

// The two empty optionals pick the other overload, which uses the settings' system prompt and the
// selected chat's collections.
void LumoStudioConversations::createNewConversation() { createNewConversation({}, {}); }

// Leaves updatedAt as it is, unlike the other edits, since pinning does not make a chat more
// recent.
void LumoStudioConversations::togglePinConversation(const QString& id) {
    update(utf8(id),
           [](LumoConversation& conversation) { conversation.isPinned = !conversation.isPinned; });
}

void LumoStudioConversations::renameConversation(const QString& id, const QString& title) {
    const std::optional<std::string> renamed = lumo_conversations::renamedTitle(utf8(title));
    if (!renamed) return;
    const bool found = update(utf8(id), [&](LumoConversation& conversation) {
        conversation.title = *renamed;
        conversation.updatedAt = vexa_json::nowSeconds();
    });
    // The conversation may have gone while its new title was being typed; no success is reported
    // then.
    if (!found) return;
    context_.showToast(
        vexaText("Renamed conversation", "Sohbet yeniden adlandırıldı", context_.language()),
        false);
}

void LumoStudioConversations::deleteMessage(const QString& messageID,
                                            const QString& conversationID) {
    const std::string message = utf8(messageID);
    const LumoStreamBuffer& buffer = streamBuffer_;
    // Asked before the message is removed, so a directly connected handler still finds it in the
    // conversation.
    if (buffer.isStreaming() && buffer.streamingMessageID() == message)
        emit stopStreamingRequested();
    update(utf8(conversationID), [&](LumoConversation& conversation) {
        std::erase_if(conversation.messages,
                      [&](const LumoMessage& candidate) { return candidate.id == message; });
        conversation.updatedAt = vexa_json::nowSeconds();
    });
}

void LumoStudioConversations::deleteConversation(const QString& id) {
    const std::string deleted = utf8(id);
    if (streamBuffer_.activeConversationID() == deleted) emit stopStreamingRequested();
    std::erase_if(conversations_,
                  [&](const LumoConversation& conversation) { return conversation.id == deleted; });
    // The list is never left empty. The replacement chat is selected and saved by
    // createNewConversation, so nothing more is needed here.
    if (conversations_.empty()) {
        createNewConversation({}, {});
        return;
    }
    const std::optional<std::string> selection =
        lumo_conversations::selectionAfterDeleting(conversations_, selectedID_, deleted);
    changed();
    // Brings the rows up to date a second time if the selection moved, since changed ran with the
    // old one.
    setSelectedID(selection);
}

void LumoStudioConversations::toggleRAGCollectionForCurrentChat(const QString& collectionID) {
    if (!selectedID_) return;
    const std::string collection = utf8(collectionID);
    // Removes the collection if it is active and appends it otherwise: from a, b, toggling a
    // leaves b, and toggling it again gives b, a.
    const bool found = update(*selectedID_, [&](LumoConversation& conversation) {
        auto& active = conversation.activeCollectionIDs;
        const auto present = std::find(active.begin(), active.end(), collection);
        if (present != active.end()) {
            active.erase(present);
        } else {
            active.push_back(collection);
        }
        conversation.updatedAt = vexa_json::nowSeconds();
    });
    if (found) emit gatewayContextChanged();
}

// Built on each call in the language set at that moment, so a change of language shows with the
// next call.
QList<LumoPromptTemplateItem> LumoStudioConversations::promptTemplates() const {
    QList<LumoPromptTemplateItem> rows;
    for (const LumoPromptTemplate& promptTemplate : LumoPromptTemplate::starterTemplates())
        rows.append(LumoPromptTemplateItem(promptTemplate, context_.language()));
    return rows;
}

void LumoStudioConversations::applyPromptTemplate(const LumoPromptTemplate& promptTemplate) {
    // Without a selection no system prompt is stored, but the composer still gets its prefix and
    // the toast appears.
    if (selectedID_) {
        update(*selectedID_, [&](LumoConversation& conversation) {
            conversation.systemPrompt = promptTemplate.systemPrompt;
            conversation.updatedAt = vexa_json::nowSeconds();
        });
    }
    const VexaLanguage language = context_.language();
    emit composerPrefixRequested(
        vexaText(promptTemplate.userPromptPrefixEN, promptTemplate.userPromptPrefixTR, language));
    emit chatWorkspaceRequested();
    context_.showToast(vexaText("Applied template: " + promptTemplate.titleEN,
                                "Şablon uygulandı: " + promptTemplate.titleTR, language),
                       false);
}

// An id that matches no built-in template does nothing.
void LumoStudioConversations::applyPromptTemplate(const QString& templateID) {
    const std::string id = utf8(templateID);
    for (const LumoPromptTemplate& promptTemplate : LumoPromptTemplate::starterTemplates()) {
        if (promptTemplate.id == id) return applyPromptTemplate(promptTemplate);
    }
}

void LumoStudioConversations::exportCurrentConversationMarkdown(const QUrl& file) {
    const LumoConversation* conversation =
        lumo_conversations::selectedConversation(conversations_, selectedID_);
    if (conversation == nullptr || !file.isLocalFile()) return;
    const std::filesystem::path path = file.toLocalFile().toStdString();
    // A failed write ends with the error toast, so the success toast and the log entry are reached
    // only when the file was written.
    try {
        vexa_files::atomicWriteFile(path,
                                    lumo_markdown_export::conversationMarkdown(*conversation));
    } catch (const std::exception& error) {
        context_.showToast(vexaUserText(error, context_.language()), true);
        return;
    }
    // The toast and the log get the file name alone, not the folder it was saved in.
    const std::string name = path.filename().string();
    context_.showToast(vexaText("Exported " + name, "Dışa aktarıldı: " + name, context_.language()),
                       false);
    context_.logger.info("Exported conversation markdown to " + name, "export");
}

QString LumoStudioConversations::selectedConversationIDValue() const {
    return selectedID_ ? QString::fromStdString(*selectedID_) : QString();
}

QVariant LumoStudioConversations::selectedConversationValue() const {
    const LumoConversation* selected = selectedConversation();
    return selected != nullptr ? QVariant::fromValue(LumoConversationItem(*selected)) : QVariant();
}

QString LumoStudioConversations::proposedExportFileName() const {
    const LumoConversation* selected =
        lumo_conversations::selectedConversation(conversations_, selectedID_);
    return selected != nullptr
               ? QString::fromStdString(lumo_conversations::exportFileName(selected->title))
               : QString();
}

void LumoStudioConversations::changed() {
    // The save runs while storedIndex_ still describes the old list, so it has to work from
    // conversations_, as all and snapshot do, and not from find.
    persist_();
    syncRows();
    emit conversationsChanged();
}

void LumoStudioConversations::setSelectedID(std::optional<std::string> id) {
    if (id == selectedID_) return;
    selectedID_ = std::move(id);
    syncRows();
    emit selectionChanged();
}

void LumoStudioConversations::syncRows() {
    storedIndex_.clear();
    // Runs backwards so that the first of several conversations with one id wins: for a, b, a the
    // entry for a is set to 2 and then overwritten with 0.
    for (std::size_t index = conversations_.size(); index-- > 0;)
        storedIndex_[conversations_[index].id] = index;

    std::vector<std::string> next;
    for (const std::size_t index :
         lumo_conversations::displayOrder(conversations_, sidebarSearchQuery_))
        next.push_back(conversations_[index].id);

    const int countBefore = count();
    // The index above has to be ready by now, because a view may answer a reported insert or move
    // by calling data, which uses find.
    stepRowsTo(rows_, next, [](const std::string& id) { return id; });

    std::unordered_map<std::string, Shown> nowShown;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const std::string& id = rows_[row];
        const LumoConversation* conversation = find(id);
        Shown shown{
            conversation != nullptr ? LumoConversationItem(*conversation) : LumoConversationItem(),
            selectedID_ == id};
        // Compared by id, not by row number, so a row that only moved is not reported as changed.
        // A row with no earlier entry was just inserted, and the view reads it anyway.
        const auto before = shown_.find(id);
        if (before != shown_.end() && !(before->second == shown)) {
            // The variable being declared hides the model's index method, hence the explicit this.
            const QModelIndex index = this->index(static_cast<int>(row));
            emit dataChanged(index, index);
        }
        nowShown.emplace(id, std::move(shown));
    }
    shown_ = std::move(nowShown);
    if (count() != countBefore) emit countChanged();

    std::vector<VexaRecordListModel::Row> messageRows;
    // With no selected conversation the rows stay empty, which clears the message list.
    if (const LumoConversation* selected = selectedConversation()) {
        messageRows.reserve(selected->messages.size());
        for (const LumoMessage& message : selected->messages) {
            messageRows.push_back(
                {message.id, QVariant::fromValue(LumoMessageItem(
                                 message, unfinishedMessageIDs_.contains(message.id)))});
        }
    }
    selectedMessages_.showRows(std::move(messageRows));
}

void LumoStudioConversations::markUnfinished(const std::string& messageID) {
    // A message already marked needs no refresh. The mark lives in this object, not in the stored
    // message, so nothing is saved; syncRows rebuilds the message rows with it.
    if (!unfinishedMessageIDs_.insert(messageID).second) return;
    syncRows();
}
