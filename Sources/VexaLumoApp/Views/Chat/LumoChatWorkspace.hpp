// The QML adapter of the chat workspace: `LumoChatWorkspace { chat: LumoStudio.chat;
// conversations: …; streamBuffer: …; models: …; vault: …; settings: … }` publishes what its control
// strip, message list and composer show, in the settings' language and kept up to date from the
// view model, and holds the workspace's scroll throttle, so the throttle lives exactly as long as
// the workspace that made it.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "LumoChatWorkspaceRules.hpp"
#include "VexaLumoApp/ViewModels/LumoStreamBuffer.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioChat.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioConversations.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioVault.hpp"

// One line of a menu: a header, or an option that passes `value` to its action.
class LumoChatMenuRowItem {
    Q_GADGET
    QML_VALUE_TYPE(chatMenuRow)
    Q_PROPERTY(bool isHeader MEMBER isHeader)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(bool isSelected MEMBER isSelected)

public:
    bool isHeader = false;
    QString label;
    QString value;
    bool isSelected = false;
    bool operator==(const LumoChatMenuRowItem&) const = default;
};

// A retrieval collection as a chip of the control strip or the composer.
class LumoChatCollectionChipItem {
    Q_GADGET
    QML_VALUE_TYPE(chatCollectionChip)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool isActive MEMBER isActive)

public:
    QString id;
    QString name;
    bool isActive = false;
    bool operator==(const LumoChatCollectionChipItem&) const = default;
};

class LumoChatWorkspace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumoStudioChat* chat READ chat WRITE setChat NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioConversations* conversations READ conversations WRITE setConversations
                   NOTIFY areasChanged)
    Q_PROPERTY(
        LumoStreamBuffer* streamBuffer READ streamBuffer WRITE setStreamBuffer NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY areasChanged)
    // The attached collections and the indexing state.
    Q_PROPERTY(LumoStudioVault* vault READ vault WRITE setVault NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY areasChanged)

    // The frame and the message list.
    Q_PROPERTY(QString bottomAnchorID READ bottomAnchorID CONSTANT)
    Q_PROPERTY(bool endpointReachable READ endpointReachable NOTIFY changed)
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)
    Q_PROPERTY(bool showsWelcome READ showsWelcome NOTIFY changed)
    Q_PROPERTY(QString shownConversationID READ shownConversationID NOTIFY changed)
    // Empty when no row is live or none offers regeneration.
    Q_PROPERTY(QString liveMessageID READ liveMessageID NOTIFY changed)
    Q_PROPERTY(QString regenerableMessageID READ regenerableMessageID NOTIFY changed)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY changed)
    // Streams into the shown conversation: the list follows its text.
    Q_PROPERTY(bool followsStream READ followsStream NOTIFY changed)

    // The control strip.
    Q_PROPERTY(QString providerTitle READ providerTitle NOTIFY changed)
    Q_PROPERTY(QString providerSymbol READ providerSymbol NOTIFY changed)
    Q_PROPERTY(QList<LumoChatMenuRowItem> providerMenuRows READ providerMenuRows NOTIFY changed)
    Q_PROPERTY(QString modelTitle READ modelTitle NOTIFY changed)
    // "success", "accent" or "warning".
    Q_PROPERTY(QString modelStatusTone READ modelStatusTone NOTIFY changed)
    Q_PROPERTY(QList<LumoChatMenuRowItem> modelMenuRows READ modelMenuRows NOTIFY changed)
    Q_PROPERTY(
        QList<LumoChatCollectionChipItem> collectionChips READ collectionChips NOTIFY changed)
    Q_PROPERTY(QString templatesTitle READ templatesTitle NOTIFY changed)
    Q_PROPERTY(QString exportToolTip READ exportToolTip NOTIFY changed)
    Q_PROPERTY(QString exportDialogTitle READ exportDialogTitle NOTIFY changed)
    // The home folder and the file name the export proposes.
    Q_PROPERTY(QString sidebarDividerName READ sidebarDividerName NOTIFY changed)

    // The composer.
    Q_PROPERTY(QList<LumoChatCollectionChipItem> attachedCollections READ attachedCollections NOTIFY
                   changed)
    // Empty while no indexing run reports progress.
    Q_PROPERTY(QString indexingText READ indexingText NOTIFY changed)
    Q_PROPERTY(bool showsChipRow READ showsChipRow NOTIFY changed)
    Q_PROPERTY(bool canAttach READ canAttach NOTIFY changed)
    Q_PROPERTY(bool hasText READ hasText NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QString attachToolTip READ attachToolTip NOTIFY changed)
    Q_PROPERTY(QString keyHint READ keyHint CONSTANT)
    Q_PROPERTY(QString keyHintToolTip READ keyHintToolTip NOTIFY changed)
    Q_PROPERTY(QString sendToolTip READ sendToolTip NOTIFY changed)
    Q_PROPERTY(QString stopTitle READ stopTitle NOTIFY changed)
    Q_PROPERTY(QString detachToolTip READ detachToolTip NOTIFY changed)

public:
    // What returnKeyAction() answers.
    enum KeyAction { Send, Ignore, InsertNewLine, FieldDefault };
    Q_ENUM(KeyAction)
    enum ListScroll { NoScroll, LineUp, LineDown, ToStart, ToEnd, PageUp, PageDown };
    Q_ENUM(ListScroll)

    explicit LumoChatWorkspace(QObject* parent = nullptr);

    LumoStudioChat* chat() const { return chat_; }
    void setChat(LumoStudioChat* chat);
    LumoStudioConversations* conversations() const { return conversations_; }
    void setConversations(LumoStudioConversations* conversations);
    LumoStreamBuffer* streamBuffer() const { return streamBuffer_; }
    void setStreamBuffer(LumoStreamBuffer* buffer);
    LumoStudioModels* models() const { return models_; }
    void setModels(LumoStudioModels* models);
    LumoStudioVault* vault() const { return vault_; }
    void setVault(LumoStudioVault* vault);
    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);

    QString bottomAnchorID() const;
    bool endpointReachable() const { return shown_.endpointReachable; }
    bool hasConversation() const { return shown_.hasConversation; }
    bool showsWelcome() const { return shown_.showsWelcome; }
    QString shownConversationID() const { return shown_.shownConversationID; }
    QString liveMessageID() const { return shown_.liveMessageID; }
    QString regenerableMessageID() const { return shown_.regenerableMessageID; }
    bool isStreaming() const { return shown_.isStreaming; }
    bool followsStream() const { return shown_.followsStream; }
    QString providerTitle() const { return shown_.providerTitle; }
    QString providerSymbol() const { return shown_.providerSymbol; }
    QList<LumoChatMenuRowItem> providerMenuRows() const { return shown_.providerMenuRows; }
    QString modelTitle() const { return shown_.modelTitle; }
    QString modelStatusTone() const { return shown_.modelStatusTone; }
    QList<LumoChatMenuRowItem> modelMenuRows() const { return shown_.modelMenuRows; }
    QList<LumoChatCollectionChipItem> collectionChips() const { return shown_.collectionChips; }
    QString templatesTitle() const { return shown_.templatesTitle; }
    QString exportToolTip() const { return shown_.exportToolTip; }
    QString exportDialogTitle() const { return shown_.exportDialogTitle; }
    QString sidebarDividerName() const { return shown_.sidebarDividerName; }
    QList<LumoChatCollectionChipItem> attachedCollections() const {
        return shown_.attachedCollections;
    }
    QString indexingText() const { return shown_.indexingText; }
    bool showsChipRow() const { return shown_.showsChipRow; }
    bool canAttach() const { return shown_.canAttach; }
    bool hasText() const { return shown_.hasText; }
    QString placeholder() const { return shown_.placeholder; }
    QString attachToolTip() const { return shown_.attachToolTip; }
    QString keyHint() const;
    QString keyHintToolTip() const { return shown_.keyHintToolTip; }
    QString sendToolTip() const { return shown_.sendToolTip; }
    QString stopTitle() const { return shown_.stopTitle; }
    QString detachToolTip() const { return shown_.detachToolTip; }

    // What a Return press with these Qt keyboard modifiers does in the composer; the field
    // carries out InsertNewLine and FieldDefault, sending goes through send().
    Q_INVOKABLE int returnKeyAction(int modifiers) const;
    // Sends the composer's text unless an answer streams or it is blank.
    Q_INVOKABLE void send();
    // Whether the message list scrolls to its end now (see LumoChatScrollThrottleState).
    Q_INVOKABLE bool admitAutoScroll(bool force);
    // How the message list moves for a press of the Qt key `key` with these modifiers.
    Q_INVOKABLE int listScrollAction(int key, int modifiers) const;
    // The list's contentY after a step of `step` from `contentY`; `first` and `last` are the
    // contentY values that show its first and last pixels.
    Q_INVOKABLE double steppedContentY(double contentY, double step, double first, double last,
                                       bool down) const;
    // A line for Up and Down: as far as Qt's lists move for one notch of the wheel.
    Q_INVOKABLE double lineStep() const;

signals:
    void areasChanged();
    void changed();

private:
    struct Presentation {
        bool endpointReachable = false;
        bool hasConversation = false;
        bool showsWelcome = false;
        QString shownConversationID;
        QString liveMessageID;
        QString regenerableMessageID;
        bool isStreaming = false;
        bool followsStream = false;
        QString providerTitle;
        QString providerSymbol;
        QList<LumoChatMenuRowItem> providerMenuRows;
        QString modelTitle;
        QString modelStatusTone;
        QList<LumoChatMenuRowItem> modelMenuRows;
        QList<LumoChatCollectionChipItem> collectionChips;
        QString templatesTitle;
        QString exportToolTip;
        QString exportDialogTitle;
        QString sidebarDividerName;
        QList<LumoChatCollectionChipItem> attachedCollections;
        QString indexingText;
        bool showsChipRow = false;
        bool canAttach = true;
        bool hasText = false;
        QString placeholder;
        QString attachToolTip;
        QString keyHintToolTip;
        QString sendToolTip;
        QString stopTitle;
        QString detachToolTip;
        bool operator==(const Presentation&) const = default;
    };

    void refresh();

    // Whether every area is set: until then the workspace shows nothing and sends nothing.
    bool hasAreas() const {
        return chat_ && conversations_ && streamBuffer_ && models_ && vault_ && settings_;
    }
    // Follows `area` in `slot` instead of the one before; `refreshingSignals` refresh it.
    template <typename Area, typename... Signals>
    void takeArea(QPointer<Area>& slot, Area* area, Signals... refreshingSignals);

    QPointer<LumoStudioChat> chat_;
    QPointer<LumoStudioConversations> conversations_;
    QPointer<LumoStreamBuffer> streamBuffer_;
    QPointer<LumoStudioModels> models_;
    QPointer<LumoStudioVault> vault_;
    QPointer<LumoStudioSettings> settings_;
    Presentation shown_;
    LumoChatScrollThrottleState scrollThrottle_;
};
