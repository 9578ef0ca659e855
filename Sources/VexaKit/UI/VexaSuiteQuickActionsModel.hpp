// The suite quick-actions strip for QML: `VexaSuiteQuickActionsModel { currentApp: "VexaLumo";
// language: "tr"; compact: false }` lists the chips of the sibling apps at hand, and
// `trigger(row)` sends a chip's command and reports its outcome by `feedback(message)`.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

#include "VexaKit/UI/VexaSuiteItems.hpp"
#include "VexaKit/UI/VexaSuiteQuickActionsRules.hpp"

class VexaSuiteQuickActionChipItem {
    Q_GADGET
    QML_VALUE_TYPE(suiteQuickActionChip)
    Q_PROPERTY(int row MEMBER row)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString helpText MEMBER helpText)
    Q_PROPERTY(bool emphasized MEMBER emphasized)
    // Symbol and title, the capsule's fill and its outline.
    Q_PROPERTY(QColor foreground MEMBER foreground)
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(QColor border MEMBER border)

public:
    int row = 0;
    QString title;
    QString symbol;
    QString helpText;
    bool emphasized = false;
    QColor foreground;
    QColor fill;
    QColor border;
    bool operator==(const VexaSuiteQuickActionChipItem&) const = default;
};

class VexaSuiteQuickActionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app that shows the strip, by its raw value; commands go out as sent by it.
    Q_PROPERTY(QString currentApp READ currentApp WRITE setCurrentApp NOTIFY inputsChanged)
    Q_PROPERTY(VexaVirtualMemorySummaryItem vmSummary READ vmSummary WRITE setVmSummary NOTIFY
                   inputsChanged)
    Q_PROPERTY(
        VexaKillLiveStatusItem killStatus READ killStatus WRITE setKillStatus NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY inputsChanged)
    Q_PROPERTY(QList<VexaSuiteQuickActionChipItem> chips READ chips NOTIFY chipsChanged)
    // "Suite Actions" of the studio bar.
    Q_PROPERTY(QString label READ label NOTIFY chipsChanged)

public:
    explicit VexaSuiteQuickActionsModel(QObject* parent = nullptr);

    QString currentApp() const;
    void setCurrentApp(const QString& raw);
    VexaVirtualMemorySummaryItem vmSummary() const { return vmSummary_; }
    void setVmSummary(const VexaVirtualMemorySummaryItem& summary);
    VexaKillLiveStatusItem killStatus() const { return killStatus_; }
    void setKillStatus(const VexaKillLiveStatusItem& status);
    QString language() const;
    void setLanguage(const QString& raw);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    QList<VexaSuiteQuickActionChipItem> chips() const { return items_; }
    QString label() const;

    // Looks for the sibling apps' tools and installations again.
    Q_INVOKABLE void refresh();
    // Sends the command of the chip of that row; its outcome comes by `feedback`.
    Q_INVOKABLE void trigger(int row);

signals:
    void inputsChanged();
    void chipsChanged();
    void feedback(const QString& message);

private:
    VexaSuiteQuickActionsInput input() const;

    VexaSuiteApp currentApp_ = VexaSuiteApp::vexaLumo;
    VexaVirtualMemorySummaryItem vmSummary_;
    VexaKillLiveStatusItem killStatus_;
    VexaLanguage language_ = VexaLanguage::en;
    bool compact_ = false;
    std::vector<VexaSuiteQuickActionChip> chips_;
    QList<VexaSuiteQuickActionChipItem> items_;
};
