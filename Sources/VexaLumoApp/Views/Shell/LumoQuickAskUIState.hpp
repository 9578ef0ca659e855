// The Quick Ask panel's own state object and QML adapter: `LumoQuickAskUIState { quickAsk:
// LumoStudio.quickAsk; streamBuffer: …; models: …; conversations: …; settings: …; accent: … }`
// publishes the panel's texts in the settings' language, the model
// menu, the answer area's state and the copy button's "Copied" spell, and takes the panel's
// actions. Made with each new panel view and dropped with it; it saves nothing.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include "VexaLumoApp/ViewModels/LumoStreamBuffer.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioConversations.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioQuickAsk.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoApp/Views/Shell/LumoQuickAskPanelRules.hpp"

// Connects the Quick Ask rules to QML: this row type carries one menu entry, and the state object
// below it publishes everything else. QML hands in five area objects and an accent colour, and the
// setters listen to those areas. Area signals rebuild one of two cached snapshots, and the
// property getters read these caches instead of the areas. Three notify signals split the
// published values: changed for texts and menus, answerChanged for the prompt and answer,
// copiedAnswerChanged for the copy button. Until all five areas are set, the texts and menus stay
// empty.
class LumoQuickAskMenuRowItem {
    Q_GADGET
    QML_VALUE_TYPE(quickAskMenuRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString modelName MEMBER modelName)

public:
    // The fields have no notify signals, so a row never updates in place; a changed menu reaches
    // QML as a whole new list.
    QString id;
    QString label;
    QString modelName;
    // QVariant uses this to compare rows by value. Without it two equal menus would count as
    // different, and each refresh() would emit changed.
    bool operator==(const LumoQuickAskMenuRowItem&) const = default;
};

// Areas may be set in any order and replaced later. A new published value needs a field in the
// matching snapshot, a line in the rebuild that fills it, and a property notified by that
// snapshot's signal.
class LumoQuickAskUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumoStudioQuickAsk* quickAsk READ quickAsk WRITE setQuickAsk NOTIFY areasChanged)
    Q_PROPERTY(
        LumoStreamBuffer* streamBuffer READ streamBuffer WRITE setStreamBuffer NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY areasChanged)
    // The selected chat's collections ground the answer.
    Q_PROPERTY(LumoStudioConversations* conversations READ conversations WRITE setConversations
                   NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY areasChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)

    Q_PROPERTY(QColor promptWellFill READ promptWellFill CONSTANT)
    Q_PROPERTY(QColor reasoningWellFill READ reasoningWellFill CONSTANT)
    Q_PROPERTY(QColor sendFill READ sendFill CONSTANT)
    Q_PROPERTY(QColor sendSymbol READ sendSymbol CONSTANT)
    Q_PROPERTY(QColor strongText READ strongText CONSTANT)

    // Texts and the header.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY changed)
    Q_PROPERTY(QColor statusDotColor READ statusDotColor NOTIFY changed)
    Q_PROPERTY(QString installedModelsTitle READ installedModelsTitle NOTIFY changed)
    Q_PROPERTY(QString curatedPresetsTitle READ curatedPresetsTitle NOTIFY changed)
    // Rows of LumoQuickAskMenuRowItem, in menu order.
    Q_PROPERTY(QVariantList installedModels READ installedModels NOTIFY changed)
    Q_PROPERTY(QVariantList curatedPresets READ curatedPresets NOTIFY changed)
    Q_PROPERTY(QString ragPillText READ ragPillText NOTIFY changed)
    Q_PROPERTY(QString closeName READ closeName NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QString promptName READ promptName NOTIFY changed)
    Q_PROPERTY(QString sendName READ sendName NOTIFY changed)
    Q_PROPERTY(QString stopName READ stopName NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString reasoningTitle READ reasoningTitle NOTIFY changed)
    Q_PROPERTY(QString streamingText READ streamingText NOTIFY changed)
    Q_PROPERTY(QString answerName READ answerName NOTIFY changed)
    Q_PROPERTY(QString continueTitle READ continueTitle NOTIFY changed)

    // The prompt and the answer.
    Q_PROPERTY(bool canSend READ canSend NOTIFY answerChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY answerChanged)
    // "error", "hint", "waiting" or "answer".
    Q_PROPERTY(QString answerState READ answerState NOTIFY answerChanged)
    Q_PROPERTY(bool showsReasoning READ showsReasoning NOTIFY answerChanged)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY answerChanged)
    // Empty while there are no metrics.
    Q_PROPERTY(QString metricsText READ metricsText NOTIFY answerChanged)
    Q_PROPERTY(bool showsCopy READ showsCopy NOTIFY answerChanged)
    Q_PROPERTY(bool copiedAnswer READ copiedAnswer NOTIFY copiedAnswerChanged)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY copiedAnswerChanged)
    Q_PROPERTY(QString copySymbol READ copySymbol NOTIFY copiedAnswerChanged)

public:
    // Starts with no areas and an invalid accent; QML assigns them afterwards through the
    // properties.
    explicit LumoQuickAskUIState(QObject* parent = nullptr);

    // The area getters return pointers this object does not own, and null once the area has been
    // destroyed.
    LumoStudioQuickAsk* quickAsk() const { return quickAsk_; }
    // Setting the pointer already held does nothing. Null is accepted: the old area is
    // disconnected and the published values fall back to their defaults. The other four area
    // setters behave the same way.
    void setQuickAsk(LumoStudioQuickAsk* quickAsk);
    LumoStreamBuffer* streamBuffer() const { return streamBuffer_; }
    void setStreamBuffer(LumoStreamBuffer* buffer);
    LumoStudioModels* models() const { return models_; }
    void setModels(LumoStudioModels* models);
    LumoStudioConversations* conversations() const { return conversations_; }
    void setConversations(LumoStudioConversations* conversations);
    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);
    QColor accent() const { return accent_; }
    // An unchanged colour emits nothing; a new one also recolours the status dot when that shows
    // the accent.
    void setAccent(const QColor& accent);

    // The five colours are static and constant, so they can be read before any area is set and
    // need no signal.
    static QColor promptWellFill();
    static QColor reasoningWellFill();
    static QColor sendFill();
    static QColor sendSymbol();
    static QColor strongText();

    // This getter and those below it up to continueTitle() return what the last refresh() stored,
    // so they cost no lookup and agree with each other.
    QString title() const { return shown_.title; }
    QString selectedModel() const { return shown_.selectedModel; }
    QColor statusDotColor() const { return shown_.statusDotColor; }
    QString installedModelsTitle() const { return shown_.installedModelsTitle; }
    QString curatedPresetsTitle() const { return shown_.curatedPresetsTitle; }
    QVariantList installedModels() const { return shown_.installedModels; }
    QVariantList curatedPresets() const { return shown_.curatedPresets; }
    QString ragPillText() const { return shown_.ragPillText; }
    QString closeName() const { return shown_.closeName; }
    QString placeholder() const { return shown_.placeholder; }
    QString promptName() const { return shown_.promptName; }
    QString sendName() const { return shown_.sendName; }
    QString stopName() const { return shown_.stopName; }
    QString hint() const { return shown_.hint; }
    QString reasoningTitle() const { return shown_.reasoningTitle; }
    QString streamingText() const { return shown_.streamingText; }
    QString answerName() const { return shown_.answerName; }
    QString continueTitle() const { return shown_.continueTitle; }

    // From here to showsCopy() the values come from the answer snapshot, which refreshAnswer()
    // replaces as a whole.
    bool canSend() const { return answer_.canSend; }
    bool isStreaming() const { return answer_.isStreaming; }
    QString answerState() const { return answer_.state; }
    bool showsReasoning() const { return answer_.showsReasoning; }
    QString errorLine() const { return answer_.errorLine; }
    QString metricsText() const { return answer_.metricsText; }
    bool showsCopy() const { return answer_.showsCopy; }
    // Read from the live flag and not from a snapshot, so rebuilding the texts or the answer
    // neither starts nor ends the "Copied" spell.
    bool copiedAnswer() const { return copied_.isCopied(); }
    // Picks between two stored titles at the time of reading, so it depends on both the flag and
    // the language.
    QString copyTitle() const;
    QString copySymbol() const;

    Q_INVOKABLE void selectModel(const QString& name);
    Q_INVOKABLE void send();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void continueInStudio();
    // Puts the answer as it stands, partial or failed, on the clipboard as plain text.
    Q_INVOKABLE void copyAnswer();

signals:
    // Shared by the five area properties, so setting one makes QML read all five again.
    void areasChanged();
    void accentChanged();
    void changed();
    void answerChanged();
    // Emitted when the label turns to "Copied", when it turns back, and when a refresh changes the
    // wording of either title.
    void copiedAnswerChanged();

private:
    // The default value is the look without areas. The defaulted comparison covers new fields by
    // itself, but a field that refresh() does not fill stays empty.
    struct Presentation {
        QString title;
        QString selectedModel;
        QColor statusDotColor;
        QString installedModelsTitle;
        QString curatedPresetsTitle;
        QVariantList installedModels;
        QVariantList curatedPresets;
        QString ragPillText;
        QString closeName;
        QString placeholder;
        QString promptName;
        QString sendName;
        QString stopName;
        QString hint;
        QString reasoningTitle;
        QString streamingText;
        QString answerName;
        QString continueTitle;
        // These two titles are stored here but published through copyTitle(), whose signal is
        // copiedAnswerChanged; refresh() compares them separately for that reason.
        QString copyTitle;
        QString copiedTitle;
        bool operator==(const Presentation&) const = default;
    };
    struct AnswerPresentation {
        bool canSend = false;
        bool isStreaming = false;
        // Not empty like the other strings, so that answerState is one of its four names even
        // before the areas are set.
        QString state = QStringLiteral("hint");
        bool showsReasoning = false;
        QString errorLine;
        QString metricsText;
        bool showsCopy = false;
        bool operator==(const AnswerPresentation&) const = default;
    };

    // Rebuilds the texts and menus and then calls refreshAnswer(), so a caller never needs both.
    void refresh();
    // Rebuilds the answer snapshot alone; enough when only the prompt or the stream has changed.
    void refreshAnswer();
    // Ends the spell if a reset is due, then sets the timer for the next reset, if there is one.
    void settleCopied();

    // Whether every area is set: until then the panel shows nothing and does nothing.
    bool hasAreas() const {
        // A QPointer becomes null when its object is destroyed, so this can turn false again
        // later. Code that dereferences several areas must ask here first.
        return quickAsk_ && streamBuffer_ && models_ && conversations_ && settings_;
    }
    void takeArea();

    // The five areas are watched and not owned; this object neither deletes them nor keeps them
    // alive.
    QPointer<LumoStudioQuickAsk> quickAsk_;
    QPointer<LumoStreamBuffer> streamBuffer_;
    QPointer<LumoStudioModels> models_;
    QPointer<LumoStudioConversations> conversations_;
    QPointer<LumoStudioSettings> settings_;
    // Invalid until QML sets it, and used for the status dot only when the rules pick the accent
    // tone.
    QColor accent_;
    // The last published snapshots, kept both to serve the getters and to detect whether a rebuild
    // changed anything.
    Presentation shown_;
    AnswerPresentation answer_;
    // May hold several pending resets after quick clicks, while copiedTimer_ waits for the nearest
    // one.
    LumoQuickAskPanelRules::CopiedFlag copied_;
    QTimer copiedTimer_;
};
