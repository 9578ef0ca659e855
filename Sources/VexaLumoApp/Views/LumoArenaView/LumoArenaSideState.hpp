// One column of the Arena screen as QML reads it: the side's provider and model menus, the
// output area's state, its metric pills and border, and its custom tag popover (the flag and
// the draft live here, as the screen's transient state). The streamed text itself is bound
// straight from the stream buffer; this object only follows whether there is any.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "VexaLumoApp/ViewModels/LumoStreamBuffer.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioArena.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoApp/Views/Chat/LumoChatWorkspace.hpp"
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaViewItems.hpp"

// What the screen and its columns read; each is set from QML, and the screen shows nothing
// until all are.
struct LumoArenaSources {
    QPointer<LumoStudioArena> arena;
    QPointer<LumoStreamBuffer> streamBuffer;
    QPointer<LumoStudioModels> models;
    QPointer<LumoStudioSettings> settings;

    bool complete() const { return arena && streamBuffer && models && settings; }
};

class LumoArenaSideState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by LumoArenaUIState")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool isCustomPopoverPresented READ isCustomPopoverPresented NOTIFY popoverChanged)
    Q_PROPERTY(QString customDraft READ customDraft WRITE setCustomDraft NOTIFY popoverChanged)
    Q_PROPERTY(bool canApplyCustom READ canApplyCustom NOTIFY popoverChanged)

    Q_PROPERTY(QString providerTitle READ providerTitle NOTIFY changed)
    Q_PROPERTY(QString providerSymbol READ providerSymbol NOTIFY changed)
    Q_PROPERTY(QList<LumoChatMenuRowItem> providerRows READ providerRows NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY changed)
    Q_PROPERTY(bool isModelLoaded READ isModelLoaded NOTIFY changed)
    // The installed models (when any) and the whole curated catalog, each under its header.
    Q_PROPERTY(QList<LumoChatMenuRowItem> modelMenuRows READ modelMenuRows NOTIFY changed)
    Q_PROPERTY(QString customModelTagTitle READ customModelTagTitle NOTIFY changed)
    Q_PROPERTY(QString customPopoverTitle READ customPopoverTitle NOTIFY changed)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY changed)
    Q_PROPERTY(QString applyTitle READ applyTitle NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QString streamingText READ streamingText NOTIFY changed)

    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY changed)
    Q_PROPERTY(bool isWinner READ isWinner NOTIFY changed)
    // "winner", "streaming" or "subtle".
    Q_PROPERTY(QString border READ border NOTIFY changed)
    // "error", "placeholder", "streaming" or "answer".
    Q_PROPERTY(QString output READ output NOTIFY changed)
    Q_PROPERTY(bool showsReasoning READ showsReasoning NOTIFY changed)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    // Empty until the side finished with metrics.
    Q_PROPERTY(QList<LumoArenaPillItem> metricPills READ metricPills NOTIFY changed)

public:
    enum class Side { a, b };

    LumoArenaSideState(Side side, QObject* parent);
    void setSources(const LumoArenaSources& sources);

    QString label() const;
    bool isCustomPopoverPresented() const { return isCustomPopoverPresented_; }
    QString customDraft() const { return customDraft_; }
    void setCustomDraft(const QString& draft);
    bool canApplyCustom() const;

    QString providerTitle() const { return shown_.providerTitle; }
    QString providerSymbol() const { return shown_.providerSymbol; }
    QList<LumoChatMenuRowItem> providerRows() const { return shown_.providerRows; }
    QString model() const { return shown_.model; }
    bool isModelLoaded() const { return shown_.isModelLoaded; }
    QList<LumoChatMenuRowItem> modelMenuRows() const { return shown_.modelMenuRows; }
    QString customModelTagTitle() const { return shown_.customModelTagTitle; }
    QString customPopoverTitle() const { return shown_.customPopoverTitle; }
    QString cancelTitle() const { return shown_.cancelTitle; }
    QString applyTitle() const { return shown_.applyTitle; }
    QString placeholder() const { return shown_.placeholder; }
    QString streamingText() const { return shown_.streamingText; }
    bool isStreaming() const { return shown_.isStreaming; }
    bool isWinner() const { return shown_.isWinner; }
    QString border() const { return shown_.border; }
    QString output() const { return shown_.output; }
    bool showsReasoning() const { return shown_.showsReasoning; }
    QString errorLine() const { return shown_.errorLine; }
    QList<LumoArenaPillItem> metricPills() const { return shown_.metricPills; }

    // Each sets the side's field in the view model and nothing else.
    Q_INVOKABLE void selectProvider(const QString& raw);
    Q_INVOKABLE void selectModel(const QString& name);
    // Custom Model Tag…: the draft starts as the side's model.
    Q_INVOKABLE void openCustomPopover();
    // Return or Apply: sets the trimmed draft as the model and closes; a blank one does nothing.
    Q_INVOKABLE void applyCustom();
    Q_INVOKABLE void cancelCustom();

    void refresh();

signals:
    void changed();
    void popoverChanged();

private:
    struct Presentation {
        QString providerTitle;
        QString providerSymbol;
        QList<LumoChatMenuRowItem> providerRows;
        QString model;
        bool isModelLoaded = false;
        QList<LumoChatMenuRowItem> modelMenuRows;
        QString customModelTagTitle;
        QString customPopoverTitle;
        QString cancelTitle;
        QString applyTitle;
        QString placeholder;
        QString streamingText;
        bool isStreaming = false;
        bool isWinner = false;
        QString border;
        QString output;
        bool showsReasoning = false;
        QString errorLine;
        QList<LumoArenaPillItem> metricPills;
        bool operator==(const Presentation&) const = default;
    };

    Side side_;
    LumoArenaSources sources_;
    bool isCustomPopoverPresented_ = false;
    QString customDraft_;
    Presentation shown_;
};
