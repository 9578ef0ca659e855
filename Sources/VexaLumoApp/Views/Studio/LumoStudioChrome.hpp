// The QML adapter of the studio window's header and the tray popover: given the areas they show
// (`settings: LumoStudio.settings`, ...), it publishes their texts, colours and the memory bar in
// the settings' language, kept up to date from those areas, and the few actions they take.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariantList>

#include "VexaLumoApp/ViewModels/LumoStudioConversations.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioGateway.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioVault.hpp"

// The first rows of the sidebar's conversation list, in its order.
class LumoLeadingRowsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LumoStudioChrome")

public:
    // A limit on positions depends on the rows above as well. QSortFilterProxyModel tests a row
    // when it is inserted or its data changes, not when an insertion above merely shifts it, so a
    // filter of this kind has to be invalidated on inserts, removals and moves in the source.
    LumoLeadingRowsModel(int limit, QObject* parent);
    // The base function is virtual, so this one also runs when the model is set through a base
    // class pointer. The proxy does not own its source, which has to be kept alive elsewhere.
    void setSourceModel(QAbstractItemModel* source) override;

protected:
    // `sourceRow` counts in the source model, not in the proxy, so the limit follows the source's
    // own order. With a limit of 4 the leading rows are 0 to 3.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int limit_;
};

// The derived properties share the signal `changed`, and their getters only copy from `shown_`;
// the areas share `areasChanged`. A new derived property needs a field in Presentation, a getter
// and a Q_PROPERTY that names `changed`, or its bindings keep the old value.
class LumoStudioChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioGateway* gateway READ gateway WRITE setGateway NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY areasChanged)
    // The knowledge base counts of the popover.
    Q_PROPERTY(LumoStudioVault* vault READ vault WRITE setVault NOTIFY areasChanged)
    // The recent chats and where one opens.
    Q_PROPERTY(LumoStudioConversations* conversations READ conversations WRITE setConversations
                   NOTIFY areasChanged)

    // The header.
    Q_PROPERTY(QVariantList tabOptions READ tabOptions NOTIFY changed)
    Q_PROPERTY(QString gatewayPortText READ gatewayPortText NOTIFY changed)
    Q_PROPERTY(QString gatewayPillToolTip READ gatewayPillToolTip NOTIFY changed)
    Q_PROPERTY(bool isGatewayRunning READ isGatewayRunning NOTIFY changed)
    Q_PROPERTY(QString quickAskTitle READ quickAskTitle NOTIFY changed)
    Q_PROPERTY(QString quickAskToolTip READ quickAskToolTip CONSTANT)
    Q_PROPERTY(QString settingsToolTip READ settingsToolTip NOTIFY changed)
    Q_PROPERTY(QString tabsAccessibleName READ tabsAccessibleName NOTIFY changed)

    // The popover.
    Q_PROPERTY(QString providerShortName READ providerShortName NOTIFY changed)
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY changed)
    Q_PROPERTY(QString reachabilityText READ reachabilityText NOTIFY changed)
    Q_PROPERTY(QColor reachabilityColor READ reachabilityColor NOTIFY changed)
    Q_PROPERTY(QString budgetLabel READ budgetLabel NOTIFY changed)
    Q_PROPERTY(QString budgetText READ budgetText NOTIFY changed)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY changed)
    Q_PROPERTY(double budgetFraction READ budgetFraction NOTIFY changed)
    Q_PROPERTY(QString gatewayButtonText READ gatewayButtonText NOTIFY changed)
    Q_PROPERTY(QString recentChatsTitle READ recentChatsTitle NOTIFY changed)
    Q_PROPERTY(QString knowledgeBaseCountsText READ knowledgeBaseCountsText NOTIFY changed)
    Q_PROPERTY(QString openStudioTitle READ openStudioTitle NOTIFY changed)
    Q_PROPERTY(QString quitTitle READ quitTitle NOTIFY changed)
    Q_PROPERTY(QString memoryBarAccessibleName READ memoryBarAccessibleName NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* recentChats READ recentChats CONSTANT)

public:
    // QML assigns properties only after construction, so all five area pointers are null here and
    // the adapter must work with some or none of them set.
    explicit LumoStudioChrome(QObject* parent = nullptr);

    // Null before an area is set and again after it has been destroyed, so callers have to check
    // it.
    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);
    LumoStudioGateway* gateway() const { return gateway_; }
    void setGateway(LumoStudioGateway* gateway);
    LumoStudioModels* models() const { return models_; }
    void setModels(LumoStudioModels* models);
    LumoStudioVault* vault() const { return vault_; }
    void setVault(LumoStudioVault* vault);
    LumoStudioConversations* conversations() const { return conversations_; }
    void setConversations(LumoStudioConversations* conversations);

    QVariantList tabOptions() const { return shown_.tabOptions; }
    QString gatewayPortText() const { return shown_.gatewayPortText; }
    QString gatewayPillToolTip() const { return shown_.gatewayPillToolTip; }
    bool isGatewayRunning() const { return shown_.isGatewayRunning; }
    QString quickAskTitle() const { return shown_.quickAskTitle; }
    // The only text that does not come from `shown_`. Its property is CONSTANT, so QML is never
    // told of a change and the value must stay the same for the object's life.
    QString quickAskToolTip() const;
    QString settingsToolTip() const { return shown_.settingsToolTip; }
    QString tabsAccessibleName() const { return shown_.tabsAccessibleName; }
    QString providerShortName() const { return shown_.providerShortName; }
    QString selectedModel() const { return shown_.selectedModel; }
    QString reachabilityText() const { return shown_.reachabilityText; }
    QColor reachabilityColor() const { return shown_.reachabilityColor; }
    QString budgetLabel() const { return shown_.budgetLabel; }
    QString budgetText() const { return shown_.budgetText; }
    double usedFraction() const { return shown_.usedFraction; }
    double budgetFraction() const { return shown_.budgetFraction; }
    QString gatewayButtonText() const { return shown_.gatewayButtonText; }
    QString recentChatsTitle() const { return shown_.recentChatsTitle; }
    QString knowledgeBaseCountsText() const { return shown_.knowledgeBaseCountsText; }
    QString openStudioTitle() const { return shown_.openStudioTitle; }
    QString quitTitle() const { return shown_.quitTitle; }
    QString memoryBarAccessibleName() const { return shown_.memoryBarAccessibleName; }
    // The address of a member, so the pointer is the same for the adapter's whole life, as the
    // CONSTANT property promises. Views follow the rows through the model's own signals.
    QAbstractItemModel* recentChats() { return &recentChats_; }

    // The dashed budget marker's x on a bar `width` wide. The fraction is an argument so that a
    // QML binding follows it as well as the width.
    Q_INVOKABLE double budgetMarkerX(double width, double budgetFraction) const;
    // Selects the conversation and shows the chat workspace.
    Q_INVOKABLE void openConversation(const QString& id);
    // Ends the app the normal way, with its shutdown steps.
    Q_INVOKABLE void quitApplication();

signals:
    // Setting one area makes the bindings on all five area properties read again, as they share
    // this signal.
    void areasChanged();
    // One emission makes the bindings on all derived properties read again; emitting it only on a
    // real difference spares that work.
    void changed();

private:
    // A snapshot of the derived values. The defaulted comparison covers every field, so a new
    // snapshot can be checked against `shown_` in one step, and a field added here joins the
    // comparison by itself.
    struct Presentation {
        QVariantList tabOptions;
        QString gatewayPortText;
        QString gatewayPillToolTip;
        // The bool and the doubles need initialisers: unlike QString and QColor they have no
        // constructor, and comparing two snapshots would read indeterminate values.
        bool isGatewayRunning = false;
        QString quickAskTitle;
        QString settingsToolTip;
        QString tabsAccessibleName;
        QString providerShortName;
        QString selectedModel;
        QString reachabilityText;
        QColor reachabilityColor;
        QString budgetLabel;
        QString budgetText;
        // Zero lies below what memoryBar can return (at least 0.02 used and 0.05 budget), so these
        // defaults cannot be mistaken for a computed bar.
        double usedFraction = 0;
        double budgetFraction = 0;
        QString gatewayButtonText;
        QString recentChatsTitle;
        QString knowledgeBaseCountsText;
        QString openStudioTitle;
        QString quitTitle;
        QString memoryBarAccessibleName;
        bool operator==(const Presentation&) const = default;
    };

    // Without parameters it can be connected to signals of any signature, since Qt drops the
    // arguments a slot does not take.
    void refresh();
    // Follows `area` in `slot` instead of the one before; `refreshingSignals` refresh it.
    template <typename Area, typename... Signals>
    void takeArea(QPointer<Area>& slot, Area* area, Signals... refreshingSignals);

    // The adapter does not own the areas. QPointer turns null when its object is destroyed, where
    // a plain pointer would dangle.
    QPointer<LumoStudioSettings> settings_;
    QPointer<LumoStudioGateway> gateway_;
    QPointer<LumoStudioModels> models_;
    QPointer<LumoStudioVault> vault_;
    QPointer<LumoStudioConversations> conversations_;
    Presentation shown_;
    // Has no default constructor, so the adapter's constructor must give it its limit. As the last
    // member it is destroyed first.
    LumoLeadingRowsModel recentChats_;
};
