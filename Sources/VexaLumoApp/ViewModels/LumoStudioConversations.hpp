// The chat list of `LumoStudio.conversations`: a list model of the sidebar's rows (pinned first,
// then the most recently updated, narrowed by the sidebar search) over the stored conversations,
// with the selection and the operations the sidebar, chat workspace, menus and tray call.
// Every change saves the whole list. Rows are reported as inserts, moves, removals and data
// changes, never as a reset, so hover, rename and scroll state survive.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "LumoConversationAccess.hpp"
#include "LumoStudioAreaContext.hpp"
#include "LumoStudioItems.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoPromptTemplate.hpp"

class LumoConversationStore;
class LumoStreamBuffer;

class LumoStudioConversations : public VexaSteppedListModel, public LumoConversationAccess {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Set whenever any conversation exists.
    Q_PROPERTY(QString selectedConversationID READ selectedConversationIDValue WRITE
                   selectConversation NOTIFY selectionChanged)
    // Undefined when nothing is selected.
    Q_PROPERTY(QVariant selectedConversation READ selectedConversationValue NOTIFY selectionChanged)
    Q_PROPERTY(QString sidebarSearchQuery READ sidebarSearchQueryValue WRITE setSidebarSearchQuery
                   NOTIFY sidebarSearchQueryChanged)
    Q_PROPERTY(QString proposedExportFileName READ proposedExportFileName NOTIFY selectionChanged)
    // Rows of LumoMessageItem: the selected conversation's messages, oldest first.
    Q_PROPERTY(VexaRecordListModel* selectedMessages READ selectedMessageRows CONSTANT)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        ModelNameRole,
        ProviderRole,
        IsPinnedRole,
        UpdatedAtRole,
        MessageCountRole,
        IsSelectedRole,
        ActiveCollectionCountRole,
    };
    Q_ENUM(Role)

    // The stored list as read, with a shared record of each conversation for the saves. Both are
    // made on the reading thread: the first save after the read then copies what changed on the
    // main thread, not the whole history.
    struct Stored {
        std::vector<LumoConversation> conversations;
        std::vector<std::shared_ptr<const LumoConversation>> records;
    };
    // On any thread.
    static Stored loadStored(LumoConversationStore& store);

    // Starts with a selected "New Chat", as for an empty stored list, until takeStored.
    // `streamBuffer` tells which answer streams; `persist` saves the whole list.
    LumoStudioConversations(LumoStudioAreaContext context, const LumoStreamBuffer& streamBuffer,
                            std::function<void()> persist);
    // The stored list, read off the main thread. Conversations made or changed meanwhile stay
    // first; the "New Chat" goes if it was not used and others are stored. An empty list keeps
    // the "New Chat", saved only with the next change. The first one is selected unless the
    // user chose another meanwhile. Saves wait for this (see persistConversations).
    void takeStored(Stored stored);
    bool holdsStored() const { return holdsStored_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // All conversations in stored order (newest created first), as saved.
    const std::vector<LumoConversation>& all() const override { return conversations_; }
    // The same as shared records that no one changes, for a save on another thread: only the
    // conversations changed since the last snapshot are copied.
    std::vector<std::shared_ptr<const LumoConversation>> snapshot();
    // The sidebar's list, in the rows' order.
    std::vector<LumoConversation> filteredConversations() const;
    int count() const { return static_cast<int>(rows_.size()); }

    const std::optional<std::string>& selectedConversationID() const override {
        return selectedID_;
    }
    // The conversation with the selected id; null when there is none.
    const LumoConversation* selectedConversation() const override;
    const LumoConversation* find(const std::string& id) const override;
    const std::string& sidebarSearchQuery() const { return sidebarSearchQuery_; }

    // Made with the settings' model, provider and (without one given) system prompt; the
    // collections default to the selected conversation's. Goes first, is selected, shows the
    // chat workspace, and is saved.
    LumoConversation createNewConversation(
        std::optional<std::string> systemPrompt,
        std::optional<std::vector<std::string>> activeCollections) override;
    // Applies `change` to the conversation with `id` and saves; false when none has it.
    bool update(const std::string& id,
                const std::function<void(LumoConversation&)>& change) override;

    // An id that names no conversation is ignored, so the selection never dangles.
    Q_INVOKABLE void selectConversation(const QString& id);
    void selectConversation(const std::string& id) override;
    void markUnfinished(const std::string& messageID) override;
    // Selects it and asks for the chat workspace (the tray's and header's recent chats).
    Q_INVOKABLE void openConversation(const QString& id);
    void setSidebarSearchQuery(const QString& query);
    // With neither given.
    Q_INVOKABLE void createNewConversation();
    Q_INVOKABLE void togglePinConversation(const QString& id);
    Q_INVOKABLE void renameConversation(const QString& id, const QString& title);
    Q_INVOKABLE void deleteMessage(const QString& messageID, const QString& conversationID);
    Q_INVOKABLE void deleteConversation(const QString& id);
    Q_INVOKABLE void toggleRAGCollectionForCurrentChat(const QString& collectionID);
    // The built-in templates as the picker's rows, titled in the settings' language.
    Q_INVOKABLE QList<LumoPromptTemplateItem> promptTemplates() const;
    void applyPromptTemplate(const LumoPromptTemplate& promptTemplate);
    Q_INVOKABLE void applyPromptTemplate(const QString& templateID);
    // Writes the selected conversation as Markdown to the file the save dialog chose.
    Q_INVOKABLE void exportCurrentConversationMarkdown(const QUrl& file);

    QString selectedConversationIDValue() const;
    QVariant selectedConversationValue() const;
    QString sidebarSearchQueryValue() const { return QString::fromStdString(sidebarSearchQuery_); }
    QString proposedExportFileName() const;
    VexaRecordListModel* selectedMessageRows() { return &selectedMessages_; }

signals:
    void countChanged();
    void selectionChanged();
    void sidebarSearchQueryChanged();
    // The stored list changed (any conversation, its messages included).
    void conversationsChanged();
    // Requests the studio wires to the other areas: the chat workspace to show, the running
    // answer to stop, the composer to start with `prefix`, the gateway's context to be rebuilt.
    void chatWorkspaceRequested();
    void stopStreamingRequested();
    void composerPrefixRequested(const std::string& prefix);
    void gatewayContextChanged();

private:
    struct Shown {
        LumoConversationItem item;
        bool isSelected = false;
        bool operator==(const Shown&) const = default;
    };

    // Saves, then brings the rows up to date.
    void changed();
    // Reports the difference between the rows shown and what the list gives now.
    void syncRows();
    void setSelectedID(std::optional<std::string> id);

    const LumoStudioAreaContext context_;
    const LumoStreamBuffer& streamBuffer_;
    const std::function<void()> persist_;
    std::vector<LumoConversation> conversations_;
    // The "New Chat" shown before the stored list is in, as it was made.
    std::optional<LumoConversation> placeholder_;
    bool holdsStored_ = false;
    std::optional<std::string> selectedID_;
    std::string sidebarSearchQuery_;

    // The ids of the rows in view order, and what each row showed when last reported.
    std::vector<std::string> rows_;
    std::unordered_map<std::string, Shown> shown_;
    std::unordered_map<std::string, std::size_t> storedIndex_;
    // The records of the last snapshot by id, less those changed since.
    std::unordered_map<std::string, std::shared_ptr<const LumoConversation>> frozen_;
    // The answers cut off by an error in this run, by message id.
    std::unordered_set<std::string> unfinishedMessageIDs_;
    VexaRecordListModel selectedMessages_{this};
};
